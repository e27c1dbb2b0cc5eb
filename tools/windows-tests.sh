#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the unit and replay tests (ctest --preset windows),
# then, with --e2e, the game end to end under Xvfb. Builds first unless --no-build.
#
# Wine's server is started first with its output detached: a server started by the first test
# would hold ctest's output pipe open, and ctest would wait for it after every test. The prefix
# is the build folder's own (build-windows/wine), so that nothing here touches the user's ~/.wine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
e2e=0
for argument in "$@"; do
    case "$argument" in
    --no-build) build=0 ;;
    --e2e) e2e=1 ;;
    *)
        echo "usage: tools/windows-tests.sh [--no-build] [--e2e]" >&2
        exit 2
        ;;
    esac
done

if [ "$build" = 1 ]; then
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "${KELMO_JOBS:-$(nproc)}"
fi

export WINEPREFIX="$PWD/build-windows/wine"
export WINEDEBUG=-all
# Wine's joystick driver polls a core; a first start would offer to install Mono and Gecko.
export WINEDLLOVERRIDES="winebus.sys=d;mscoree=d;mshtml=d"
export WINEARCH=win64
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot --init </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT

ctest --preset windows
if [ "$e2e" = 1 ]; then
    ctest --test-dir build-windows -L e2e --output-on-failure
fi
