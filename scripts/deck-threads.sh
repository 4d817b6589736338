#!/usr/bin/env bash
# Sets the thread count NTHRQ (item 7 of card 1) of a master control file in
# place: the run takes its threads from the deck, not from the environment.
#
# Usage: scripts/deck-threads.sh TAMO.INP THREADS
set -euo pipefail
file=$1
threads=$2
awk -v n="$threads" '
  /^[Cc]/ { print; next }
  { ++data }
  data == 2 && NF >= 7 { $7 = n }
  { print }
' "$file" > "$file.tmp"
mv "$file.tmp" "$file"
