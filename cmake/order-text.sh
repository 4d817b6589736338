#!/usr/bin/env bash
# Writes cmake/text-order.txt: the functions that ordinary runs execute, in
# the order in which the linker lays them together in one stretch of the
# program text (see CMakeLists.txt). It builds the model program once more
# with every function recording its first entry (cmake/order-text-hook.cpp),
# runs it on the example estuary, on a closed basin of 65x49x21 cells for
# 24 steps and on the one-step decks of 65x49x21 cells of bench_startup
# (without and with the residual averaging), and lists the functions these
# runs entered that the release program in BUILD_DIR holds: those of the
# one-step deck without residual averaging first, then the others, each
# group in the order of the source, after the start-up code of every file
# (the constructors of its static objects, run by every run). Rerun it when the code that every run
# executes has moved to other functions; a stale list changes no result,
# it only leaves more of the text resident.
#
# Usage: cmake/order-text.sh [BUILD_DIR]   (default build/, with the benchmarks built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tamo-order-XXXXXX")
trap 'rm -rf "$work"' EXIT

g++ -O2 -c "$root/cmake/order-text-hook.cpp" -o "$work/hook.o"
cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DTAMO_BUILD_TESTS=OFF -DTAMO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-finstrument-functions -DCMAKE_EXE_LINKER_FLAGS="$work/hook.o" >/dev/null
cmake --build "$work/build" --target tamo -j4 >/dev/null

mkdir "$work/decks"
cp -r "$root/examples/estuary" "$work/decks/example"
"$build/bench/bench_step" deck "$work/decks/basin" 65 49 21 24 0 >/dev/null
mapfile -t kept < <("$build/bench/bench_startup" --table quick --keep | sed -n 's/^  (\(.*\) kept)$/\1/p')
[ ${#kept[@]} -eq 2 ] || { echo "bench_startup kept ${#kept[@]} decks, not 2" >&2; exit 1; }
mv "${kept[0]}" "$work/decks/onestep"
mv "${kept[1]}" "$work/decks/averaging"
for deck in onestep averaging basin example; do
  (cd "$work/decks/$deck" && TAMO_ORDER_OUT="$work/entered-$deck.txt" OMP_NUM_THREADS=1 "$work/build/tamo" \
    >CONSOLE.TXT 2>&1 </dev/null) || { echo "the $deck deck failed" >&2; exit 1; }
done

# Offsets and names of the instrumented program's functions; the base names
# (without the compiler's clone suffixes) of the release program's.
nm --defined-only "$work/build/tamo" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }' >"$work/symbols.txt"
nm --defined-only "$build/tamo" | awk '$2 ~ /^[tTwW]$/ { print $3 }' |
  sed -E 's/\.(_omp_fn|constprop|isra|part|cold)\..*$//; s/\.(part|cold)$//' | sort -u >"$work/release.txt"
# A function of several names (a constructor's or destructor's variants)
# lies in the section of one of them, so each gets every name.
awk -v onestep="$work/entered-onestep.txt" '
  FILENAME == ARGV[1] { release[$1] = 1; next }
  FILENAME == ARGV[2] {
    at = sprintf("%x", strtonum("0x" $1))
    names[at] = names[at] " " $2
    offset[$2] = strtonum("0x" $1)
    next
  }
  {
    group = FILENAME == onestep ? 0 : 1
    k = split(names[$1], these, " ")
    for (i = 1; i <= k; ++i) {
      n = these[i]
      if (!(n in release) || n == "main" || n ~ /^_GLOBAL__sub_I/) continue
      if (!(n in best) || group < best[n]) best[n] = group
    }
  }
  END { for (n in best) printf "%d %016x %s\n", best[n], offset[n], n }
' "$work/release.txt" "$work/symbols.txt" "$work"/entered-*.txt |
  sort | awk 'BEGIN { print ".text.startup"; print ".text.startup.*" } { printf ".text.%s\n.text.%s.*\n", $3, $3 }' \
  >"$root/cmake/text-order.txt"
echo "$(($(wc -l <"$root/cmake/text-order.txt") / 2 - 1)) functions in cmake/text-order.txt"
