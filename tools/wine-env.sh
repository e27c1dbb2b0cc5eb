# Wine as every script and test here runs the Windows build: sourced, not run.
#
#   source tools/wine-env.sh
#   wine_use PREFIX        this prefix and the settings below, exported for every later wine
#   wine_start             the prefix's server started, with its output detached, and the prefix
#                          made or brought up to date; a server of it left from before goes first
#   wine_stop              the prefix's server stopped
#   wine_silent_home DIR   DIR made a HOME whose ALSA default device is silent, for a machine
#                          without a sound card (HOME=DIR then lets the game open audio)
#
# The settings: a 64-bit prefix, Wine's hints left out (WINEDEBUG may be set afterwards for a
# trace), and four parts of Wine switched off: the joystick driver, which polls a core; the
# offers to install Mono and Gecko on a first start; and the menu builder, which would put the
# prefix's programs and file types on this desktop.

wine_use() {
    export WINEPREFIX
    WINEPREFIX=$(realpath -m "$1")
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="winebus.sys=d;mscoree=d;mshtml=d;winemenubuilder.exe=d"
}

# A server started by the first program would keep that program's output pipes open, and
# whoever reads them (ctest, a test's subprocess) would wait for it after every program.
wine_start() {
    mkdir -p "$WINEPREFIX"
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot --init </dev/null >/dev/null 2>&1
}

wine_stop() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
}

wine_silent_home() {
    mkdir -p "$1"
    echo 'pcm.!default { type null }' >"$1/.asoundrc"
}
