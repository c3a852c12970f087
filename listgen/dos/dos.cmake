# SPDX-License-Identifier: GPL-2.0-or-later
# dos_com_program(target): links target as a flat .COM image (listgen/dos/com.ld) and keeps
# a link map beside it for size checks.
function(dos_com_program target)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com.ld)
  set_target_properties(${target} PROPERTIES SUFFIX ".com" LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -T ${script}
                      -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map)
endfunction()

# dos_exe_program(target): links target as an MZ .EXE of a code and a data segment
# (updater/dos/exe.ld, whose sections share offsets from 0 by design), with its link map.
function(dos_exe_program target script)
  set_target_properties(${target} PROPERTIES SUFFIX ".exe" LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -T ${script} -Wl,--no-check-sections
                      -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map)
endfunction()
