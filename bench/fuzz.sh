#!/usr/bin/env bash
# Runs every libFuzzer target of tests/fuzz for RUNS runs each.
#
#   bench/fuzz.sh RUNS [BUILD_DIR]      (KX_FUZZ_TARGETS="a_fuzz b_fuzz": only those)
#
# Builds the library and the targets with clang (-fsanitize=fuzzer-no-link,
# address,undefined) into BUILD_DIR (default build/fuzz), seeds each target's
# corpus from the files that `kxkit demo` writes (the demo set and the kit's
# order-shaped test set), replays the target's regression inputs
# (tests/fuzz/regress/TARGET/), then fuzzes. Without clang it says so and
# exits 0. Ends with one line over all targets, "fuzz: T targets, R runs
# each, F faults" (a regression input that fails counts as a fault), and
# exits non-zero when F is not 0; libFuzzer leaves the input that failed as
# crash-* / leak-* / timeout-* in BUILD_DIR/found/. A fault's input, once
# mended, is kept in tests/fuzz/regress/TARGET/ and replayed on every run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:?usage: bench/fuzz.sh RUNS [BUILD_DIR]}
build=$(realpath -m "${2:-$root/build/fuzz}")
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz.sh: clang is not installed (tools/deps.sh installs it); fuzz targets skipped"
  exit 0
fi
# KX_FUZZ_TARGETS (names, blank-separated) runs only those, in that order.
targets=()
if [ -n "${KX_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$KX_FUZZ_TARGETS"
else
  for src in "$root"/tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKX_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "${KX_JOBS:-8}" --target kxkit "${targets[@]}" >"$build/build.log" 2>&1 ||
  { tail -30 "$build/build.log"; echo "fuzz.sh: the build failed"; exit 1; }

# Seeds: every file the kit writes, sorted to the targets by name.
# (in a short folder: a path-table entry holds 50 characters)
seeds=$(mktemp -d /tmp/kxfz.XXXXXX)
trap 'rm -rf "$seeds"' EXIT
rm -rf "$build/corpus"
mkdir -p "$build/found"
"$build/bin/kxkit" demo "$seeds/demo" >/dev/null
"$build/bin/kxkit" demo "$seeds/orders" --sources "$root/tools/kit/testdata/orders" >/dev/null
"$build/bin/kxkit" demo "$seeds/layouts" --sources "$root/tests/fuzz/seeds/kit" >/dev/null
pattern() {
  case $1 in
    dict_fuzz) echo '*FR.DAT' ;;
    records_fuzz) echo 'KXTS0108.DAT' ;;
    msg_fuzz) echo 'UTMESSAG.DAT' ;;
    help_fuzz) echo '*HELP.DAT' ;;
    company_fuzz) echo '*DS.DAT' ;;
    config_fuzz) echo 'UTCONFIG.DAT' ;;
    form_fuzz) echo "*SCFM.DAT" ;;
    layout_fuzz) echo '*PL.DAT' ;;
    *) echo 'none' ;;
  esac
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
faults=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  find "$seeds" -type f -name "$(pattern "$t")" -exec cp --backup=numbered {} "$corpus/" \;
  # Files the kit does not write yet, made by hand from their layouts.
  if [ -d "$root/tests/fuzz/seeds/$t" ]; then cp "$root/tests/fuzz/seeds/$t"/* "$corpus/"; fi
  regress=$root/tests/fuzz/regress/$t
  if [ -d "$regress" ] && [ -n "$(ls -A "$regress")" ]; then
    if ! (cd "$build/found" && "$build/bin/$t" "$regress"/* >"$build/$t.regress.log" 2>&1); then
      echo "fuzz.sh: $t fails on a regression input (see $build/$t.regress.log)"
      faults=$((faults + 1))
      continue
    fi
  fi
  if (cd "$build/found" && "$build/bin/$t" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
      -max_len=262144 "$corpus" >"$build/$t.log" 2>&1); then
    done_runs=$(grep -o 'Done [0-9]* runs' "$build/$t.log" | grep -o '[0-9]*' || echo "$runs")
    echo "fuzz.sh: $t: $done_runs runs, $(ls "$corpus" | wc -l) corpus inputs, no fault"
  else
    echo "fuzz.sh: $t found a fault (see $build/$t.log; input in $build/found)"
    faults=$((faults + 1))
  fi
done
echo "fuzz: ${#targets[@]} targets, $runs runs each, $faults faults"
[ "$faults" -eq 0 ]
