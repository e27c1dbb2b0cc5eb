#!/usr/bin/env bash
# Builds Der Kelmo and runs every test: the plain build with warnings as errors (unit, replay,
# end-to-end under Xvfb, and the browser page, built with emscripten, in headless Chromium and
# Firefox and in WebKitGTK's MiniBrowser),
# the Windows build under Wine (unit, replay and end-to-end tests), the Debian package (built,
# checked, installed, played and removed), the Windows zip and installer (installed, started
# and removed under Wine), the package, the page, the zip and the installer built once more in
# another folder and compared byte for byte, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a minute each of fuzzing the picture loader and the replay
# scripts.
#
# On this machine it installs the Debian packages the tests need (tools/install-deps.sh --tests)
# and installs and removes the Debian package kelmo (packaging/test-deb.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's start, with the seconds since this run began: where a slow run spent its time.
step() {
    echo "== test.sh, $SECONDS s: $*"
}

step "packages"
tools/install-deps.sh --tests
jobs="$(nproc)"

# A step that finds nothing to check must not pass: each kind of test a build should hold is
# there, or the run stops (a cached BUILD_TESTING=OFF, a missing tool that drops a whole kind).
expect_tests() {
    local build=$1 label count
    shift
    for label in "$@"; do
        count=$(ctest --test-dir "$build" -N -L "^$label\$" | sed -n 's/^Total Tests: //p')
        if ((${count:-0} == 0)); then
            echo "test.sh: $build holds no test labelled $label" >&2
            exit 1
        fi
        echo "$build: $count tests labelled $label"
    done
}

step "layout"
# One layout for all sources.
sources=$(git ls-files '*.cpp' '*.h' | wc -l)
((sources > 0)) || { echo "test.sh: no sources to check the layout of" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

step "build (full preset)"
cmake --preset full
cmake --build --preset full -j "$jobs"
expect_tests build unit replay record e2e web hardening
step "tests (full preset)"
ctest --preset full -j "$jobs"

# The Windows build under Wine: unit and replay tests, and end to end against the Linux build.
step "Windows build and tests under Wine"
KELMO_JOBS="$jobs" tools/windows-tests.sh --e2e
expect_tests build-windows unit replay e2e

step "Debian package"
packaging/test-deb.sh
# The Windows downloads, the installer installed, started and removed under Wine.
step "Windows downloads and installer"
tools/windows.sh
packaging/test-windows-installer.sh
# What we ship, built once more from the last commit in another folder: byte for byte what the
# steps above built here.
step "reproducible builds"
packaging/test-reproducible.sh --against-checkout

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
step "sanitizer build"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
expect_tests build-sanitize unit replay record hardening fuzz
step "sanitizer tests"
ctest --preset sanitize -j "$jobs"
step "all passed"
