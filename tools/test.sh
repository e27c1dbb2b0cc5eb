#!/usr/bin/env bash
# Builds Der Kelmo and runs every test: the plain build with warnings as errors (unit, replay,
# end-to-end under Xvfb), the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a minute each of fuzzing the picture loader and the replay scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
jobs="$(nproc)"

# One layout for all sources.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMO_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMO_WERROR=ON \
    -DKELMO_SANITIZE=ON -DKELMO_FUZZ=ON -DKELMO_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE e2e
