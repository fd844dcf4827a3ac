#!/usr/bin/env bash
# Installs what building, running and testing Dornick needs on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev libudev-dev libmuparser-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  umockdev libumockdev-dev
  nlohmann-json3-dev
  dpkg-dev file desktop-file-utils shared-mime-info
  clang libclang-rt-14-dev
  xvfb xauth
  locales
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The tests also run numbers through a German locale (a decimal comma), as a Qt application on
# a German desktop sets it.
if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
