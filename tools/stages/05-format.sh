# SPDX-License-Identifier: GPL-2.0-or-later
# Every C++ source is formatted with the committed .clang-format, and every source file names
# its licence in its first lines (the second, behind a shebang).
set -euo pipefail
cd "$ROOT"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "formatting: clean"
unlicensed=0
while IFS= read -r -d '' file; do
  if ! head -n 2 "$file" | grep -q 'SPDX-License-Identifier: GPL-2.0-or-later'; then
    echo "$file: no SPDX-License-Identifier line at the top" >&2
    unlicensed=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.py' '*.sh' '*.asm' '*.cmake' '*.awk' '*.ld' \
  '*CMakeLists.txt' 'docs/man/*.in' 'tools/*' 'bench/run' '.ci/run' ':!:tools/deps/*')
[ "$unlicensed" = 0 ]
echo "licence lines: present"
