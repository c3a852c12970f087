# SPDX-License-Identifier: GPL-2.0-or-later
# win32_resources(target name description): builds into the target's .exe a version resource
# (file and product version from project(VERSION), the description, the copyright and the
# licence) and an application manifest (asInvoker, the supported Windows versions), made by
# windres from win32/version.rc.in and win32/console.manifest.in.
enable_language(RC)

# Windows keeps a version as four numbers: 1 is 1.0.0.0.
string(REPLACE "." ";" version_parts "${PROJECT_VERSION}")
list(LENGTH version_parts version_length)
foreach(unused RANGE ${version_length} 3)
  list(APPEND version_parts 0)
endforeach()
list(SUBLIST version_parts 0 4 version_parts)
list(JOIN version_parts "," RC_VERSION)
list(JOIN version_parts "." RC_VERSION_DOTTED)

function(win32_resources target name description)
  set(RC_NAME ${name})
  set(RC_DESCRIPTION ${description})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(RC_MANIFEST ${folder}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/win32/console.manifest.in ${RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/win32/version.rc.in ${folder}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${target}.rc)
  # windres reads the manifest while compiling the .rc, which CMake cannot see by itself.
  set_source_files_properties(${folder}/${target}.rc PROPERTIES OBJECT_DEPENDS ${RC_MANIFEST})
endfunction()
