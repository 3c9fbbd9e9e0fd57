#!/usr/bin/env bash
# Stations at scale: builds the benchmark in its own build folder (Release,
# -DKX_BENCH=ON) and runs it in a fresh temporary folder: N stations (8) of
# OPS operations each (100,000: random adds, puts that change three keys,
# deletes) on one kit-made data file with five keys, then the same work in
# KILLS rounds (100), each ending with one station killed at a seeded moment
# inside its work. After each round every record whose add answered 0 is
# checked against the stations' logs, and every index against its records
# (kxkit check; kxkit reindex where a killed station left its mark).
#
#   bench/stations.sh [--stations N] [--ops N] [--kills N] [--seed S]
#
# One line per phase: operations, kills, records lost (0), doubled (0),
# indexes unequal (0 without kills; after kills only marked ones), after
# reindex (0), seconds. Exits 1 when a record was lost or an index was wrong
# without the mark. Not part of ctest (the defaults take many minutes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BENCH=ON >/dev/null
cmake --build "$build" -j "${KX_JOBS:-4}" --target stations >/dev/null
work=$(mktemp -d /tmp/kxst.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/stations" --dir "$work/" "$@"
