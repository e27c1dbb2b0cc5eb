#!/usr/bin/env bash
# CPU time per game frame of the browser page in each engine (Chromium, Firefox, WebKit; all the
# browser's processes) at 1400 x 1050: the main menu and the farm standing still, then the
# farmer walking, beside the engine's own floor. KELMO_ENGINES=firefox,webkit measures some.
#
#   tools/measure_web_cpu.sh [SECONDS [ROUNDS]]      (5 s, 3 rounds by default)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
tools/web.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && exec node measure_cpu.mjs "${1:-5}" "${2:-3}")
