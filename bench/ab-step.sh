#!/usr/bin/env bash
# Times the model of an earlier commit against the current tree on the same
# deck, runs alternating (A B A B ...), and prints per timed member the
# median seconds of each build and the median of the per-pair ratios
# (current / earlier). The machine may be shared: only ratios measured side
# by side like this are worth comparing.
#
# Usage: bench/ab-step.sh COMMIT [PAIRS] [THREADS] [NI NJ KC STEPS]
#   PAIRS defaults to 5, THREADS to 1, the deck to the 65x49x21 wind-driven
#   closed basin of 240 steps that bench_step writes.
# The earlier commit is built in a scratch folder beside the tree
# ($TMPDIR/tamo-ab-<commit>), which later calls reuse.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$here" rev-parse --short "$1")
pairs=${2:-5}
threads=${3:-1}
shift $(( $# < 3 ? $# : 3 ))
tmp=${TMPDIR:-/tmp}
old="$tmp/tamo-ab-$commit"

if [ ! -x "$old/build/tamo" ]; then
  rm -rf "$old" && mkdir -p "$old/src"
  git -C "$here" archive "$commit" | tar -x -C "$old/src"
  cmake -S "$old/src" -B "$old/build" -DCMAKE_BUILD_TYPE=Release -DTAMO_BUILD_TESTS=OFF \
    -DTAMO_BUILD_BENCH=OFF >/dev/null
  cmake --build "$old/build" -j4 --target tamo >/dev/null
fi
cmake --build "$here/build" -j4 --target tamo bench_step >/dev/null

work=$(mktemp -d "$tmp/tamo-ab-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$here/build/bench/bench_step" deck "$work/deck" "$@"
bash "$here/scripts/deck-threads.sh" "$work/deck/TAMO.INP" "$threads"

# Seconds of the whole driver and of the timed members of one run, as the
# run log gives them: THDMT TCEXP TUVW TQQQ TAVB TVDIF TPUV TTBXY, and wall.
run() {
  rm -rf "$work/run" && cp -r "$work/deck" "$work/run"
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$work/run" && OMP_NUM_THREADS=$threads "$1" > CONSOLE.TXT 2>&1 < /dev/null)
  t1=$(date +%s.%N)
  awk -v wall="$(echo "$t1 - $t0" | bc)" '
    { for (i = 1; i < NF; ++i) if ($(i + 1) == "=") v[$i] = $(i + 2) }
    END { print v["THDMT"], v["TCEXP"], v["TUVW"], v["TQQQ"], v["TAVB"], v["TVDIF"], v["TPUV"], v["TTBXY"], wall }
  ' "$work/run/TAMOLOG.OUT"
}

: > "$work/a" && : > "$work/b"
for ((p = 1; p <= pairs; ++p)); do
  run "$old/build/tamo" >> "$work/a"
  run "$here/build/tamo" >> "$work/b"
done

echo "earlier $commit against the current tree, $pairs pairs on $threads thread(s), load average $(cut -d' ' -f1-3 /proc/loadavg)"
paste "$work/a" "$work/b" | awk '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : 0.5 * (a[n / 2] + a[n / 2 + 1])
  }
  BEGIN { split("step CALEXP2T CALUVW CALQQ2T CALAVB vertical-diffusion CALPUV2T bottom-stress wall", name, " ") }
  { for (c = 1; c <= 9; ++c) { a[c, NR] = $c; b[c, NR] = $(c + 9); r[c, NR] = $c > 0 ? $(c + 9) / $c : 0 } }
  END {
    printf "%-20s %10s %10s %8s\n", "member", "earlier s", "current s", "ratio"
    for (c = 1; c <= 9; ++c) {
      for (i = 1; i <= NR; ++i) { x[i] = a[c, i]; y[i] = b[c, i]; z[i] = r[c, i] }
      printf "%-20s %10.2f %10.2f %8.3f\n", name[c], median(x, NR), median(y, NR), median(z, NR)
    }
  }'
