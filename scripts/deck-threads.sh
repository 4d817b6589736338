#!/usr/bin/env bash
# Sets the thread count NTHRQ (item 7 of card 1) of a master control file in
# place: the run takes its threads from the deck, not from the environment.
#
# Usage: scripts/deck-threads.sh TAMO.INP THREADS
set -euo pipefail
file=$1
threads=$2
# 18 header lines and the title, then the comment lines of card 1.
awk -v n="$threads" '
  NR <= 19 || done || /^[Cc]/ { print; next }
  { done = 1; if (NF >= 7) $7 = n; print }
' "$file" > "$file.tmp"
mv "$file.tmp" "$file"
