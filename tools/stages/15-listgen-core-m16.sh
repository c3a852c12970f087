# SPDX-License-Identifier: GPL-2.0-or-later
# TANDEL's core must stay freestanding: build it as the DOS build does (the dos preset's
# toolchain: -m16, no library, no exceptions, no RTTI) with the project's own warning set as
# errors, and check that it asks for nothing but the platform layer (a memcpy the compiler
# slipped in would break the DOS link).
set -euo pipefail
cd "$ROOT"
build=build/dos-core
cmake --preset dos -B "$build" -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" --target tandel_core -j "${JOBS:-4}" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ld -m elf_i386 -r --whole-archive -o "$out/linked.o" "$build/listgen/libtandel_core.a"
foreign=$(nm -u "$out/linked.o" | awk '{print $2}' | c++filt | grep -v '^sys::' || true)
if [ -n "$foreign" ]; then
  echo "listgen core needs symbols outside system.h:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "listgen core compiles freestanding (-m16) with the project's warnings and needs only system.h"

# VORKAP's own inflater (inflate_own.cpp), which the DOS build takes in place of zlib, too:
# freestanding under the same flags, asking for nothing but its caller's callbacks.
# It takes its history from the DOS layer (dos/inflate_history.h), as the DOS build does.
g++ -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
  -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none -Os \
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor \
  -Wold-style-cast -Wcast-align -Wdouble-promotion -Werror \
  -I dos -c updater/inflate_own.cpp -o "$out/inflate_own.o"
foreign=$(nm -u "$out/inflate_own.o" | awk '{print $2}' || true)
if [ -n "$foreign" ]; then
  echo "inflate_own.cpp needs symbols of a library:" >&2
  echo "$foreign" >&2
  exit 1
fi
size "$out/inflate_own.o"
echo "the own inflater compiles freestanding (-m16) and needs nothing from a library"
