#!/usr/bin/env bash
# Builds what we ship twice from the last commit, in two copies of the checkout at different
# paths, at different times and with different umasks, and compares the results byte for byte:
#
#   packaging/test-reproducible.sh [--against-checkout] [ARTEFACT...]
#
# ARTEFACT is deb, web or windows (default: all):
#
#   deb       packaging/build-deb.sh    the Debian package
#   web       tools/web.sh              kelmo.html, .js, .wasm, .data, the manifest, its icons
#                                       and the service worker
#   windows   tools/windows.sh          the zip and the installer
#
# Only committed work is built: the copies are clones of HEAD, the second in a folder whose path
# holds a space and an "ö". On a difference it names the
# differing files, shows what differs in the archives and keeps both copies for a closer look.
#
# With --against-checkout the first build is the one this checkout holds, which must be the
# commit unchanged: tools/test.sh has built the package, the page and the Windows downloads here
# by then. The package is taken as it is (packaging/build-deb.sh starts from nothing each time),
# the page and the downloads are brought up to date, and only the second copy is built anew.
set -euo pipefail
cd "$(dirname "$0")/.."

against_checkout=false
if [[ "${1:-}" == --against-checkout ]]; then
    against_checkout=true
    shift
fi
artefacts=("$@")
if ((${#artefacts[@]} == 0)); then
    artefacts=(deb web windows)
fi
for artefact in "${artefacts[@]}"; do
    case "$artefact" in
    deb | web | windows) ;;
    *)
        echo "usage: packaging/test-reproducible.sh [--against-checkout] [deb | web | windows]..." >&2
        exit 2
        ;;
    esac
done

commit=$(git rev-parse HEAD)
if [[ -n "$(git status --porcelain --untracked-files=no)" ]]; then
    if $against_checkout; then
        echo "packaging/test-reproducible.sh: --against-checkout needs the commit unchanged" >&2
        exit 2
    fi
    echo "note: uncommitted changes are not built; this tests $(git log -1 --format='%h %s')" >&2
fi

work=$(mktemp -d)
keep=false
cleanup() {
    if ! $keep; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# A cached object from the first build would hide a difference in the second.
export CCACHE_DISABLE=1

# Prints the files that make up one artefact, relative to the checkout; with `as_built`, the
# package this checkout holds already.
build() {
    local artefact=$1 as_built=${2:-}
    case "$artefact" in
    deb)
        if [[ -z $as_built ]]; then
            packaging/build-deb.sh >/dev/null
        fi
        ls build-deb/kelmo_*.deb
        ;;
    web)
        tools/web.sh >/dev/null
        ls build-web/kelmo.{html,js,wasm,data,webmanifest} build-web/kelmo-sw.js build-web/icons/*.png
        ;;
    windows)
        tools/windows.sh >/dev/null
        ls build-windows/kelmo-*-windows-x64.zip build-windows/kelmo-*-setup.exe
        ;;
    esac
}

# Two paths that share nothing but the temporary folder, of different lengths, checked out and
# built with different umasks. The second is a folder as desktops name them, with a space and a
# letter beyond ASCII, so every build is also shown to take such a checkout.
copies=("$work/one/kelmo" "$work/Meine Spiele/Kelmö")
umasks=(022 077)
if $against_checkout; then
    copies[0]=$PWD
    umasks[0]=$(umask)
fi

declare -A files
for i in 0 1; do
    copy=${copies[$i]}
    umask "${umasks[$i]}"
    reuse=
    if ((i == 0)) && $against_checkout; then
        reuse=as_built
    else
        git clone -q --shared --no-checkout . "$copy"
        git -C "$copy" checkout -q --detach "$commit"
    fi
    for artefact in "${artefacts[@]}"; do
        echo "-- build $((i + 1)) of 2: $artefact, in $copy, umask ${umasks[$i]}"
        start=$SECONDS
        if ! built=$(cd "$copy" && build "$artefact" $reuse 2>"$work/build.log"); then
            tail -n 30 "$work/build.log" >&2
            echo "building $artefact failed in $copy" >&2
            exit 1
        fi
        files[$i,$artefact]=$built
        echo "   $((SECONDS - start)) s"
    done
    # The second build starts at least a few seconds after the first ended.
    sleep 2
done

# What differs inside an archive, in a form a person can read.
explain() {
    local a=$1 b=$2
    if command -v diffoscope >/dev/null; then
        diffoscope "$a" "$b" | head -n 80 || true
        return
    fi
    case "$a" in
    *.deb)
        diff <(dpkg-deb -I "$a"; dpkg-deb -c "$a") <(dpkg-deb -I "$b"; dpkg-deb -c "$b") |
            head -n 40 || true
        ;;
    *.zip)
        diff <(zipinfo -v "$a" | grep -v '^Archive:') <(zipinfo -v "$b" | grep -v '^Archive:') |
            head -n 40 || true
        ;;
    esac
}

different=()
for artefact in "${artefacts[@]}"; do
    if [[ "${files[0,$artefact]}" != "${files[1,$artefact]}" ]]; then
        echo "$artefact: the two builds made different files:" ${files[0,$artefact]} "/" \
            ${files[1,$artefact]} >&2
        different+=("$artefact")
        continue
    fi
    for file in ${files[0,$artefact]}; do
        a=${copies[0]}/$file b=${copies[1]}/$file
        if cmp -s "$a" "$b"; then
            echo "same: $file ($(stat -c %s "$a") bytes)"
        else
            echo "DIFFERENT: $file" >&2
            explain "$a" "$b" >&2
            different+=("$file")
        fi
    done
done

if ((${#different[@]} > 0)); then
    keep=true
    echo "not reproducible: ${different[*]}; the builds are kept in ${copies[0]} and ${copies[1]}" >&2
    exit 1
fi
echo "reproducible: ${artefacts[*]}"
