#!/usr/bin/env bash
# Builds Der Kelmo and starts it. The game is built in a folder of its own (build-play/, the
# preset "play", without tests), so that the test builds in build/ never inherit its settings,
# whichever command runs first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset play
cmake --build --preset play -j "$(nproc)"
exec build-play/kelmo "$@"
