#!/usr/bin/env bash
# Builds the browser page with emscripten into build-web/: kelmo.html, kelmo.js, kelmo.wasm and
# kelmo.data (the pictures and the glyphs, preloaded). Two builds of one commit give the same
# bytes (packaging/test-reproducible.sh checks it).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --web

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DKELMO_WERROR=ON -DKELMO_REPRODUCIBLE=ON \
    "${launcher[@]}" >/dev/null
cmake --build build-web -j "${KELMO_JOBS:-$(nproc)}"
