# SPDX-License-Identifier: GPL-2.0-or-later
# platform_facts: the header platform_facts.h, made of cmake/platform_facts.txt, with each
# platform's facts as one constant record (platform_facts::posix, ::win32, ::dos). The
# programs' platform files and testsupport include it; nothing else is written by hand.
set(facts_table ${CMAKE_CURRENT_LIST_DIR}/platform_facts.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${facts_table})
if(DEFINED CMAKE_INSTALL_FULL_DOCDIR)
  set(doc_folder "${CMAKE_INSTALL_FULL_DOCDIR}/")
else()
  set(doc_folder "")  # no Linux programs in this build
endif()

set(fields "")
set(posix_values "")
set(win32_values "")
set(dos_values "")
file(STRINGS ${facts_table} fact_lines REGEX "^[a-z]")
foreach(line IN LISTS fact_lines)
  string(REPLACE "@DOC_FOLDER@" "${doc_folder}" line "${line}")
  if(NOT line MATCHES "^([a-z0-9_]+) +([^ ]+) +([^ ]+) +([^ ]+)$")
    message(FATAL_ERROR "platform_facts.txt: not a fact and three values: ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(posix ${CMAKE_MATCH_2})
  set(win32 ${CMAKE_MATCH_3})
  set(dos ${CMAKE_MATCH_4})
  if(posix MATCHES "^\"")
    set(type "const char*")
  elseif(posix MATCHES "^'")
    set(type "char")
  else()
    set(type "bool")
  endif()
  string(APPEND fields "  ${type} ${name};\n")
  string(APPEND posix_values "    .${name} = ${posix},\n")
  string(APPEND win32_values "    .${name} = ${win32},\n")
  string(APPEND dos_values "    .${name} = ${dos},\n")
endforeach()

set(facts_header ${PROJECT_BINARY_DIR}/platform_facts/platform_facts.h)
file(CONFIGURE OUTPUT ${facts_header} @ONLY CONTENT
"// Made by cmake/platform_facts.cmake of cmake/platform_facts.txt, which says what each fact
// means: change the table, not this file.
#pragma once

namespace platform_facts {

struct Facts {
@fields@};

inline constexpr Facts posix = {
@posix_values@};

inline constexpr Facts win32 = {
@win32_values@};

inline constexpr Facts dos = {
@dos_values@};

}  // namespace platform_facts
")
add_library(platform_facts INTERFACE)
target_include_directories(platform_facts INTERFACE ${PROJECT_BINARY_DIR}/platform_facts)
