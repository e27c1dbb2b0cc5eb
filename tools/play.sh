#!/usr/bin/env bash
# Builds Der Kelmo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKELMO_BENCHMARKS=OFF
cmake --build build -j "$(nproc)" --target kelmo
exec build/kelmo
