#!/usr/bin/env bash
# Builds TAMO and runs the bundled example model in a scratch copy of its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 4)" --target tamo
run=$(mktemp -d "${TMPDIR:-/tmp}/tamo-example-XXXXXX")
cp -r examples/estuary/. "$run"/
echo "running the example model in $run"
cd "$run" && "$OLDPWD/build/tamo"
