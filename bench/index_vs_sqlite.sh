#!/usr/bin/env bash
# Key index against SQLite: builds the benchmark in its own build folder
# (Release, -DKX_BENCH=ON) and runs it in a fresh temporary folder. Arguments
# go to the program (--keys N, --node-size BYTES, --seed N, --index-only 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BENCH=ON >/dev/null
cmake --build "$build" -j "${KX_JOBS:-4}" --target index_vs_sqlite >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/index_vs_sqlite" --dir "$work/" "$@"
