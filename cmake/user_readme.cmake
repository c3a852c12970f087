# SPDX-License-Identifier: GPL-2.0-or-later
# The README as an installed package gives it to its reader, who has no source tree: every
# part between a line "<!-- source tree -->" and the next "<!-- end of source tree -->" (the
# commands of tools/, the links into docs/) left out, the marker lines with it.
#
#   cmake -DREADME=README.md -DOUTPUT=user/README.md -P cmake/user_readme.cmake
cmake_minimum_required(VERSION 3.25)
set(begin_mark "<!-- source tree -->\n")
set(end_mark "<!-- end of source tree -->\n")
file(READ "${README}" text)
set(kept "")
while(TRUE)
  string(FIND "${text}" "${begin_mark}" begin)
  if(begin EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" 0 ${begin} before)
  string(APPEND kept "${before}")
  string(SUBSTRING "${text}" ${begin} -1 text)
  string(FIND "${text}" "${end_mark}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${README}: a \"${begin_mark}\" part without its end")
  endif()
  string(LENGTH "${end_mark}" end_length)
  math(EXPR after "${end} + ${end_length}")
  string(SUBSTRING "${text}" ${after} -1 text)
endwhile()
string(APPEND kept "${text}")
file(WRITE "${OUTPUT}" "${kept}")
