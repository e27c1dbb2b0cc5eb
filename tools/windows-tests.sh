#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the unit and replay tests (ctest --preset windows),
# then, with --e2e, the game end to end under Xvfb. Builds first unless --no-build.
# Wine is set up by tools/wine-env.sh, in the build folder's own prefix (build-windows/wine), so
# that nothing here touches the user's ~/.wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --windows
tools/install-deps.sh --wine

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

source tools/wine-env.sh
wine_use build-windows/wine
wine_start
trap wine_stop EXIT

ctest --preset windows
if [ "$e2e" = 1 ]; then
    ctest --test-dir build-windows -L e2e --output-on-failure --no-tests=error
fi
