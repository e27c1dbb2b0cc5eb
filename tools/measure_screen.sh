# What the CPU measurements share (sourced by tools/measure_kelmo_cpu.sh and
# tools/measure_kelmo_windows_cpu.sh): a private Xvfb screen and the places of picture points on
# it, and the stretches they measure. Expects $work, $width and $height; sets $xvfb_pid and
# exports DISPLAY.

start_screen() {
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" \
        >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(tr -d '\n' <"$work/display")"
}

# A picture point's place on the screen: the picture is as large as fits, centred, its aspect
# kept (the middle of the screen pixels that show the picture pixel).
on_screen() {
    python3 - "$width" "$height" "$1" "$2" <<'EOF'
import sys
w, h, x, y = map(int, sys.argv[1:])
if w * 1050 <= h * 1400:
    box_w, box_h = w, 1050 * w // 1400
else:
    box_w, box_h = 1400 * h // 1050, h
left, top = (w - box_w) // 2, (h - box_h) // 2
print(left + (2 * x + 1) * box_w // 2800, top + (2 * y + 1) * box_h // 2100)
EOF
}

# The three stretches both measure, each with the caller's `measure NAME`: the main menu with the
# pointer still at ($quiet_x, $quiet_y), the farm with nobody moving, and the farmer walking.
# $1, when given, is the window to give the keyboard focus before each key (no window manager
# does it for Wine). Sets $walker_pid while the farmer walks.
measure_stretches() {
    local focus=()
    [ -n "${1:-}" ] && focus=(windowfocus "$1")
    measure "main menu"
    # The start button sits at (225, 200) of the picture.
    read -r start_x start_y < <(on_screen 240 215)
    xdotool mousemove --sync "$start_x" "$start_y" mousedown 1
    sleep 0.2
    xdotool mouseup 1 mousemove --sync "$quiet_x" "$quiet_y"
    sleep 1
    measure "farm"

    # The farmer walks right and back, a second each way, past the house.
    (while true; do
        xdotool "${focus[@]}" keydown Right; sleep 1; xdotool keyup Right
        xdotool "${focus[@]}" keydown Left; sleep 1; xdotool keyup Left
    done) &
    walker_pid=$!
    sleep 0.5
    measure "walking"
    kill "$walker_pid" 2>/dev/null || true
    wait "$walker_pid" 2>/dev/null || true
    walker_pid=""
    xdotool keyup Right keyup Left || true
}
