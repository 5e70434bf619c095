#!/bin/sh
# Runs the accessibility tree test on a session bus of its own, so it never reads or drives the
# user's desktop. Exit 77 (skipped) when that bus or the accessibility bus cannot be had.
# Arguments: the quorla executable, the test's Python script.
if [ -z "$DISPLAY" ]; then echo "skipped: needs DISPLAY"; exit 77; fi
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  if ! command -v "$tool" >/dev/null 2>&1; then echo "skipped: $tool is missing (Debian's dbus and at-spi2-core)"; exit 77; fi
done
# Debian's pyatspi is seen by the system's Python only.
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then echo "skipped: python3-pyatspi is missing"; exit 77; fi
exec dbus-run-session -- /usr/bin/python3 "$2" "$1"
