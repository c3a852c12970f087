# SPDX-License-Identifier: GPL-2.0-or-later
# Benchmark pieces: builds preset release (what bench/run times) with the benchmark server,
# and checks that the harness and its scripts parse. Nothing is timed here.
set -euo pipefail
cd "$ROOT"
cmake --preset release -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset release -j "$JOBS"
test -x build/release/bench/bench_serve
python3 -c 'import ast, sys; [ast.parse(open(p).read(), p) for p in sys.argv[1:]]' \
  bench/run bench/generate.py
for script in bench/baselines/*.sh; do sh -n "$script"; done
awk -f bench/baselines/join.awk /dev/null
