#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it without installing it: its file
# list, that its dependencies are the run-time libraries and the GM soundfont and nothing of
# the test toolchain, its control fields and the hardening of its programs, lintian's verdict
# (where lintian is installed), and that its programs run from the unpacked tree.
#   package_test.sh CPACK BUILD_DIR APPLICATION_ID VERSION
set -euo pipefail
cpack=$1 build=$2 id=$3 version=$4
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "skipped: dpkg-shlibdeps (package dpkg-dev) is not installed"
  exit 77
fi
out=$(mktemp -d /tmp/quorla-package-test.XXXXXX)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$build" && "$cpack" -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$out/quorla_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$out"; echo "FAIL: no $deb"; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(usr/bin/quorla usr/bin/quorla-cli usr/libexec/quorla/quorla-cli-engine
  "usr/share/applications/$id.desktop" "usr/share/mime/packages/$id.xml"
  "usr/share/metainfo/$id.metainfo.xml" usr/share/man/fr/man1/quorla.1.gz usr/share/man/fr/man1/quorla-cli.1.gz
  usr/share/doc/quorla/changelog.gz)
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png"
    "usr/share/icons/hicolor/${size}x$size/mimetypes/application-x-quorla.png")
done
for f in "${expected[@]}"; do
  grep -qx "\./$f" <<<"$contents" || fail "the package lacks /$f"
done
files=$(grep -cv '/$' <<<"$contents")
[ "$files" -eq ${#expected[@]} ] || fail "the package holds $files files, expected ${#expected[@]}:"$'\n'"$contents"

# Package names only, without versions and alternatives' bars.
names() { tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' | sort -u; }
depends=$(dpkg-deb -f "$deb" Depends | names)
relations=$( (dpkg-deb -f "$deb" Depends; echo ,; dpkg-deb -f "$deb" Recommends) | names)
for p in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libasound2 libjack-jackd2-0 libfluidsynth3 \
  libpulse0 timgm6mb-soundfont; do
  grep -qx "$p" <<<"$depends" || fail "Depends lacks $p"
done
for p in jackd2 pulseaudio pulseaudio-utils xvfb xauth xdotool imagemagick python3-mido midicsv clang \
  libgtest-dev libgmock-dev libbenchmark-dev appstream dpkg-dev; do
  grep -qx "$p" <<<"$relations" && fail "the package asks for the test tool $p"
done

# One-line summary within 80 columns, long lines too, and a maintainer that can be written to.
description=$(dpkg-deb -f "$deb" Description)
summary=$(head -n 1 <<<"$description")
[ -n "$summary" ] && [ "$(wc -m <<<"$summary")" -le 81 ] || fail "the summary is not one line of 80 columns: $summary"
while IFS= read -r line; do
  [ "$(wc -m <<<"$line")" -le 81 ] || fail "a description line is over 80 columns: $line"
done <<<"$description"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -Eq '^[^<]+ <[^@>]+@[a-z0-9.-]+\.[a-z]+>$' <<<"$maintainer" && ! grep -q localhost <<<"$maintainer" ||
  fail "the maintainer is no address one can write to: $maintainer"

dpkg-deb -x "$deb" "$out/root"

# The programs are hardened: relocations read-only and bound at start, checked string and
# memory calls, a stack protector.
for program in usr/bin/quorla usr/bin/quorla-cli usr/libexec/quorla/quorla-cli-engine; do
  elf=$out/root/$program
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program: no read-only relocations (relro)"
  readelf -dW "$elf" | grep -Eq 'BIND_NOW|FLAGS.*\bNOW\b' || fail "$program: not bound at start (-z now)"
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program: no stack protector"
  grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "$program: no checked calls (_FORTIFY_SOURCE)"
done

# lintian: no error. Its only overrides are false alarms on French words (spelling checks that
# read French as misspelt English). The package has no copyright file because no licence has
# been chosen for the project yet; that one error is expected until there is one.
if command -v lintian >/dev/null; then
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
  [ -n "$report" ] && echo "$report"
  errors=$(grep '^E: ' <<<"$report" | grep -v ' no-copyright-file$' || true)
  [ -z "$errors" ] || fail "lintian reports errors:"$'\n'"$errors"
else
  echo "lintian is not installed: the package's lintian check is skipped"
fi
[ "$("$out/root/usr/bin/quorla-cli" --version)" = "quorla-cli $version" ] || fail "quorla-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$out/root/usr/bin/quorla" --version)" = "Quorla $version" ] ||
  fail "quorla --version"

# The launcher names the class of the program's window, so docks put the window under its
# launcher's icon instead of showing a second one.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$out/root/usr/share/applications/$id.desktop")
[ "$wm_class" = quorla ] || fail "the launcher's StartupWMClass is « $wm_class »"
# On an X server of its own, so the window takes no other test's keyboard focus.
if command -v xvfb-run >/dev/null && command -v xprop >/dev/null && command -v xdotool >/dev/null; then
  cat >"$out/window.sh" <<'WINDOW'
"$1" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  window=$(xdotool search --pid "$pid" --name '^Quorla' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] && xprop -id "$window" WM_CLASS
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
WINDOW
  class=
  for _ in 1 2; do  # a second try when another run took the display number first
    class=$(XDG_CONFIG_HOME="$out/config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
      bash "$out/window.sh" "$out/root/usr/bin/quorla" 2>/dev/null || true)
    [ -n "$class" ] && break
  done
  grep -q "= \"$wm_class\", \"$wm_class\"$" <<<"$class" ||
    fail "the window's class is not the launcher's « $wm_class »: ${class:-no window}"
else
  echo "xvfb-run, xprop or xdotool missing: the window's class is not checked"
fi

echo "Depends: $(dpkg-deb -f "$deb" Depends)"
[ "$failures" -eq 0 ]
