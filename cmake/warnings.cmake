# SPDX-License-Identifier: GPL-2.0-or-later
# project_warnings(target): the warning set every target of the project builds with.
# Configure with -DWARNINGS_AS_ERRORS=ON (CI does) to make them errors.
option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast
                                           -Wcast-align -Wdouble-promotion)
  if(WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
