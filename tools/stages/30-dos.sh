# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS builds: tandel.com from the dos preset, then its DOSBox suite over FAT images,
# which also compares the lists with the Linux build from stage 10.
set -euo pipefail
cd "$ROOT"
cmake --preset dos -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset dos -j "$JOBS"
timeout 300 python3 listgen/dos/dosbox_suite.py \
  --tandel build/dos/listgen/tandel.com \
  --launcher build/dos/listgen/dos/launch.com \
  --linux build/default/listgen/tandel
# VORKAP's DOSBox suite, with WGET.COM as its Wget (the stand-in's own cases run first).
vorkap_dos=$(ls build/dos/updater/vorkap.exe build/dos/updater/vorkap.com 2>/dev/null | head -n 1 || true)
timeout 300 python3 updater/tests/dosbox_suite.py \
  --wget build/dos/listgen/dos/wget.com \
  --launcher build/dos/listgen/dos/launch.com \
  ${vorkap_dos:+--vorkap "$vorkap_dos"}
