# SPDX-License-Identifier: GPL-2.0-or-later
# A smoke run of every libFuzzer target, 10 seconds each, all at once: ctest has replayed
# their corpora, so this only looks a little past them.
set -euo pipefail
cd "$ROOT"
"$ROOT/tools/fuzz" 10
