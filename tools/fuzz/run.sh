#!/usr/bin/env bash
# A long search with the suite's mutation tests: each test keeps mutating
# its good texts for SECONDS (default 600) with other texts than the suite
# looks at (seed SEED, default 1), and says how many rounds it ran. It runs
# on the sanitizer build (build-san) when there is one, so that an overflow
# or a bad access stops the search, else on build:
#
#   tools/fuzz/run.sh [--build DIR] [--seconds N] [--seed N] [FILTER]
#
# FILTER picks tests by name (grep -E), e.g. 'Durations|RouteTag'.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build="$here/build-san"
[ -d "$build/tests" ] || build="$here/build"
seconds=600
seed=1
filter=.
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 64 ;;
    *) filter=$1; shift ;;
  esac
done
[ -d "$build/tests" ] || { echo "run.sh: no tests built in $build" >&2; exit 66; }
export QT_QPA_PLATFORM=offscreen ORVANTA_MUTATION_SECONDS=$seconds ORVANTA_MUTATION_SEED=$seed
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT
while read -r binary test; do
  echo "$test ($seconds s, seed $seed)"
  status=0
  "$build/tests/$binary" --gtest_filter="$test" > "$out" 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    grep -E "rounds in" "$out" || true
  else
    # What was being tried when it stopped: the failure with its text, or
    # the sanitizer's report.
    failed=1
    grep -vE "^\[ *(RUN|OK|=+|-+|PASSED) *\]|^Note: |XDG_RUNTIME_DIR|^$" "$out" || true
  fi
done < <(grep -E "$filter" <<'LIST'
headless/test_headless ParserMutations.DurationsAreWithinTheRunOrRefused
headless/test_headless ParserMutations.ScriptTimesStayInsideTheRun
headless/test_headless ParserMutations.PlacesAreFiniteAndBounded
headless/test_headless ParserMutations.StartsAreDatesTheClockCanShow
headless/test_headless ParserMutations.DaysOfOperationMatchTheirWordsOnly
trains/test_state_mutations StateMutations.EveryTrainRowIsWorkedOrSetAside
routes/test_route_tag_mutations RouteTagMutations.EveryTagIsWorkedEndedOrRefused
LIST
)
exit $failed
