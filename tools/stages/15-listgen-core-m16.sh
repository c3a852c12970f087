# TANDEL's core must stay freestanding: compile it once as the DOS build does, with no
# library, no exceptions and no RTTI, and check that it asks for nothing but the platform
# layer (a memcpy the compiler slipped in would break the DOS link).
set -euo pipefail
cd "$ROOT"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The version text is a placeholder here: the build gives the real one.
sources=(listgen/startup.cpp listgen/scan.cpp listgen/textio.cpp listgen/messages.cpp)
objects=()
for source in "${sources[@]}"; do
  object="$out/$(basename "$source" .cpp).o"
  g++ -std=c++20 -m16 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pie -Os \
    -Wall -Wextra -Werror -DPROJECT_VERSION_TEXT='"0"' -c "$source" -o "$object"
  objects+=("$object")
done
ld -m elf_i386 -r -o "$out/linked.o" "${objects[@]}"
foreign=$(nm -u "$out/linked.o" | awk '{print $2}' | c++filt | grep -v '^sys::' || true)
if [ -n "$foreign" ]; then
  echo "listgen core needs symbols outside system.h:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "listgen core compiles freestanding (-m16) and needs only system.h"
