# SPDX-License-Identifier: GPL-2.0-or-later
# TANDEL for DOS: the host's g++ emitting real-mode code (-m16, which needs a 386 or later),
# freestanding, linked by dos/com.ld into a flat .COM image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)

# -march=i386 keeps out the instructions of later processors (cmov and the like) that -m16
# would otherwise take from the host's default target.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pic -fno-pie \
-fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none -Os")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie")
# There is no run-time library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(TANDEL_DOS ON CACHE BOOL "Build TANDEL as a DOS .COM program" FORCE)
