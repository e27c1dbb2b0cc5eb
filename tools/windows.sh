#!/usr/bin/env bash
# Builds Der Kelmo for Windows with mingw-w64 (cmake --preset windows, into build-windows/) and
# packs the two downloads:
#
#   build-windows/kelmo-VERSION-windows-x64.zip   kelmo.exe, kelmo-replay.exe, skins/, font/,
#                                                 LICENSE.txt, LIESMICH.txt, README.txt
#   build-windows/kelmo-VERSION-setup.exe         the same, as an installer (NSIS)
#
# and prints their paths. Two builds of one commit give the same bytes
# (packaging/test-reproducible.sh checks it).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --windows >&2
SOURCE_DATE_EPOCH=$(tools/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

cmake --preset windows >&2
cmake --build build-windows -j "${KELMO_JOBS:-$(nproc)}" --target kelmo_windows_packages >&2
version=$(tools/version.sh)
echo "build-windows/kelmo-$version-windows-x64.zip"
echo "build-windows/kelmo-$version-setup.exe"
