#!/usr/bin/env bash
# Builds the Debian package from a clean folder and checks it: lintian, appstreamcli and
# desktop-file-validate find no error and no warning; installed with dpkg, the game started
# from / under Xvfb greets, draws its main menu from the packaged pictures and ends with the
# key 0 and status 0; removed, it leaves none of its files behind.
#
#   packaging/test-deb.sh [BUILD_DIR]      BUILD_DIR defaults to build-deb
#
# It installs and removes the package on this machine, so it stops when kelmo is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests

as_root=()
if [[ "$(id -u)" != 0 ]]; then
    as_root=(sudo)
fi
if dpkg-query -W -f='${Status}' kelmo 2>/dev/null | grep -q "installed"; then
    echo "kelmo is installed here; the package test installs and removes its own," \
        "so remove it first (dpkg -r kelmo)" >&2
    exit 1
fi

work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then
        "${as_root[@]}" dpkg -r kelmo >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

deb=$(packaging/build-deb.sh "${1:-build-deb}")
version=$(dpkg-deb -f "$deb" Version)

echo "-- lintian"
lintian --fail-on error,warning "$deb"

dpkg-deb -x "$deb" "$work/root"
echo "-- appstreamcli"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
echo "-- desktop-file-validate"
# It reports warnings but fails only on errors.
complaints=$(desktop-file-validate "$work"/root/usr/share/applications/*.desktop 2>&1) || true
if [[ -n "$complaints" ]]; then
    echo "$complaints" >&2
    exit 1
fi

# Every path the package holds, and those of them that are there before it is installed
# (the shared folders): after removal exactly those may remain.
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||; /^$/d')
present() {
    for path in "${paths[@]}"; do
        if [[ -e "$path" || -L "$path" ]]; then
            echo "$path"
        fi
    done
}
before=$(present)

echo "-- dpkg -i"
installed=true
"${as_root[@]}" dpkg -i "$deb"

reported=$(/usr/games/kelmo --version)
if [[ "$reported" != "Der Kelmo $version" ]]; then
    echo "kelmo --version says \"$reported\", the package is $version" >&2
    exit 1
fi
echo "-- the installed game, started from /"
python3 tests/e2e/kelmo_e2e.py --kelmo /usr/games/kelmo --pictures tests/replays greeting_and_play

echo "-- dpkg -r"
"${as_root[@]}" dpkg -r kelmo
installed=false
left=$(diff <(echo "$before") <(present) | sed -n 's/^> //p')
if [[ -n "$left" ]]; then
    echo "left behind after dpkg -r:" >&2
    echo "$left" >&2
    exit 1
fi
echo "package test passed: $deb"
