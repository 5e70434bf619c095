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
# The static checks: a clean core unit passes, a planted finding fails the step and is shown, and
# a build without any core unit fails instead of passing unchecked.
core() { # dir folder source
  mkdir -p "$1/$2"
  cp "$root/.clang-tidy" "$1/"
  printf '%s\n' "$3" >"$1/$2/unit.cpp"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(t CXX)\nset(CMAKE_EXPORT_COMPILE_COMMANDS ON)\nadd_library(u OBJECT %s/unit.cpp)\n' "$2" \
    >"$1/CMakeLists.txt"
  cmake -S "$1" -B "$1/b" -G Ninja >/dev/null
}
core "$scratch/clean" model 'bool Positive(int value) { return value > 0; }'
core "$scratch/planted" engine 'int Positive(int value) { if (value) return 1; return 0; }'
core "$scratch/outside" views 'int Positive(int value) { if (value) return 1; return 0; }'
out=$(tidy_core "$scratch/clean/b" "$scratch/clean" 2>&1) || fail "a clean core unit failed the static checks: $out"
grep -q "no finding in 1 translation units" <<<"$out" || fail "the static checks do not say what they checked: $out"
out=$(tidy_core "$scratch/planted/b" "$scratch/planted" 2>&1) && fail "a finding passed the static checks: $out"
grep -q "engine/unit.cpp:1:.*readability-implicit-bool-conversion" <<<"$out" || fail "the finding is not shown: $out"
out=$(tidy_core "$scratch/outside/b" "$scratch/outside" 2>&1) && fail "a build without core units passed the static checks: $out"
grep -q "no translation unit" <<<"$out" || fail "the failure does not say why: $out"
# The layout check: a core file as .clang-format lays it out passes, one that is not fails and is
# named, and a tree without the core's folders fails instead of passing unchecked.
laid() { # dir folder source
  mkdir -p "$1/$2"
  cp "$root/.clang-format" "$1/"
  printf '%s\n' "$3" >"$1/$2/unit.cpp"
}
laid "$scratch/laid" files 'int Twice(int value) { return 2 * value; }'
laid "$scratch/unlaid" capture 'int  Twice( int value ){return 2*value;}'
laid "$scratch/elsewhere" shell 'int Twice(int value) { return 2 * value; }'
out=$(format_core "$scratch/laid" 2>&1) || fail "a laid-out core file failed the layout check: $out"
grep -q "1 files of" <<<"$out" || fail "the layout check does not say what it checked: $out"
out=$(format_core "$scratch/unlaid" 2>&1) && fail "a file off the layout passed the check: $out"
grep -q "capture/unit.cpp" <<<"$out" || fail "the file off the layout is not named: $out"
out=$(format_core "$scratch/elsewhere" 2>&1) && fail "a tree without core files passed the layout check: $out"
grep -q "no source file" <<<"$out" || fail "the failure does not say why: $out"
[ "$failures" -eq 0 ]
