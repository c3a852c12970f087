# SPDX-License-Identifier: GPL-2.0-or-later
# A smoke run of every libFuzzer target, 10 seconds each, all at once: ctest has replayed
# their corpora, so this only looks a little past them.
set -euo pipefail
cd "$ROOT"
"$ROOT/tools/fuzz" 10
# VORKAP's targets again over the DOS build's platform facts (TANDEL's memory platform reads
# in DOS's 512-byte blocks already).
PRESET=fuzz-dos "$ROOT/tools/fuzz" 10 text_lines config index answers version zip update inflate
