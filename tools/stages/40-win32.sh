# SPDX-License-Identifier: GPL-2.0-or-later
# Win32 build of both programs (mingw-w64; warnings are errors with WARNINGS_AS_ERRORS=ON, as
# tools/test sets it), then the Linux-built black-box suites rerun against the .exe files
# under Wine, through their test seams.
# Runs alone too: ROOT=$PWD JOBS=8 bash tools/stages/40-win32.sh
set -euo pipefail
cd "$ROOT"
JOBS=${JOBS:-$(nproc)}

cmake --preset mingw -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset mingw -j "$JOBS"
# The suites themselves are the Linux ones (stage 10 has built them; this is then a no-op).
[[ -f build/default/CMakeCache.txt ]] || cmake --preset default -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset default -j "$JOBS"

# One fresh prefix for the whole stage, which the release check (stage 70) uses too: its
# first start takes seconds, later ones do not.
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko to offer, and no menu entries written into the home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# A server that stays up from the prefix's making to the last test's short Wine run, so that
# none of them waits for one to start or for the last one to go; stopped on the way out,
# which writes the registry to the prefix for the release check.
wineserver --persistent
trap 'wineserver --kill || true; wineserver --wait || true' EXIT
wineboot --init >/dev/null 2>&1
# Wine gives every program a TEMP of its own from the registry and ignores the Linux one;
# without those values the tests decide, through WINETEMP, whether TEMP is set.
for key in 'HKCU\Environment' 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment'; do
  for name in TEMP TMP; do
    wine reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true
  done
done
# Wine's own background services start with the first program and keep its output open;
# started here, they hold /dev/null instead of a test's pipes, which would then not close.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1

to_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

export TEST_PLATFORM=win32
export VORKAP_UNDER_TEST="$(command -v wine);$ROOT/build/mingw/updater/vorkap.exe"
export TANDEL_UNDER_TEST="$(command -v wine);$ROOT/build/mingw/listgen/tandel.exe"
export TEST_WGET="$(to_windows_path "$ROOT/build/mingw/testsupport/wine/wget_bridge.exe")"
# The in-memory tests (the fuzz corpora replayed, the platforms in memory) run no program
# of the platform under test; stage 10 has run them.
ctest --test-dir build/default --output-on-failure --no-tests=error -j "$JOBS" --timeout 300 \
  --label-exclude in_memory
