#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Orvanta.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  qt6-multimedia-dev qt6-speech-dev qt6-declarative-dev
  qt6-svg-dev
  qt6-translations-l10n
  libqt6opengl6-dev
  libgif-dev giflib-tools
  libsqlite3-dev sqlite3 jq
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth ccache
  # scripts/check-format.sh
  clang-format
  fonts-dejavu-core
  # for running the program only (spoken station announcements): the build
  # and the tests do without them
  speech-dispatcher speech-dispatcher-espeak-ng espeak-ng qt6-speech-speechd-plugin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
