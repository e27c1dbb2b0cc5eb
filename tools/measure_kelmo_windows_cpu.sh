#!/bin/bash
# CPU time per game frame of kelmo.exe under Wine, with Wine's server and the X server that shows
# it, on a private Xvfb screen of the given size: the main menu with the pointer still, the farm
# with nobody moving, and the farm with the farmer walking.
#
#   tools/measure_kelmo_windows_cpu.sh [KELMO_EXE] [SECONDS] [WIDTHxHEIGHT]
#
# KELMO_EXE defaults to build-windows/kelmo.exe, SECONDS to 10, the screen to 1400x1050. Needs
# Wine, Xvfb, xdotool, xwininfo and python3. The game records itself (--record), and the
# recording shows how many frames ran in each whole second; the figures per frame take 60 a
# second, which the first line confirms. Wine is set up as for the tests (tools/wine-env.sh), in
# the prefix build-windows/wine.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/tools/install-deps.sh" --tests
kelmo=$(realpath "${1:-$repo/build-windows/kelmo.exe}")
seconds=${2:-10}
screen=${3:-1400x1050}
[ -f "$kelmo" ] || { echo "no kelmo.exe at $kelmo" >&2; exit 2; }
[[ "$screen" =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "screen size WIDTHxHEIGHT, not $screen" >&2; exit 2; }
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}

source "$repo/tools/wine-env.sh"
wine_use "$repo/build-windows/wine"
work=$(mktemp -d)
xvfb_pid=""
kelmo_pid=""
walker_pid=""
cleanup() {
    [ -n "$walker_pid" ] && kill "$walker_pid" 2>/dev/null || true
    [ -n "$kelmo_pid" ] && kill "$kelmo_pid" 2>/dev/null || true
    wine_stop
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source "$repo/tools/measure_screen.sh"
start_screen
wine_silent_home "$work/home"
export HOME="$work/home"
wine_start
server_pid=$(python3 - "$WINEPREFIX" <<'EOF'
import os, sys
# The server of this prefix, started with it in its environment.
wanted = b"WINEPREFIX=" + sys.argv[1].encode()
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        if (open(f"/proc/{pid}/comm").read().startswith("wineserver")
                and wanted in open(f"/proc/{pid}/environ", "rb").read().split(b"\0")):
            print(pid)
            break
    except OSError:
        pass
EOF
)

mkdir "$work/run"
ln -s "$kelmo" "$work/run/kelmo.exe"
ln -s "$repo/skins" "$work/run/skins"
ln -s "$repo/font" "$work/run/font"
(cd "$work/run" && exec wine kelmo.exe --record "$work/run/session.replay" >/dev/null 2>&1) &
kelmo_pid=$!

window_named() { xwininfo -name "$1" 2>/dev/null | grep -q IsViewable; }
for _ in $(seq 400); do window_named '<--DER Kelmo-->' && break; sleep 0.05; done
box=$(xwininfo -name '<--DER Kelmo-->' | awk '/Window id/ {print $4}')
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 200); do window_named '<--Der Kelmo-->' && break; sleep 0.05; done
game_window=$(xwininfo -name '<--Der Kelmo-->' | awk '/Window id/ {print $4}')
# Far from every button.
read -r quiet_x quiet_y < <(on_screen 1390 1040)
xdotool mousemove --sync "$quiet_x" "$quiet_y"
sleep 2

# One process reads the processes' CPU time and the clock together, so the figures cover the
# same stretch however slowly tools start on a busy machine. The game's frames are counted
# afterwards from the recording; each stretch's times are kept for that.
measure() {
    python3 - "$kelmo_pid" "$server_pid" "$xvfb_pid" "$seconds" "$1" <<'EOF' >>"$work/stretches"
import os, sys, time
game, server, xserver, seconds, name = sys.argv[1:6]
ticks = os.sysconf("SC_CLK_TCK")
def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks
def sample():
    return cpu(game), cpu(server), cpu(xserver), time.monotonic()
g0, w0, x0, t0 = sample()
time.sleep(float(seconds))
g1, w1, x1, t1 = sample()
print(name.replace(" ", "_"), t1 - t0, g1 - g0, w1 - w0, x1 - x0)
EOF
}

measure_stretches "$game_window"

xdotool windowfocus "$game_window" keydown 0
wait "$kelmo_pid" || true
kelmo_pid=""
xdotool keyup 0 || true

python3 - "$work/run/session.replay" "$work/stretches" "$width" "$height" <<'EOF'
import re, sys
recording, stretches, width, height = sys.argv[1:5]
# The recording says the time of day whenever the farm's clock reads a new second: the frames
# between two such lines are one second's.
per_second, count = [], 0
for line in open(recording).read().splitlines():
    if line.startswith("clock "):
        per_second.append(count)
        count = 0
    elif re.match(r"frames \d+", line):
        count += int(line.split()[1])
whole = per_second[2:]  # the first seconds on the farm may be cut
print(f"screen {width} x {height}, {min(whole)} to {max(whole)} frames in each of "
      f"{len(whole)} whole seconds on the farm")
for line in open(stretches):
    name, wall, game, server, xserver = line.split()
    wall, game, server, xserver = map(float, (wall, game, server, xserver))
    count = 60 * wall
    total = game + server + xserver
    print(f"{name.replace('_', ' '):<10} kelmo.exe {1000 * game / count:6.3f} ms + wineserver "
          f"{1000 * server / count:6.3f} ms + X {1000 * xserver / count:6.3f} ms = "
          f"{1000 * total / count:6.3f} ms CPU per frame  {100 * total / wall:5.1f} % of one core")
EOF
