#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR for SECONDS each, on a scratch copy of its seeds.
# Fails on the first crash, leak or timeout and prints the input that caused it.
#   tests/fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets=(fuzz_smf_import fuzz_qrl_load fuzz_clipboard)

scratch=$(mktemp -d /tmp/quorla-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in "${targets[@]}"; do
  binary=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  if [ -z "$binary" ]; then
    echo "fuzz: $target not built in $build" >&2
    status=1
    continue
  fi
  corpus="$scratch/$target/corpus"
  artifacts="$scratch/$target/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$here/seeds/$target" ]; then
    cp -r "$here/seeds/$target/." "$corpus/"
  fi
  echo "== $target for $seconds s"
  set +e
  "$binary" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    >"$scratch/$target/log" 2>&1
  rc=$?
  set -e
  tail -n 12 "$scratch/$target/log"
  if [ $rc -ne 0 ]; then
    status=1
    echo "fuzz: $target failed (exit $rc)" >&2
    for crash in "$artifacts"/*; do
      [ -e "$crash" ] || continue
      keep="/tmp/$(basename "$crash")-$target"
      cp "$crash" "$keep"
      echo "fuzz: crash input kept as $keep:" >&2
      od -A d -t x1 "$crash" | head -n 40 >&2
    done
    grep -m 40 -A 30 "ERROR\|runtime error\|deadly signal" "$scratch/$target/log" >&2 || true
  fi
done
exit $status
