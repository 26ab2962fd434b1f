#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources against
# .clang-format, builds everything (compiler warnings are errors) and runs
# the whole test suite in two stages: first every quick test, so that a
# broken build or a broken rule fails within minutes, then the long
# whole-day runs.
#
# ORVANTA_SANITIZE=1 (continuous integration sets it) adds a third stage:
# the program and the tests built again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-san), where the quick tests run again,
# so that a memory error or an integer overflow fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
long="HeadlessDay|NextDays"

echo "== layout of the sources"
bash scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_WERROR=ON
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
echo "== quick tests"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 -E "$long"
echo "== whole-day runs"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 900 -R "$long"

if [ "${ORVANTA_SANITIZE:-0}" = 1 ]; then
  echo "== quick tests under the sanitizers"
  # Qt keeps a few allocations until exit on purpose: leaks are not errors
  # here; anything else stops the test that hit it.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF
  cmake --build build-san -j"$(nproc)"
  ctest --test-dir build-san --output-on-failure -j"$(nproc)" --timeout 900 -E "$long"
fi
