# SPDX-License-Identifier: GPL-2.0-or-later
# TANDEL for DOS: tandel.com from the dos preset, then its DOSBox suite over FAT images,
# which also compares the lists with the Linux build from stage 10.
set -euo pipefail
cd "$ROOT"
cmake --preset dos -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset dos -j "$JOBS"
timeout 300 python3 listgen/dos/dosbox_suite.py \
  --tandel build/dos/listgen/tandel.com \
  --launcher build/dos/listgen/dos/launch.com \
  --linux build/default/listgen/tandel
