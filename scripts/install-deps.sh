#!/usr/bin/env bash
# Installs every Debian package Quorla needs to build, run and test. Idempotent:
# packages already installed are skipped; apt-get runs only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++
  qt6-base-dev
  # Qt's French texts, so its file dialogs speak the program's language.
  qt6-translations-l10n
  # jackd2 and its dev package go in the same transaction as librtmidi-dev so RtMidi
  # links the JACK 2 client library.
  librtmidi-dev jackd2 libjack-jackd2-dev
  libfluidsynth-dev timgm6mb-soundfont
  # Audio files other than WAVE for the offline render; its benchmark compares it with the
  # synthesizer's own file renderer on a General MIDI song of a free music set.
  libsndfile1-dev fluidsynth openttd-openmsx
  libpulse-dev pulseaudio pulseaudio-utils
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  python3-mido midicsv
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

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
