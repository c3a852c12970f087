# SPDX-License-Identifier: GPL-2.0-or-later
# project_version: the version text of both usage screens, from project(VERSION), so that the
# screens, the FreeDOS package's metadata file, its repository index and the Debian package
# all show the same one. The release tools read it from version.txt in the build folder.
add_library(project_version INTERFACE)
target_compile_definitions(project_version INTERFACE PROJECT_VERSION_TEXT="${PROJECT_VERSION}")
file(WRITE ${PROJECT_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")
