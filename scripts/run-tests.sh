#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite;
# then builds the program and the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-san) and runs the suite there too, the
# long whole-day runs only in the first build, so that a memory error or an
# integer overflow fails the run. ORVANTA_SKIP_SANITIZE=1 skips the second
# build. Both builds treat compiler warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_WERROR=ON
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

if [ "${ORVANTA_SKIP_SANITIZE:-0}" != 1 ]; then
  # Qt keeps a few allocations until exit on purpose: leaks are not errors
  # here; anything else stops the test that hit it.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF -DORVANTA_WERROR=ON
  cmake --build build-san -j"$(nproc)"
  ctest --test-dir build-san --output-on-failure -j"$(nproc)" --timeout 900 -E "HeadlessDay|NextDays"
fi
