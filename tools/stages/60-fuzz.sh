# SPDX-License-Identifier: GPL-2.0-or-later
# A smoke run of every libFuzzer target, 30 seconds each, all at once.
set -euo pipefail
cd "$ROOT"
"$ROOT/tools/fuzz" 30
