#!/usr/bin/env bash
# Record operations against SQLite: builds the benchmark in its own build
# folder (Release, -DKX_BENCH=ON) and runs it in a fresh temporary folder:
# 100,000 order-header records of 300 bytes with five keys added, read at
# random, re-keyed and half deleted, through rec_op and through SQLite
# (journal_mode=OFF, synchronous=OFF). Arguments go to the program
# (--records N, --seed S). Last line: ratios: add X get Y put Z delete W
# (SQLite time / our time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BENCH=ON >/dev/null
cmake --build "$build" -j "${KX_JOBS:-4}" --target records_vs_sqlite >/dev/null
work=$(mktemp -d /tmp/kxb.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/records_vs_sqlite" --dir "$work/" "$@"
