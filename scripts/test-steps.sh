# The steps of scripts/test.sh, sourced by it and by its own test (tests/install/test_steps_test.sh).
# A step builds its suite whatever a build folder held before, and fails when it ran no test.

# The options every suite build forces, so that a folder configured by hand or by
# scripts/run.sh (which turns the tests off) still builds what the step runs.
suite_options=(-DQUORLA_BUILD_TESTS=ON -DQUORLA_FUZZ=OFF)

# configure_suite DIR [cmake args...]: configures DIR for a test run, the forced options first
# and the step's own after them.
configure_suite() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DQUORLA_BUILD_UI=ON -DQUORLA_BUILD_BENCH=ON -DQUORLA_SANITIZE= \
    "${suite_options[@]}" "$@" >/dev/null
}

# build_suite DIR [cmake args...]
build_suite() {
  configure_suite "$@"
  cmake --build "$1" -j"$(nproc)"
}

# run_suite DIR [ctest args...]: runs the tests of DIR; fails when one fails or when none ran
# (a folder without tests, or a label that matches nothing).
run_suite() {
  local dir=$1; shift
  local log
  log=$(mktemp /tmp/quorla-ctest.XXXXXX)
  local rc=0
  (set -o pipefail
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --no-tests=error --output-on-failure -j"${jobs:-$(nproc)}" --timeout 600 "$@") 2>&1 | tee "$log") || rc=$?
  local ran
  ran=$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  local none=0
  grep -q "No tests were found" "$log" && none=1
  rm -f "$log"
  if [ "$none" -eq 1 ] || { [ "$rc" -eq 0 ] && [ "${ran:-0}" -eq 0 ]; }; then
    echo "test: no test ran in $dir" >&2
    return 1
  fi
  if [ "$rc" -ne 0 ]; then
    echo "test: the tests of $dir failed (ctest exit $rc)" >&2
    return 1
  fi
  echo "== $ran tests ran in $dir"
}
