# SPDX-License-Identifier: GPL-2.0-or-later
# Linux build of both programs and their test suites; warnings are errors with
# WARNINGS_AS_ERRORS=ON, as tools/test sets it.
set -euo pipefail
cd "$ROOT"
cmake --preset default -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset default -j "$JOBS"
ctest --preset default -j "$JOBS"
