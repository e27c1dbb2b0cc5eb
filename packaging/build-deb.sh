#!/usr/bin/env bash
# Builds the Debian package of Der Kelmo from a clean build folder, with Debian's layout
# (/usr/games, /usr/share/games) and hardening flags:
#
#   packaging/build-deb.sh [BUILD_DIR]      BUILD_DIR defaults to build-deb
#
# and prints the path of the package it made (BUILD_DIR/kelmo_VERSION_ARCH.deb). Two builds of
# one commit give the same bytes (packaging/test-reproducible.sh checks it): cpack stamps the
# archives' members with SOURCE_DATE_EPOCH, the last commit's time unless set.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's files and folders get the modes Debian wants, whatever the caller's umask.
umask 022
tools/install-deps.sh --package >&2
SOURCE_DATE_EPOCH=$(tools/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

build=${1:-build-deb}
if [[ -e "$build" && ! -f "$build/CMakeCache.txt" ]]; then
    echo "$build is not a build folder; not removing it" >&2
    exit 2
fi
rm -rf "$build"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKELMO_BENCHMARKS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DKELMO_REPRODUCIBLE=ON >&2
# Only what the package holds; cpack then installs without building everything else.
cmake --build "$build" -j "$(nproc)" --target kelmo kelmo-replay >&2
(cd "$build" && cpack -G DEB >&2)
ls "$build"/kelmo_*.deb
