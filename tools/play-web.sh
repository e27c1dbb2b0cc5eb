#!/usr/bin/env bash
# Builds the browser page and serves it on this machine; open the address it prints.
#
#   tools/play-web.sh [PORT]      (PORT defaults to 8000)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/web.sh
port="${1:-8000}"
echo "Der Kelmo im Browser: http://127.0.0.1:$port/kelmo.html"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web "$port"
