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

# The core's folders, which the static checks keep clean.
core_folders=(model files engine capture)

# tidy_core DIR [SOURCE_DIR]: runs clang-tidy under the source tree's .clang-tidy over every
# translation unit of the core that DIR's compile_commands.json builds (engine/platform/ is
# part of engine/), and fails on any finding, printing them, or when it found no unit to check.
tidy_core() {
  local dir=$1 src=${2:-$root}
  local db=$dir/compile_commands.json
  if [ ! -f "$db" ]; then
    echo "tidy: $db is missing; build $dir first" >&2
    return 1
  fi
  local pattern
  pattern="^$src/($(IFS='|'; echo "${core_folders[*]}"))/.*\\.cpp\$"
  local units=()
  mapfile -t units < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | grep -E "$pattern" | sort -u)
  if [ ${#units[@]} -eq 0 ]; then
    echo "tidy: no translation unit of ${core_folders[*]} in $db" >&2
    return 1
  fi
  local log
  log=$(mktemp /tmp/quorla-tidy.XXXXXX)
  local rc=0
  printf '%s\n' "${units[@]}" |
    xargs -P "${jobs:-$(nproc)}" -n 4 clang-tidy -p "$dir" --quiet --warnings-as-errors='*' >"$log" 2>&1 || rc=$?
  local findings
  findings=$(grep -cE '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' "$log" || true)
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    grep -v -E '^[0-9]+ (warnings?|errors?) (generated|treated as errors)\.$' "$log" >&2
    rm -f "$log"
    echo "tidy: $findings findings in ${#units[@]} translation units (clang-tidy exit $rc)" >&2
    return 1
  fi
  rm -f "$log"
  echo "== clang-tidy: no finding in ${#units[@]} translation units of ${core_folders[*]}"
}

# format_core [SOURCE_DIR]: checks that every source and header of the core is laid out as the
# tree's .clang-format says, printing what differs, and fails on any difference or when it
# found no file to check.
format_core() {
  local src=${1:-$root}
  local folders=() files=()
  for folder in "${core_folders[@]}"; do [ -d "$src/$folder" ] && folders+=("$src/$folder"); done
  if [ ${#folders[@]} -gt 0 ]; then
    mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  fi
  if [ ${#files[@]} -eq 0 ]; then
    echo "format: no source file of ${core_folders[*]} in $src" >&2
    return 1
  fi
  local log
  log=$(mktemp /tmp/quorla-format.XXXXXX)
  local rc=0
  (cd "$src" && clang-format --dry-run --Werror --style=file "${files[@]}") >"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    cat "$log" >&2
    rm -f "$log"
    echo "format: files of ${core_folders[*]} differ from .clang-format (clang-format exit $rc); git clang-format mends touched lines" >&2
    return 1
  fi
  rm -f "$log"
  echo "== clang-format: ${#files[@]} files of ${core_folders[*]} as .clang-format lays them out"
}
