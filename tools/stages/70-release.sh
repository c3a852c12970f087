# SPDX-License-Identifier: GPL-2.0-or-later
# The three releases: tools/release makes them (reusing the mingw and dos builds of the
# stages before), then release/check.py checks each one the way its users meet it, the
# FreeDOS package end to end in DOSBox and under Wine, the Debian package with lintian and
# from its unpacked root.
# Runs alone too: ROOT=$PWD JOBS=6 bash tools/stages/70-release.sh
set -euo pipefail
cd "$ROOT"
JOBS=${JOBS:-$(nproc)} ./tools/release
# The default preset's build, which README.md installs from the sources (stage 10 has built
# it; this is then a no-op).
[[ -f build/default/CMakeCache.txt ]] || cmake --preset default -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset default -j "${JOBS:-$(nproc)}" >/dev/null
timeout 600 python3 release/check.py --out out \
  --launcher build/dos/testsupport/dos/launch.com --wget build/dos/testsupport/dos/wget.com \
  --bridge build/mingw/testsupport/wine/wget_bridge.exe
