#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Der Kelmo need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libsdl2-dev libpng-dev
)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(
        # kelmo-skingen, which renders skins/ and font/glyphs.bmp (the skins_reproducible test)
        libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
        libgtest-dev libbenchmark-dev
        clang clang-format libclang-rt-14-dev
        xvfb xdotool x11-utils openbox imagemagick python3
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
