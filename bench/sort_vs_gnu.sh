#!/usr/bin/env bash
# SORT00 against GNU sort: builds the driver in its own build folder (Release,
# -DKX_BENCH=ON), writes a work file of 1,000,000 picking-list records (82
# bytes, key bytes 0-77) and the same records as fixed-width lines, then times
# in one run, best of three each: SORT00 sorting the work file in place; GNU
# sort with the same memory (-S with SORT00's pool block, one thread); GNU sort
# as it comes. Both sorts compare the key as unsigned bytes (LC_ALL=C) and keep
# equal keys as they find them (-s), and the results are checked against each
# other; then SORT00's transfers and system calls per record. Last line:
# ratios: same-memory X default Y (GNU time / SORT00 time).
# Arguments: [records] (default 1000000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
n=${1:-1000000}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BENCH=ON >/dev/null
cmake --build "$build" -j "${KX_JOBS:-4}" --target sort_vs_gnu >/dev/null
drv="$build/bin/sort_vs_gnu"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$drv" gen "$work/" "$n" 1
cp "$work/DATA.DAT" "$work/ORIG.DAT"
mem=$("$drv" mem)

now() { date +%s%N; }
best=
time_best() {  # runs "$@" three times, sets best to the fastest in seconds
  local i t0 t1 b=
  for i in 1 2 3; do
    [ -n "${prepare:-}" ] && $prepare
    t0=$(now); "$@" >/dev/null; t1=$(now)
    if [ -z "$b" ] || [ $((t1 - t0)) -lt "$b" ]; then b=$((t1 - t0)); fi
  done
  best=$(awk -v ns="$b" 'BEGIN { printf "%.3f", ns / 1e9 }')
}

restore() { cp "$work/ORIG.DAT" "$work/DATA.DAT"; }
gnu() { LC_ALL=C sort -s -k1.1,1.78 "$@" -T "$work" -o "$work/GNU.TXT" "$work/LINES.TXT"; }

prepare=restore time_best "$drv" sort "$work/" "$n"
t_sort=$best
restore
calls=$("$drv" calls "$work/" "$n" | tr "\r" "\n" | tail -1)
prepare= time_best gnu -S "${mem}b" --parallel=1
t_same=$best
"$drv" check "$work/" "$work/GNU.TXT"
prepare= time_best gnu
t_default=$best
"$drv" check "$work/" "$work/GNU.TXT"

echo "records $n of 82 bytes, key 78; SORT00 pool block $mem bytes"
echo "SORT00 ${t_sort}s; GNU sort -S ${mem}b --parallel=1 ${t_same}s; GNU sort as it comes ${t_default}s"
echo "$calls"
awk -v s="$t_sort" -v a="$t_same" -v b="$t_default" \
  'BEGIN { printf "ratios: same-memory %.2f default %.2f\n", a / s, b / s }'
