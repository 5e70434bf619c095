#!/usr/bin/env bash
# Installs the Debian packages Quorla needs. Idempotent: packages already installed are
# skipped; apt-get runs only when something is missing.
#   install-deps.sh        what building and running the program needs
#   install-deps.sh test   that, and what the tests add
set -euo pipefail
set_name=${1:-run}

# Building and running.
run_packages=(
  cmake ninja-build pkg-config g++
  qt6-base-dev
  # Qt's French texts, so its file dialogs speak the program's language.
  qt6-translations-l10n
  # The JACK client library goes in the same transaction as librtmidi-dev so RtMidi links
  # JACK 2's; the JACK server itself is only for the tests.
  librtmidi-dev libjack-jackd2-dev
  # The ALSA sequencer's client library (timestamped MIDI on ALSA ports).
  libasound2-dev
  libfluidsynth-dev timgm6mb-soundfont
  # Audio files other than WAVE for the offline render.
  libsndfile1-dev
  libpulse-dev
)

# What the tests add: servers for the integration tests, an X server and its tools for the
# end-to-end runs, independent MIDI readers, sanitizer and fuzzing compilers, test frameworks,
# the desktop-file validators and the Debian package tools and checker.
test_packages=(
  jackd2 pulseaudio pulseaudio-utils
  # The offline render's benchmark compares it with the synthesizer's own file renderer on a
  # General MIDI song of a free music set.
  fluidsynth openttd-openmsx
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  python3-mido midicsv
  # The accessibility test: a private session bus, the accessibility registry and its reader.
  dbus at-spi2-core python3-pyatspi
  clang libclang-rt-14-dev
  # The static checks of the core (.clang-format, .clang-tidy).
  clang-tidy
  clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  desktop-file-utils appstream dpkg-dev
  # The package's check by the distribution's rules, and the window's class read under Xvfb.
  lintian x11-utils
)

case "$set_name" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
