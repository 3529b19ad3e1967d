#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# when any is missing. Further package names may be given as arguments.
set -euo pipefail

packages=(qt6-base-dev libexpat1-dev libzip-dev zlib1g-dev libarchive-dev liblzma-dev pkg-config mame cmake ninja-build g++ libbenchmark-dev xvfb xauth xdotool imagemagick
          dbus-daemon at-spi2-core python3-pyatspi p7zip-full "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
