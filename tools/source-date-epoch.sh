#!/usr/bin/env bash
# Prints the time that release builds stamp into what they make, as SOURCE_DATE_EPOCH
# (reproducible-builds.org): the environment's when set, else the last commit's, else, in
# sources outside git, the day the version was released. So two builds of one commit agree.
set -euo pipefail
if [[ -n "${SOURCE_DATE_EPOCH:-}" ]]; then
    echo "$SOURCE_DATE_EPOCH"
    exit
fi
cd "$(dirname "$0")/.."
if [[ -e .git ]]; then
    git log -1 --format=%ct
else
    date -u -d "$(sed -n 's/^set(KELMO_RELEASE_DATE \([0-9-]*\))$/\1/p' CMakeLists.txt)" +%s
fi
