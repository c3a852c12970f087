# SPDX-License-Identifier: GPL-2.0-or-later
# What both DOS programs' builds share: the run-time both link, the two ways of linking a
# DOS program, and the small .COM tools beside them. The top-level CMakeLists.txt includes
# this file in the dos preset.
set(DOS_LAYER_DIR ${CMAKE_CURRENT_LIST_DIR})

# dos_runtime(target): adds the C library's memory and string functions (dos/memory.cpp) to
# target. Its copy loops must stay loops: it is what the compiler's calls of memcpy and the
# like reach.
function(dos_runtime target)
  target_sources(${target} PRIVATE ${DOS_LAYER_DIR}/memory.cpp)
  set_source_files_properties(${DOS_LAYER_DIR}/memory.cpp
                              PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
endfunction()

# dos_com_program(target): links target as a flat .COM image (dos/com.ld) and keeps a link
# map beside it for size checks.
function(dos_com_program target)
  set(script ${DOS_LAYER_DIR}/com.ld)
  set_target_properties(${target} PROPERTIES SUFFIX ".com" LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -T ${script}
                      -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map)
endfunction()

# dos_exe_program(target): links target as an MZ .EXE of a code and a data segment
# (dos/exe.ld, whose sections share offsets from 0 by design), with its link map.
# The linker drops only from an ELF image the functions that nothing calls, so the link
# makes target.elf and objcopy takes the .EXE's bytes out of it.
function(dos_exe_program target)
  set(script ${DOS_LAYER_DIR}/exe.ld)
  set_target_properties(${target} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -T ${script} -Wl,--no-check-sections -Wl,--gc-sections
                      -Wl,--build-id=none
                      -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}>
                             $<TARGET_FILE_DIR:${target}>/${target}.exe
                     VERBATIM)
endfunction()

# dos_com_tool(name): NAME.COM from name.cpp, one of the small .COM programs beside the two
# (the DOS suites' tools, the benchmark's floor), over the DOS layer's headers alone. Their
# copy loops must stay loops: there is no memcpy to call.
function(dos_com_tool name)
  add_executable(${name} ${name}.cpp)
  target_include_directories(${name} PRIVATE ${DOS_LAYER_DIR})
  dos_com_program(${name})
  project_warnings(${name})
  target_compile_options(${name} PRIVATE -fno-tree-loop-distribute-patterns)
endfunction()
