#!/usr/bin/env bash
# Tests the Windows installer under Wine, in a fresh Wine prefix of its own: "setup.exe /S"
# installs silently into "Program Files\Der Kelmo" with every file of the zip, the Start-menu
# entry and the "Apps & features" entry; started from another folder, the installed kelmo.exe
# starts and kelmo-replay.exe plays a game with the installed pictures; the uninstaller that
# entry names removes, silently, every file, folder, entry and key again.
#
#   packaging/test-windows-installer.sh [SETUP_EXE]
#
# SETUP_EXE defaults to the installer tools/windows.sh made (build-windows/kelmo-*-setup.exe).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --wine

if (($# > 0)); then
    setup=$(realpath "$1")
else
    setup=$PWD/build-windows/kelmo-$(tools/version.sh)-setup.exe
fi
zip=${setup%-setup.exe}-windows-x64.zip
for file in "$setup" "$zip"; do
    if [[ ! -f "$file" ]]; then
        echo "$file is missing: build it with tools/windows.sh" >&2
        exit 1
    fi
done

work=$(mktemp -d)
source tools/wine-env.sh
wine_use "$work/prefix"
cleanup() {
    wine_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "installer test failed: $*" >&2
    exit 1
}

wine_start

installed="$WINEPREFIX/drive_c/Program Files/Der Kelmo"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Der Kelmo.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelmo'
# A value of the "Apps & features" entry, as reg prints it (CRLF ends taken off).
value() {
    wine reg query "$key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

echo "-- setup.exe /S"
wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "setup.exe /S exited with $?"

# Every file of the zip, byte for byte, and nothing else besides the uninstaller; the zip holds
# the programs, the texts and the pictures and glyphs under their names here ("ä" included).
unzip -q "$zip" -d "$work/zip"
expected=$(cd "$work"/zip/* && find . -type f | sort)
shipped=$( (printf './%s\n' kelmo.exe kelmo-replay.exe LICENSE.txt LIESMICH.txt README.txt
    find ./skins ./font -type f) | sort)
if [[ "$expected" != "$shipped" ]]; then
    diff <(echo "$shipped") <(echo "$expected") >&2 || true
    fail "the zip does not hold what is shipped (< sources, > zip)"
fi
got=$(cd "$installed" && find . -type f ! -name Uninstall.exe | sort)
if [[ "$expected" != "$got" ]]; then
    diff <(echo "$expected") <(echo "$got") >&2 || true
    fail "the installed files are not the zip's (< zip, > installed)"
fi
(cd "$work"/zip/* && find . -type f -print0 | xargs -0 -I{} cmp {} "$installed/{}") ||
    fail "an installed file differs from the zip's"
[[ -f "$installed/Uninstall.exe" ]] || fail "no Uninstall.exe"
[[ -f "$shortcut" ]] || fail "no Start-menu entry"

echo "-- the \"Apps & features\" entry"
version=${setup##*/kelmo-}
version=${version%-setup.exe}
folder='C:\Program Files\Der Kelmo'
declare -A want=(
    [DisplayName]="Der Kelmo"
    [DisplayVersion]="$version"
    [Publisher]="The Der Kelmo developers"
    [DisplayIcon]="$folder\\kelmo.exe,0"
    [InstallLocation]="$folder"
    [UninstallString]="\"$folder\\Uninstall.exe\""
    [QuietUninstallString]="\"$folder\\Uninstall.exe\" /S"
    [NoModify]=0x1
    [NoRepair]=0x1
)
for name in "${!want[@]}"; do
    got=$(value "$name")
    [[ "$got" == "${want[$name]}" ]] || fail "$name is \"$got\", not \"${want[$name]}\""
done
size=$(($(value EstimatedSize)))
files_kb=$(($(du -sb --exclude=Uninstall.exe "$installed" | cut -f1) / 1024))
((size > 0 && size >= files_kb - 64 && size <= files_kb + 64)) ||
    fail "EstimatedSize is $size KiB, the files take $files_kb KiB"

echo "-- the installed programs, started from another folder"
mkdir "$work/elsewhere"
reported=$(cd "$work/elsewhere" && wine "$installed/kelmo.exe" --version </dev/null 2>&1 |
    tr -d '\r') || fail "kelmo.exe --version exited with $?"
[[ "$reported" == "Der Kelmo $version" ]] ||
    fail "kelmo.exe --version says \"$reported\", the installer is $version"
# A whole round of play, headless: its buttons and walls are the installed pictures' sizes, so
# the output is the expected one only when the pictures beside the program are found.
script=$PWD/tests/replays/farm/plot_life_cycle.replay
(cd "$work/elsewhere" && wine "$installed/kelmo-replay.exe" "$script" </dev/null 2>&1) |
    tr -d '\r' >"$work/replay.out" || fail "kelmo-replay.exe exited with $?"
diff "${script%.replay}.expected" "$work/replay.out" >&2 ||
    fail "the installed kelmo-replay.exe played $script otherwise than expected"

echo "-- Uninstall.exe /S"
wine "$installed/Uninstall.exe" /S </dev/null >/dev/null 2>&1 ||
    fail "Uninstall.exe /S exited with $?"
# The uninstaller runs on from a copy of itself in the temporary folder, so that it can delete
# its own file; the first one returns at once.
for _ in $(seq 100); do
    [[ -e "$installed" ]] || break
    sleep 0.2
done
if [[ -e "$installed" ]]; then
    find "$installed" >&2
    fail "left behind after uninstalling"
fi
[[ ! -e "$shortcut" ]] || fail "the Start-menu entry is left behind"
if wine reg query "$key" </dev/null >/dev/null 2>&1; then
    fail "the \"Apps & features\" entry is left behind"
fi
echo "installer test passed: $setup"
