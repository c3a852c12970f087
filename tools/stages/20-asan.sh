# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer;
# the black-box tests run the sanitized programs, so a fault in either one fails its test.
set -euo pipefail
cd "$ROOT"
cmake --preset asan -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset asan -j "$JOBS"
ctest --preset asan
