#!/usr/bin/env bash
# Builds Der Kelmo and runs every test: the plain build with warnings as errors (unit, replay,
# end-to-end under Xvfb, and the browser page, built with emscripten, in a headless Chromium),
# the Windows build under Wine (unit, replay and end-to-end tests), the Debian package (built,
# checked, installed, played and removed), the Windows zip and installer (installed, started
# and removed under Wine), the package, the page, the zip and the installer built twice more
# and compared byte for byte, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a minute each of fuzzing the picture loader and the replay
# scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
jobs="$(nproc)"

# One layout for all sources.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake --preset full
cmake --build --preset full -j "$jobs"
ctest --preset full -j "$jobs"

# The Windows build under Wine: unit and replay tests, and end to end against the Linux build.
KELMO_JOBS="$jobs" tools/windows-tests.sh --e2e

packaging/test-deb.sh
# The Windows downloads, the installer installed, started and removed under Wine.
tools/windows.sh
packaging/test-windows-installer.sh
# What we ship, built twice from the last commit in two folders: byte for byte the same.
packaging/test-reproducible.sh

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
