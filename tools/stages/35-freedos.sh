# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS programs on the real FreeDOS kernel with its shell, booted in QEMU from the FreeDOS
# boot floppy (FREEDOS_BOOT_IMAGE, else ../shared/freedos/boot.img beside the project): both
# DOS suites, the same case tables and bytes as stage 30's DOSBox runs, in batches of cases
# booted side by side; then what only the real kernel shows (Ctrl-C, critical errors, a plain
# boot's memory). Without the floppy the stage says so in one line and passes, except in CI
# (CI=true), where it fails.
set -euo pipefail
cd "$ROOT"
why=$(python3 -c 'import sys; sys.path.insert(0, "testsupport")
import dos_machines; print(dos_machines.missing() or "")')
if [[ -n $why ]]; then
  if [[ ${CI:-} == true ]]; then
    echo "FAILED: the FreeDOS stage cannot run: $why"
    exit 1
  fi
  echo "the FreeDOS stage did not run: $why"
  exit 0
fi
# The dos preset, under the lock that stage 30 and the release stage build it under.
mkdir -p build
exec 9>build/.dos.lock
flock 9
cmake --preset dos -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset dos -j "$JOBS" >/dev/null
flock -u 9
tools=build/dos/testsupport/dos
timeout 120 python3 testsupport/dos/tandel_suite.py --machine freedos \
  --tandel build/dos/listgen/tandel.com --launcher $tools/launch.com
timeout 120 python3 updater/tests/dos_suite.py --machine freedos \
  --wget $tools/wget.com --launcher $tools/launch.com --vorkap build/dos/updater/vorkap.exe
# What only the real kernel shows: Ctrl-C at each moment, write-protected floppies, a plain
# boot's memory.
timeout 200 python3 updater/tests/freedos_faults.py \
  --vorkap build/dos/updater/vorkap.exe --tandel build/dos/listgen/tandel.com \
  --wget $tools/wget.com --launcher $tools/launch.com
