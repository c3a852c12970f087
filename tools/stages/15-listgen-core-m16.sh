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
