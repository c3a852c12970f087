# SPDX-License-Identifier: GPL-2.0-or-later
# The README's demo command: VORKAP updates the sample installation from the sample
# repository, ends with status 0, and downloads exactly the archives that are newer.
# With DEMO_PROGRAMS=DIR, the demo runs the programs in DIR (an unpacked release).
set -euo pipefail
cd "$ROOT"
./tools/demo ${DEMO_PROGRAMS:+--programs "$DEMO_PROGRAMS"} >/dev/null
expected="fdisk.zip freecom.zip help.zip mem.zip"
got=$(cd demo/downloads && ls | tr '\n' ' ' | sed 's/ $//')
if [[ "$got" != "$expected" ]]; then
  echo "demo downloaded '$got', expected '$expected'" >&2
  exit 1
fi
for archive in $expected; do
  cmp "demo/downloads/$archive" "sample/repo/$archive"
done
echo "demo: $expected"
