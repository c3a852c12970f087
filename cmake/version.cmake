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

# COPYRIGHT_YEARS, for the Debian copyright file and the Windows version resource: from the
# project's first year to the year of the commit built (SOURCE_DATE_EPOCH's, when set, as
# tools/release sets it; the build's own year outside a git checkout).
set(PROJECT_FIRST_YEAR 2026)
set(year_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(year_epoch STREQUAL "")
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct HEAD
                  OUTPUT_VARIABLE year_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0)
    set(year_epoch "")
  endif()
endif()
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${year_epoch}")
string(TIMESTAMP PROJECT_YEAR "%Y" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
if(PROJECT_YEAR STREQUAL PROJECT_FIRST_YEAR)
  set(COPYRIGHT_YEARS ${PROJECT_FIRST_YEAR})
else()
  set(COPYRIGHT_YEARS ${PROJECT_FIRST_YEAR}-${PROJECT_YEAR})
endif()
