#!/bin/bash
# CPU time per game frame of the real kelmo and of the X server that shows it, on a private Xvfb
# screen of the given size (the picture letterboxed as on a desktop of that size): the main menu
# with the pointer still, the farm with nobody moving, and the farm with the farmer walking.
#
#   tools/measure_kelmo_cpu.sh [KELMO] [SECONDS] [WIDTHxHEIGHT]
#
# KELMO defaults to build/kelmo, SECONDS to 10, the screen to 1400x1050. Needs Xvfb, xdotool,
# xwininfo, python3 and a C++ compiler (it installs them): frames and presents are counted by
# tools/count_frames.cpp, preloaded into the game. A frame is one pass of the game's event pump
# (the SDL_PollEvent that finds no more events); a present is any call that sends pixels to the
# X server, and a frame in which nothing changed sends none.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/tools/install-deps.sh" --tests
kelmo=$(realpath "${1:-$repo/build/kelmo}")
seconds=${2:-10}
screen=${3:-1400x1050}
[ -x "$kelmo" ] || { echo "no kelmo at $kelmo" >&2; exit 2; }
[[ "$screen" =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "screen size WIDTHxHEIGHT, not $screen" >&2; exit 2; }
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}

work=$(mktemp -d)
xvfb_pid=""
kelmo_pid=""
walker_pid=""
cleanup() {
    [ -n "$walker_pid" ] && kill "$walker_pid" 2>/dev/null || true
    [ -n "$kelmo_pid" ] && kill "$kelmo_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The frame counter the end-to-end tests preload too, here with its second counter: presents.
"${CXX:-c++}" -std=c++20 -O2 -shared -fPIC -o "$work/count_frames.so" "$repo/tools/count_frames.cpp" -ldl
head -c 16 /dev/zero >"$work/counters"

source "$repo/tools/measure_screen.sh"
start_screen

mkdir "$work/run"
ln -s "$repo/skins" "$work/run/skins"
ln -s "$repo/font" "$work/run/font"
(cd "$work/run" && SDL_AUDIODRIVER=dummy KELMO_FRAME_COUNTER="$work/counters" \
    LD_PRELOAD="$work/count_frames.so" exec "$kelmo") &
kelmo_pid=$!

window_named() { xwininfo -name "$1" >/dev/null 2>&1; }
for _ in $(seq 200); do window_named '<--DER Kelmo-->' && break; sleep 0.05; done
box=$(xwininfo -name '<--DER Kelmo-->' | awk '/Window id/ {print $4}')
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 200); do window_named '<--Der Kelmo-->' && break; sleep 0.05; done
# Far from every button.
read -r quiet_x quiet_y < <(on_screen 1390 1040)
xdotool mousemove --sync "$quiet_x" "$quiet_y"
sleep 2

# One process reads the counters, both processes' CPU time and the clock together, so the
# figures cover the same stretch however slowly tools start on a busy machine.
measure() {
    python3 - "$work/counters" "$kelmo_pid" "$xvfb_pid" "$seconds" "$1" <<'EOF'
import os, struct, sys, time
counters, game, server, seconds, name = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
ticks = os.sysconf("SC_CLK_TCK")
def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks
def sample():
    with open(counters, "rb") as f:
        frames, presents = struct.unpack("<QQ", f.read(16))
    return frames, presents, cpu(game), cpu(server), time.monotonic()
f0, p0, g0, s0, t0 = sample()
time.sleep(seconds)
f1, p1, g1, s1, t1 = sample()
frames, presents, wall = max(f1 - f0, 1), p1 - p0, t1 - t0
game_cpu, server_cpu = g1 - g0, s1 - s0
print(f"{name:<10} {frames / wall:6.2f} fps  {presents / wall:6.2f} presents/s  "
      f"kelmo {1000 * game_cpu / frames:6.3f} ms + X {1000 * server_cpu / frames:6.3f} ms"
      f" = {1000 * (game_cpu + server_cpu) / frames:6.3f} ms CPU per frame  "
      f"{100 * (game_cpu + server_cpu) / wall:5.1f} % of one core  ({frames} frames in {wall:.2f} s)")
EOF
}

echo "screen ${width} x ${height}"
measure_stretches

xdotool keydown 0
wait "$kelmo_pid" || true
kelmo_pid=""
xdotool keyup 0 || true
