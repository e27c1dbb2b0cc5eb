#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Der Kelmo need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libsdl2-dev libsdl2-ttf-dev libx11-dev libfontconfig-dev fonts-dejavu-core libpng-dev
)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(
        libgtest-dev libbenchmark-dev
        clang clang-format libclang-rt-14-dev
        xvfb xdotool x11-utils openbox wmctrl python3
        xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    )
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

as_root=()
if [[ "$(id -u)" != 0 ]]; then
    as_root=(sudo)
fi
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
