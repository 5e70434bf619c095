#!/usr/bin/env bash
# Sets up, builds and starts Quorla. Arguments are passed to the program (a .qrl or .mid file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DQUORLA_BUILD_TESTS=OFF -DQUORLA_BUILD_BENCH=OFF
if [ ! -x "$root/build/quorla" ]; then
  echo "quorla: the program is not built yet" >&2
  exit 1
fi
exec "$root/build/quorla" "$@"
