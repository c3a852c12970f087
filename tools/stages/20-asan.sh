# SPDX-License-Identifier: GPL-2.0-or-later
# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer;
# the black-box tests run the sanitized programs, so a fault in either one fails its test.
# Every report, a child's included (whose standard error a test may not show), also goes to
# a file under build/asan/reports/, and any such file fails the stage.
set -euo pipefail
cd "$ROOT"
cmake --preset asan -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset asan -j "$JOBS"
rm -rf build/asan/reports
mkdir -p build/asan/reports
ctest --preset asan -j "$JOBS"
if compgen -G "build/asan/reports/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  cat build/asan/reports/* >&2
  exit 1
fi
echo "no sanitizer report"
