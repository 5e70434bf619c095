#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it without installing it: its file
# list, that its dependencies are the run-time libraries and the GM soundfont and nothing of
# the test toolchain, and that its programs run from the unpacked tree.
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
  "usr/share/metainfo/$id.metainfo.xml" usr/share/man/man1/quorla.1 usr/share/man/man1/quorla-cli.1)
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
for p in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins librtmidi6 libjack-jackd2-0 libfluidsynth3 \
  libpulse0 timgm6mb-soundfont; do
  grep -qx "$p" <<<"$depends" || fail "Depends lacks $p"
done
for p in jackd2 pulseaudio pulseaudio-utils xvfb xauth xdotool imagemagick python3-mido midicsv clang \
  libgtest-dev libgmock-dev libbenchmark-dev appstream dpkg-dev; do
  grep -qx "$p" <<<"$relations" && fail "the package asks for the test tool $p"
done

dpkg-deb -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/quorla-cli" --version)" = "quorla-cli $version" ] || fail "quorla-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$out/root/usr/bin/quorla" --version)" = "Quorla $version" ] ||
  fail "quorla --version"

echo "Depends: $(dpkg-deb -f "$deb" Depends)"
[ "$failures" -eq 0 ]
