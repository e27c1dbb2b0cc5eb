#!/usr/bin/env bash
# Chromium's CPU time per game frame (all its processes) for the browser page, headless at
# 1400 x 1050: the main menu and the farm standing still, then the farmer walking.
#
#   tools/measure_web_cpu.sh [SECONDS [ROUNDS]]      (5 s, 3 rounds by default)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
tools/web.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && exec node measure_cpu.mjs "${1:-5}" "${2:-3}")
