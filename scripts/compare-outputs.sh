#!/usr/bin/env bash
# Runs a model deck with two tamo executables, the second serially and on
# several threads, and compares every file the runs leave byte for byte,
# except the files that carry wall-clock times ("TIME.LOG", "TAMOLOG.OUT",
# the console). Exits non-zero when any file differs.
#
# Usage: scripts/compare-outputs.sh REFERENCE_TAMO NEW_TAMO [DECK_DIR] [THREADS...]
#   DECK_DIR defaults to examples/estuary, THREADS to "1 4"; the reference
#   runs serially.
set -euo pipefail
ref=$(realpath "$1")
new=$(realpath "$2")
deck=$(realpath "${3:-$(dirname "$0")/../examples/estuary}")
shift $(( $# < 3 ? $# : 3 ))
threads=("${@:-1 4}")
[ ${#threads[@]} -eq 1 ] && read -r -a threads <<< "${threads[0]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tamo-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

run() {  # exe, folder, threads (written into the deck's card 1)
  mkdir -p "$2"
  cp -r "$deck"/. "$2"/
  bash "$(dirname "$0")/deck-threads.sh" "$2/TAMO.INP" "$3"
  (cd "$2" && OMP_NUM_THREADS=$3 "$1" > CONSOLE.TXT 2>&1 < /dev/null) || {
    echo "run in $2 failed:"; tail -5 "$2/CONSOLE.TXT"; return 1; }
}

# Card 1 of a deck, which carries the thread count.
card1() { awk 'NR <= 19 || /^[Cc]/ { next } { print; exit }' "$1"; }
# The two files are the same but for the thread count of card 1, in the
# deck and in its echo.
same() {  # reference file, new file, reference card 1, new card 1
  case "$(basename "$1")" in
    TAMO.INP|TAMO.OUT)
      local mask='{ t = $0; gsub(/^ +| +$/, "", t) } t == c { print "CARD 1"; next } { print }'
      cmp -s <(awk -v c="$3" "$mask" "$1") <(awk -v c="$4" "$mask" "$2") ;;
    *) cmp -s "$1" "$2" ;;
  esac
}

run "$ref" "$work/ref" 1
status=0
for t in "${threads[@]}"; do
  run "$new" "$work/new$t" "$t"
  for f in "$work/ref"/*; do
    name=$(basename "$f")
    case "$name" in TIME.LOG|TAMOLOG.OUT|CONSOLE.TXT) continue ;; esac
    if ! same "$f" "$work/new$t/$name" "$(card1 "$work/ref/TAMO.INP")" "$(card1 "$work/new$t/TAMO.INP")"; then
      echo "DIFFERS on $t thread(s): $name"
      status=1
    fi
  done
  for f in "$work/new$t"/*; do
    [ -e "$work/ref/$(basename "$f")" ] || { echo "ONLY IN NEW on $t thread(s): $(basename "$f")"; status=1; }
  done
done
n=$(ls "$work/ref" | wc -l)
[ $status -eq 0 ] && echo "all $n files identical (threads: ${threads[*]})"
exit $status
