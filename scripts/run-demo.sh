#!/usr/bin/env bash
# Installs what is missing, builds the simulator and starts it on the demo
# station. Extra arguments go to the program (e.g. --start now).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
demo=build/run/DB/Roccaverde.sqlite
if [ -f "$demo" ]; then
  exec build/run/orvanta --station "$demo" "$@"
else
  exec build/run/orvanta "$@"
fi
