# SPDX-License-Identifier: GPL-2.0-or-later
# linux_runtime(target): a Linux program carries the C++ run-time in itself, so that the
# dynamic loader binds no symbol of libstdc++ at each start: over 100 metadata files TANDEL
# took 1.50 times its floor's time with it shared and 1.05 times with it linked in (the
# start-up figures of docs/performance.md); the C library stays shared. Not under the
# sanitizers, whose own run-time takes the place of the library's allocation.
function(linux_runtime target)
  if(NOT WIN32 AND NOT TANDEL_DOS AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
