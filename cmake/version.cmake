# SPDX-License-Identifier: GPL-2.0-or-later
# project_version: the version text of both usage screens, from project(VERSION), so that the
# screens, the FreeDOS package's metadata file, its repository index and the Debian package
# all show the same one. The release tools read it from version.txt in the build folder.
add_library(project_version INTERFACE)
target_compile_definitions(project_version INTERFACE PROJECT_VERSION_TEXT="${PROJECT_VERSION}")
file(WRITE ${PROJECT_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")

# The Linux programs' usage screens name their read-me and copyright where `cmake --install`
# puts them: in the documentation folder under the install prefix (/usr/local unless set;
# tools/release builds the Debian package's programs for /usr, where dpkg puts them).
if(NOT CMAKE_CROSSCOMPILING)
  set(CMAKE_INSTALL_DOCDIR share/doc/vorkap-tandel CACHE PATH "Documentation folder")
  include(GNUInstallDirs)
  target_compile_definitions(project_version
                             INTERFACE DOC_FOLDER_TEXT="${CMAKE_INSTALL_FULL_DOCDIR}/")
endif()
