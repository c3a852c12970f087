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
# The linker drops only from an ELF image the functions that nothing calls, so the link
# makes target.elf and objcopy takes the .EXE's bytes out of it.
function(dos_exe_program target script)
  set_target_properties(${target} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -T ${script} -Wl,--no-check-sections -Wl,--gc-sections
                      -Wl,--build-id=none
                      -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}>
                             $<TARGET_FILE_DIR:${target}>/${target}.exe
                     VERBATIM)
endfunction()
