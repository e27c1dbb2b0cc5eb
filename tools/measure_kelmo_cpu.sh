#!/bin/bash
# Process CPU time per presented frame, and frames per second, of the real kelmo on a private
# Xvfb server at 1400 x 1050: ten seconds of the main menu, then ten seconds of the farm.
#
#   tools/measure_kelmo_cpu.sh [KELMO] [SECONDS]
#
# KELMO defaults to build/kelmo. Needs Xvfb, xdotool, xwininfo, python3 and a C++ compiler: presents are
# counted by tools/count_presents.cpp, preloaded into the game.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
kelmo=$(realpath "${1:-$repo/build/kelmo}")
seconds=${2:-10}
[ -x "$kelmo" ] || { echo "no kelmo at $kelmo" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
kelmo_pid=""
cleanup() {
    [ -n "$kelmo_pid" ] && kill "$kelmo_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"${CXX:-c++}" -std=c++20 -O2 -shared -fPIC -o "$work/count_presents.so" "$repo/tools/count_presents.cpp" -ldl
head -c 8 /dev/zero >"$work/presents"

Xvfb -displayfd 3 -screen 0 1400x1050x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

mkdir "$work/run"
ln -s "$repo/skins" "$work/run/skins"
(cd "$work/run" && SDL_AUDIODRIVER=dummy KELMO_PRESENT_COUNTER="$work/presents" \
    LD_PRELOAD="$work/count_presents.so" exec "$kelmo") &
kelmo_pid=$!

window_named() { xwininfo -name "$1" >/dev/null 2>&1; }
for _ in $(seq 200); do window_named '<--DER Kelmo-->' && break; sleep 0.05; done
box=$(xwininfo -name '<--DER Kelmo-->' | awk '/Window id/ {print $4}')
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 200); do window_named '<--Der Kelmo-->' && break; sleep 0.05; done
xdotool mousemove --sync 1390 1040
sleep 2

# One process reads the counter, the CPU time and the clock together, so the figures cover the
# same stretch however slowly tools start on a busy machine.
measure() {
    python3 - "$work/presents" "$kelmo_pid" "$seconds" "$1" <<'EOF'
import os, struct, sys, time
counter, pid, seconds, name = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
ticks = os.sysconf("SC_CLK_TCK")
def sample():
    with open(counter, "rb") as f:
        frames = struct.unpack("<Q", f.read(8))[0]
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return frames, (int(fields[11]) + int(fields[12])) / ticks, time.monotonic()
f0, c0, t0 = sample()
time.sleep(seconds)
f1, c1, t1 = sample()
frames, cpu, wall = f1 - f0, c1 - c0, t1 - t0
print(f"{name:<10} {frames / wall:6.2f} fps  {1000 * cpu / max(frames, 1):6.3f} ms CPU per frame"
      f"  {100 * cpu / wall:5.1f} % of one core  ({frames} frames in {wall:.2f} s)")
EOF
}

measure "main menu"
# The start button sits at (225, 200) of the picture.
xdotool mousemove --sync 240 215 mousedown 1
sleep 0.2
xdotool mouseup 1 mousemove --sync 1390 1040
sleep 1
measure "farm"

xdotool keydown 0
wait "$kelmo_pid" || true
kelmo_pid=""
xdotool keyup 0 || true
