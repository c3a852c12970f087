# Every C++ source is formatted with the committed .clang-format.
set -euo pipefail
cd "$ROOT"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "formatting: clean"
