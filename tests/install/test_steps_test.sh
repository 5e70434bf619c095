#!/usr/bin/env bash
# The test command's own check: a build folder that scripts/run.sh configured without the tests
# still gets its suite, and a step that runs no test fails instead of passing.
#   test_steps_test.sh SOURCE_DIR
set -euo pipefail
root=$1
scratch=$(mktemp -d /tmp/quorla-test-steps.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=../../scripts/test-steps.sh
. "$root/scripts/test-steps.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A project of one test, passing or failing as asked.
tiny() { # dir command
  mkdir -p "$1"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(t NONE)\nenable_testing()\nadd_test(NAME one COMMAND %s)\n' "$2" \
    >"$1/CMakeLists.txt"
  cmake -S "$1" -B "$1/b" -G Ninja >/dev/null
}
tiny "$scratch/passes" true
tiny "$scratch/fails" false
out=$(run_suite "$scratch/passes/b" 2>&1) || fail "a passing test failed the step: $out"
grep -q "== 1 tests ran" <<<"$out" || fail "the step does not say how many tests ran: $out"
run_suite "$scratch/fails/b" >/dev/null 2>&1 && fail "a failing test passed the step"
out=$(run_suite "$scratch/passes/b" -L no-such-label 2>&1) && fail "a label that selects no test passed the step: $out"

# As scripts/run.sh leaves build/: the tests and benchmarks off.
build=$scratch/build
cmake -S "$root" -B "$build" -G Ninja -DQUORLA_BUILD_TESTS=OFF -DQUORLA_BUILD_BENCH=OFF >/dev/null
out=$(run_suite "$build" 2>&1) && fail "a folder without tests passed the step: $out"
grep -q "no test ran in $build" <<<"$out" || fail "the failure does not say why: $out"
configure_suite "$build"
grep -qx "QUORLA_BUILD_TESTS:BOOL=ON" "$build/CMakeCache.txt" || fail "the step did not turn the tests on"
listed=$(cd "$build" && ctest -N | sed -n 's/^Total Tests: //p')
[ "${listed:-0}" -gt 0 ] || fail "the reconfigured folder lists no test"
echo "tests listed after the step configured the folder: ${listed:-0}"
[ "$failures" -eq 0 ]
