#!/usr/bin/env bash
# Installs the Debian packages that Der Kelmo needs:
#
#   tools/install-deps.sh             building, installing and playing
#   tools/install-deps.sh --package   and building the Debian package (packaging/build-deb.sh)
#   tools/install-deps.sh --tests     and every test, benchmark and check (tools/test.sh)
#   tools/install-deps.sh --web       only what building the browser page needs (tools/web.sh)
#   tools/install-deps.sh --windows   only what the Windows build and its packages need
#                                     (tools/windows.sh)
#   tools/install-deps.sh --wine      only Wine and what the scripts that run the Windows build
#                                     under it need (tools/wine-env.sh)
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libsdl2-dev libx11-dev libpng-dev
)
package_tools=(dpkg-dev file)
# The browser page: emscripten's compiler and prebuilt libraries, python3 to serve it, and node
# for emscripten's optimiser (npm too, for the browser tests' driver).
web_packages=(cmake emscripten python3)
web_commands=()
# The Windows build: the cross compiler with POSIX threads, GoogleTest's sources for its tests,
# NSIS for the installer, python3 for the zip.
windows_packages=(cmake g++-mingw-w64-x86-64-posix googletest nsis python3)
# Running it: Wine, and unzip for the installer's test.
wine_packages=(wine wine64 unzip)
# The sanitizer build and the fuzzers need clang's runtime, whose package carries clang's version
# in its name: found below, once the package lists are known.
clang_runtime_wanted=false
case "${1:-}" in
"") ;;
--package)
    packages+=("${package_tools[@]}")
    ;;
--tests)
    packages+=(
        # kelmo-skingen, which renders skins/ and font/glyphs.bmp (the skins_reproducible test)
        libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
        "${package_tools[@]}"
        libgtest-dev libbenchmark-dev
        clang clang-format
        xvfb xdotool x11-utils openbox wmctrl imagemagick python3
        xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
        lintian appstream desktop-file-utils
        # the browser page and its tests in the three engines: headless Chromium and Firefox,
        # and WebKitGTK's MiniBrowser with its WebDriver (the client is the tests' npm lockfile's)
        "${web_packages[@]}" chromium firefox-esr webkit2gtk-driver
        # the Windows build (tools/windows-tests.sh, tools/windows.sh), and Wine to run its tests
        # and the installer's
        "${windows_packages[@]}" "${wine_packages[@]}"
    )
    web_commands=(node npm)
    clang_runtime_wanted=true
    ;;
--web)
    packages=("${web_packages[@]}")
    web_commands=(node npm)
    ;;
--windows)
    packages=("${windows_packages[@]}")
    ;;
--wine)
    packages=("${wine_packages[@]}")
    ;;
*)
    echo "usage: tools/install-deps.sh [--package | --tests | --web | --windows | --wine]" >&2
    exit 2
    ;;
esac
# Node may come from elsewhere than Debian (Node's own packages bring npm along): only a
# missing command counts.
for command in "${web_commands[@]}"; do
    if ! command -v "$command" >/dev/null; then
        packages+=("$([[ $command == node ]] && echo nodejs || echo npm)")
    fi
done

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
# The runtime of the clang installed, or else of the clang that apt would install.
clang_runtime() {
    local depends
    if installed clang; then
        depends="$(dpkg-query -W -f='${Depends}' clang)"
    else
        depends="$(apt-cache show --no-all-versions clang | grep '^Depends:')"
    fi
    local clang_package
    clang_package="$(grep -o 'clang-[0-9]\+' <<<"$depends" | head -n 1)"
    if [[ -z $clang_package ]]; then
        echo "tools/install-deps.sh: no versioned clang behind the package clang" >&2
        exit 1
    fi
    echo "libclang-rt-${clang_package#clang-}-dev"
}

as_root=()
if [[ "$(id -u)" != 0 ]]; then
    as_root=(sudo)
fi
lists_updated=false
update_lists() {
    if ! $lists_updated; then
        "${as_root[@]}" apt-get update
        lists_updated=true
    fi
}

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
if $clang_runtime_wanted; then
    # A clang still to install is only known to apt after the lists are read.
    installed clang || update_lists
    runtime="$(clang_runtime)"
    installed "$runtime" || missing+=("$runtime")
fi
if ((${#missing[@]} == 0)); then
    exit 0
fi
update_lists
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
