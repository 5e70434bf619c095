#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite:
#   1. a normal build, the layout (.clang-format) and clang-tidy (.clang-tidy) checks of the core,
#      any difference or finding failing, and every
#      test (unit, Qt offscreen, integration against private JACK and PulseAudio servers,
#      end-to-end under Xvfb);
#   2. the same suite built with AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the engine tests built with ThreadSanitizer;
#   4. each fuzz target for a bounded time (clang, libFuzzer).
# Any failure fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${QUORLA_FUZZ_SECONDS:-60}

"$root/scripts/install-deps.sh" test

state=$(mktemp -d /tmp/quorla-test.XXXXXX)
cleanup() { "$root/scripts/test-servers.sh" stop "$state" || true; }
trap cleanup EXIT
"$root/scripts/test-servers.sh" start "$state"
# shellcheck disable=SC1091
. "$state/env"
export HOME="$state/home" XDG_CONFIG_HOME="$state/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

# shellcheck source=scripts/test-steps.sh
. "$root/scripts/test-steps.sh"

# Folders of the test run's own: a build/ that scripts/run.sh configured without the tests is
# left as it is.
echo "== build"
build_suite "$root/build-test"
echo "== static checks of the core"
format_core
tidy_core "$root/build-test"
echo "== tests"
run_suite "$root/build-test"

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
build_suite "$root/build-asan" -DQUORLA_SANITIZE=address,undefined -DQUORLA_BUILD_BENCH=OFF
run_suite "$root/build-asan" -LE nosan
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== engine tests under ThreadSanitizer"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
build_suite "$root/build-tsan" -DQUORLA_SANITIZE=thread -DQUORLA_BUILD_UI=OFF -DQUORLA_BUILD_BENCH=OFF
run_suite "$root/build-tsan" -L engine
unset TSAN_OPTIONS

if [ -f "$root/tests/fuzz/CMakeLists.txt" ]; then
  echo "== fuzzing (${fuzz_seconds} s per target)"
  CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" -DQUORLA_FUZZ=ON -DQUORLA_SANITIZE= \
    -DQUORLA_BUILD_UI=OFF -DQUORLA_BUILD_TESTS=OFF -DQUORLA_BUILD_BENCH=OFF
  "$root/tests/fuzz/run.sh" "$root/build-fuzz" "$fuzz_seconds"
fi
echo "== all tests passed"
