#!/usr/bin/env bash
# Builds and tests Der Kelmo on another Debian release than this machine's, in a chroot: a
# minimal Debian tree made with debootstrap from the mirror this machine's apt uses, a copy of
# this checkout in it, and there tools/install-deps.sh --tests, the build with warnings as errors
# and the tests. Needs root (debootstrap, mount, chroot) and about 10 GB for the tree.
#
#   tools/check-debian.sh [--fresh] [--suite NAME] [--tree DIR] [--mirror URL] [STEP...]
#
# STEP is one or more of
#   deps      tools/install-deps.sh --tests
#   build     cmake --preset quick and its build
#   tests     ctest --preset quick: unit and replay tests
#   e2e       the full preset's build, and the game end to end under Xvfb
#   web       the browser page, built with emscripten, in headless Chromium and Firefox and in
#             WebKitGTK's MiniBrowser, against the full preset's kelmo-replay
#   windows   the Windows build under Wine: unit, replay and end-to-end tests
#   sanitize  the sanitizer build with clang and its tests
#   all       all of them
# and is "deps build tests" when none is given. The tree (by default trixie, Debian 13, under
# /var/tmp) is kept and reused, with its packages and build folders, unless --fresh is given.
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd)"

suite=trixie
tree=
mirror=
fresh=false
steps=()
while (($#)); do
    case "$1" in
    --fresh) fresh=true ;;
    --suite) suite="$2" && shift ;;
    --tree) tree="$2" && shift ;;
    --mirror) mirror="$2" && shift ;;
    deps | build | tests | e2e | web | windows | sanitize) steps+=("$1") ;;
    all) steps+=(deps build tests e2e web windows sanitize) ;;
    *)
        sed -n '7p' "$0" | sed 's/^#  */usage: /' >&2
        exit 2
        ;;
    esac
    shift
done
((${#steps[@]})) || steps=(deps build tests)
tree="${tree:-/var/tmp/kelmo-debian-$suite}"

if [[ "$(id -u)" != 0 ]]; then
    echo "tools/check-debian.sh: needs root for debootstrap, mount and chroot" >&2
    exit 1
fi

# The Debian archive among apt's sources: the one that serves this machine's own release.
configured_mirror() {
    local codename
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    {
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed 's/\[[^]]*\]//' | awk -v suite="$codename" '$1 == "deb" && $3 == suite { print $2 }'
        cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$codename" '
            BEGIN { RS = ""; FS = "\n" }
            {
                uri = ""; served = 0
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^URIs:/) { split($i, words, " "); uri = words[2] }
                    if ($i ~ /^Suites:/) {
                        n = split($i, words, " ")
                        for (j = 2; j <= n; j++) if (words[j] == suite) served = 1
                    }
                }
                if (served && uri != "") print uri
            }'
    } | head -n 1
}
mirror="${mirror:-$(configured_mirror)}"
if [[ -z $mirror ]]; then
    echo "tools/check-debian.sh: no Debian mirror among apt's sources; give one with --mirror" >&2
    exit 1
fi

mounts=()
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -R "${mounts[i]}" 2>/dev/null || umount -R -l "${mounts[i]}" || true
    done
    mounts=()
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

names=()
results=()
seconds=()
record() {
    names+=("$1")
    results+=("$2")
    seconds+=("$3")
}
summary() {
    local i
    echo
    echo "Debian $suite ($(cat "$tree/etc/debian_version" 2>/dev/null || echo "no tree")) from $mirror:"
    for i in "${!names[@]}"; do
        printf '  %-9s %-6s %5d s\n' "${names[i]}" "${results[i]}" "${seconds[i]}"
    done
}

# Runs one step, timed, and records whether it passed.
run_step() {
    local name="$1"
    shift
    echo
    echo "=== $name: $*"
    local start=$SECONDS
    if "$@"; then
        record "$name" passed $((SECONDS - start))
    else
        record "$name" FAILED $((SECONDS - start))
        return 1
    fi
}

# Node reads the certificate authorities it trusts from the system's list only when told so.
in_tree() {
    chroot "$tree" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
        /bin/bash -c "cd /root/kelmo && $1"
}

if $fresh && [[ -e $tree ]]; then
    echo "Removing the tree $tree"
    rm -rf --one-file-system "$tree"
fi
if [[ ! -x $tree/usr/bin/apt-get ]]; then
    # Not among tools/install-deps.sh's packages: only a new tree needs it.
    if ! command -v debootstrap >/dev/null; then
        echo "tools/check-debian.sh: debootstrap is missing (apt-get install debootstrap)" >&2
        exit 1
    fi
    rm -rf --one-file-system "$tree"
    if ! run_step debootstrap debootstrap --variant=minbase "$suite" "$tree" "$mirror"; then
        summary
        exit 1
    fi
fi

# Services that packages would start have no place in the tree.
printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
chmod +x "$tree/usr/sbin/policy-rc.d"
cp -L /etc/resolv.conf "$tree/etc/resolv.conf"
# Certificate authorities that this machine adds to Debian's (a proxy's, say) are the tree's too,
# for npm; they join its list once ca-certificates is installed there.
if [[ -d /usr/local/share/ca-certificates ]]; then
    mkdir -p "$tree/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$tree/usr/local/share/ca-certificates/"
fi
trust_local_authorities="if command -v update-ca-certificates >/dev/null; then update-ca-certificates >/dev/null; fi"
for system in proc sys dev; do
    mount --rbind "/$system" "$tree/$system"
    mount --make-rslave "$tree/$system"
    mounts+=("$tree/$system")
done

# The checkout as it is, uncommitted changes too; the build folders of earlier runs are kept.
copy="$tree/root/kelmo"
mkdir -p "$copy"
find "$copy" -mindepth 1 -maxdepth 1 ! -name 'build*' -exec rm -rf {} +
git -C "$checkout" ls-files -z --cached --others --exclude-standard |
    tar -C "$checkout" --null --files-from=- --ignore-failed-read -cf - 2>/dev/null |
    tar -C "$copy" -xf -

failed=false
built=true
for step in "${steps[@]}"; do
    case "$step" in
    deps) command="tools/install-deps.sh --tests && $trust_local_authorities" ;;
    build) command="cmake --preset quick && cmake --build --preset quick -j2" ;;
    tests) command="ctest --preset quick -j2" ;;
    e2e) command="cmake --preset full && cmake --build --preset full -j2 && ctest --preset full -L e2e" ;;
    # The page's tests compare it with kelmo-replay, which ctest does not build.
    web)
        command="cmake --preset full && cmake --build --preset full --target kelmo-replay -j2 &&
                 ctest --preset full -L web"
        ;;
    windows) command="KELMO_JOBS=2 tools/windows-tests.sh --e2e" ;;
    sanitize)
        command="cmake --preset sanitize && cmake --build --preset sanitize -j2 &&
                 ctest --preset sanitize -j2"
        ;;
    esac
    if [[ $step != deps && $step != build ]] && ! $built; then
        record "$step" "not run" 0
        continue
    fi
    if ! run_step "$step" in_tree "$command"; then
        failed=true
        [[ $step == deps || $step == build ]] && built=false
    fi
done
summary
! $failed
