#!/usr/bin/env bash
# Prints the version of Der Kelmo, project()'s in CMakeLists.txt, from which every build takes it:
# the scripts that name what a build made read it here.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(kelmo VERSION \([0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
if [[ -z "$version" ]]; then
    echo "tools/version.sh: no version in CMakeLists.txt's project()" >&2
    exit 1
fi
echo "$version"
