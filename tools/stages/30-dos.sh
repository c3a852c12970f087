# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS builds: tandel.com and vorkap.exe from the dos preset, then their DOS suites in
# DOSBox over FAT images; TANDEL's also compares the lists with the Linux build from stage 10.
# Stage 35 runs the same suites on the real FreeDOS kernel.
set -euo pipefail
cd "$ROOT"
# The dos preset is built under a lock: the release stage may build it at the same time.
mkdir -p build
exec 9>build/.dos.lock
flock 9
cmake --preset dos -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset dos -j "$JOBS"
flock -u 9
timeout 300 python3 testsupport/dos/tandel_suite.py --machine dosbox \
  --tandel build/dos/listgen/tandel.com \
  --launcher build/dos/testsupport/dos/launch.com \
  --linux build/default/listgen/tandel
# VORKAP's suite, with WGET.COM as its Wget (the stand-in's own cases run first).
timeout 300 python3 updater/tests/dos_suite.py --machine dosbox \
  --wget build/dos/testsupport/dos/wget.com \
  --launcher build/dos/testsupport/dos/launch.com \
  --vorkap build/dos/updater/vorkap.exe
