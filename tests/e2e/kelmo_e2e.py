#!/usr/bin/env python3
"""End-to-end runs of the real kelmo on a private Xvfb server, driven with xdotool.

usage: kelmo_e2e.py --kelmo PATH [--skins DIR] --pictures DIR [--count-frames LIBRARY]
                   [--virtual-pad LIBRARY] [--kelmo-replay PATH] CASE

Without --skins the game runs from / and must find its pictures itself, as an installed one does.
Where the window shows the game's picture unscaled, the screen must show the golden pictures of
the replay tests (--pictures: tests/replays) pixel for pixel, with the pointer where they have it.
The recording cases check their recordings with kelmo-replay (--kelmo-replay). The gamepad case
plugs SDL's virtual game controller into the game (--virtual-pad: tests/e2e/virtual_pad.cpp).
"""

import argparse
import os
import pathlib
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from xsession import (BOX_TITLE, FAILURE_TEXT, WINDOW_TITLE, Failure, Letterbox, Picture, check,
                      VirtualPad, click, game, hold_key, session, signal_name, wait_for)

# Picture positions of the main menu's start button and of the farmer's first place.
START_BUTTON = (225, 200)
FARMER_START = (700, 525)
# Far from every button, so the game's own pointer changes nothing it lies over.
QUIET_CORNER = (1390, 1040)
# The golden pictures with the pointer where each has it: the main menu with the key-help
# button lit, and the farm just after a start click there.
MENU_PICTURE = ("menus/main_menu.png", (224, 269))
FARM_PICTURE = ("menus/farm_at_start.png", (300, 215))
# The clock shows the real time of day, which no golden picture can: x, y, width, height.
CLOCK = (610, 20, 200, 28)
# The in-game menu's button back to the main menu.
BACK_TO_MAIN_BUTTON = (625, 525)


def greet_and_enter(display, running):
    """Closes the welcome box and waits for the game window; returns the window's id."""
    box = wait_for(lambda: display.shown(BOX_TITLE), 15, "the welcome box")[0]
    display.close_box(box[0])
    window = wait_for(lambda: display.shown(WINDOW_TITLE), 10, "the game window")[0]
    check(running.running(), "kelmo ended after the welcome box")
    return window[0]


def wait_for_menu(display, where=(0, 0, None, None)):
    """The first screenshot with the main menu on it; the pictures load after the window shows."""
    shot = None

    def lit():
        nonlocal shot
        shot = display.screenshot()
        return shot.share_not_black(*where) > 0.5

    try:
        wait_for(lit, 10, "the main menu")
    except Failure:
        raise Failure(f"main menu mostly black ({shot.share_not_black(*where):.0%} lit)") from None
    settle()
    return display.screenshot()


def settle():
    # A few frames at 60 per second, so the screen shows what the game made of the input.
    time.sleep(0.3)


def start_farm(display):
    click(display, *FARM_PICTURE[1])
    settle()


def expect_golden(args, shot, golden, left_out=None):
    """The screenshot shows the golden picture pixel for pixel, but for the rectangle left out."""
    name, _ = golden
    raw = subprocess.run(["convert", os.path.join(args.pictures, name), "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=20).stdout
    expected = Picture(raw, shot.width, shot.height)
    check(len(raw) == len(shot.raw), f"{name} is not {shot.width} x {shot.height}")
    x0, y0, width, height = left_out or (0, 0, 0, 0)
    for y in range(shot.height):
        columns = [(0, shot.width)]
        if y0 <= y < y0 + height:
            columns = [(0, x0), (x0 + width, shot.width)]
        for start, end in columns:
            if shot.region(start, y, end - start, 1) != expected.region(start, y, end - start, 1):
                x = next(x for x in range(start, end) if shot.pixel(x, y) != expected.pixel(x, y))
                raise Failure(f"the screen differs from {name} first at ({x}, {y}): "
                              f"{shot.pixel(x, y)} where the picture has {expected.pixel(x, y)}")


def changed_share(before, after, where=None):
    """The share of sampled pixels that differ, on the whole screen or in (x, y, width, height)."""
    x, y, width, height = where or (0, 0, before.width, before.height)
    old, new = before.region(x, y, width, height), after.region(x, y, width, height)
    samples = range(0, len(old), 3 * 97)
    return sum(1 for at in samples if old[at:at + 3] != new[at:at + 3]) / len(samples)


def picture_size(args, name):
    data = pathlib.Path(args.skins, name + ".bmp").read_bytes()
    width, height = struct.unpack("<ii", data[18:26])
    return width, abs(height)


def children_of(pid):
    found = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    return [int(child) for child in found.split()]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def full_screen(display, window):
    return "_NET_WM_STATE_FULLSCREEN" in display.run("xprop", "-id", str(window), "_NET_WM_STATE")


class Placed:
    """The game window where it is now: its inside on the screen and the picture in it."""

    def __init__(self, display, window):
        self.x, self.y, self.width, self.height = display.geometry(window)
        self.box = Letterbox(self.width, self.height)

    def screen_point(self, picture_x, picture_y):
        """The first screen pixel that shows this picture pixel, or the next one where a picture
        scaled down leaves it out."""
        return (self.x + self.box.window_span(0, picture_x, 1399)[0],
                self.y + self.box.window_span(1, picture_y, 1049)[0])

    def picture_rect(self):
        return self.x + self.box.x, self.y + self.box.y, self.box.width, self.box.height

    def check_whole_on(self, display, what):
        check(self.x >= 0 and self.y >= 0 and self.x + self.width <= display.width
              and self.y + self.height <= display.height,
              f"{what}: the window's inside {self.width}x{self.height}+{self.x}+{self.y} is not "
              f"all on the {display.width}x{display.height} screen")


def wait_for_mode(display, window, windowed, size=None):
    """Waits until the window is full-screen, or a window (of that size); returns where it is."""
    def in_mode():
        x, y, width, height = display.geometry(window)
        if windowed:
            return not full_screen(display, window) and size in (None, (width, height))
        return full_screen(display, window) and (x, y, width, height) == (
            0, 0, display.width, display.height)

    wait_for(in_mode, 10, "a window" if windowed else "full-screen")
    settle()
    return Placed(display, window)


def check_pointer_at_mouse(display, what):
    """The game's pointer is drawn where the desktop's is, though the mouse has not moved since the
    window did: moving it away and back draws it in the very same place."""
    x, y = display.mouse()
    around = (x - 40, y - 40, 80, 80)
    first = display.screenshot()
    display.move_mouse(x + 60, y + 60)
    settle()
    away = display.screenshot()
    display.move_mouse(x, y)
    settle()
    again = display.screenshot()
    check(first.region(*around) != away.region(*around),
          f"{what}: no game pointer to be seen at the mouse")
    check(first.region(*around) == again.region(*around),
          f"{what}: the game's pointer was drawn away from the mouse until the mouse moved")


def switch_away_and_back(display, window):
    other = display.shown("elsewhere")
    if not other:
        display.start_helper(["xmessage", "-name", "elsewhere", "-geometry", "+0+0", "elsewhere"])
        other = wait_for(lambda: display.shown("elsewhere"), 10, "the other window")
    display.xdotool("windowactivate", "--sync", other[0][0])
    settle()
    display.xdotool("windowactivate", "--sync", window)
    settle()


def case_greeting_and_play(args):
    with session() as display, game(display, args.kelmo, args.skins) as running:
        box = wait_for(lambda: display.shown(BOX_TITLE), 15, "the welcome box")[0]
        # The game waits for the player: while the box is open nothing else is on the screen.
        time.sleep(1.0)
        others = [w for w in display.windows() if w[2] and w[0] != box[0]]
        check(not others, f"windows shown beside the welcome box: {others}")
        display.close_box(box[0])
        window = wait_for(lambda: display.shown(WINDOW_TITLE), 10, "the game window")[0][0]
        check(not display.shown(BOX_TITLE), "the welcome box is still shown")
        icon = display.run("xprop", "-id", str(window), "_NET_WM_ICON")
        check("Icon (64 x 64)" in icon, "the window has no 64 x 64 icon")

        display.xdotool("mousemove", "--sync", *MENU_PICTURE[1])
        wait_for_menu(display)
        expect_golden(args, display.steady_screenshot(), MENU_PICTURE)

        start_farm(display)
        farm = display.screenshot()
        expect_golden(args, farm, FARM_PICTURE, CLOCK)

        x, y = FARMER_START
        hold_key(display, "Right", 0.5)
        settle()
        moved = display.screenshot()
        check(farm.region(x, y, 40, 40) != moved.region(x, y, 40, 40),
              "the farmer's first place looks the same after moving right")
        # Half a second at 5 pixels a frame takes the farmer well over 100 pixels right.
        band = [column for column in range(x, min(x + 400, display.width))
                if farm.region(column, y, 1, 40) != moved.region(column, y, 1, 40)]
        check(band and max(band) > x + 100,
              f"nothing changed where the farmer went (changed columns {band[:1]}..{band[-1:]})")

        display.xdotool("keydown", "0")
        pressed = time.monotonic()
        code = running.wait_exit(3)
        took = time.monotonic() - pressed
        display.xdotool("keyup", "0")
        check(code == 0, f"key 0 ended kelmo with {signal_name(code)}")
        check(took < 1.0, f"key 0 took {took:.2f} s to end kelmo")


def case_close_request_and_sigterm(args):
    with session() as display, game(display, args.kelmo, args.skins) as running:
        window = greet_and_enter(display, running)
        display.xdotool("mousemove", "--sync", 300, 700)
        wait_for_menu(display)
        for _ in range(3):
            display.request_close(window)
        settle()
        check(running.running(), "kelmo ended on a close request")
        check(display.shown(WINDOW_TITLE), "the game window went away on a close request")
        # Still drawing frames: the pointer follows the mouse.
        before = display.screenshot()
        display.xdotool("mousemove", "--sync", 900, 700)
        settle()
        after = display.screenshot()
        check(before.region(900, 700, 8, 8) != after.region(900, 700, 8, 8),
              "the game's pointer no longer follows the mouse after a close request")

        running.process.send_signal(signal.SIGTERM)
        code = running.wait_exit(3)
        check(code == 0, f"SIGTERM ended kelmo with {signal_name(code)}")


def case_focus_loss_and_return(args):
    with session() as display, game(display, args.kelmo, args.skins) as running:
        window = greet_and_enter(display, running)
        display.xdotool("windowfocus", "--sync", window)
        display.xdotool("mousemove", "--sync", 300, 700)
        wait_for_menu(display)

        display.start_helper(["xmessage", "-name", "elsewhere", "-geometry", "+0+0", "elsewhere"])
        other = wait_for(lambda: display.shown("elsewhere"), 10, "the other window")[0]
        display.xdotool("windowfocus", "--sync", other[0])
        settle()
        # In the background the game shows nothing new: its pointer stays where it was.
        away = display.screenshot()
        display.xdotool("mousemove", "--sync", 900, 700)
        settle()
        still = display.screenshot()
        check(away.region(900, 700, 8, 8) == still.region(900, 700, 8, 8),
              "the game went on presenting frames without the focus")
        check(running.running(), "kelmo ended when it lost the focus")

        display.xdotool("windowfocus", "--sync", window)
        settle()
        back = display.screenshot()
        check(still.region(900, 700, 8, 8) != back.region(900, 700, 8, 8),
              "the game's pointer did not come back with the focus")
        # Every picture is back, and the start click works. The other window lies over the
        # game's top-left corner: out of the way with it, keeping the focus where it is.
        display.xdotool("windowunmap", "--sync", other[0])
        display.xdotool("mousemove", "--sync", *MENU_PICTURE[1])
        settle()
        expect_golden(args, display.screenshot(), MENU_PICTURE)
        start_farm(display)
        expect_golden(args, display.screenshot(), FARM_PICTURE, CLOCK)


def case_damage_presents_match_whole_ones(args):
    """Frames sent as their changed rectangles only leave the screen as one whole present would,
    through the scaler of the window surface and through the renderer alike."""
    runs = ((1920, 1080, None),
            (1920, 1080, {"SDL_FRAMEBUFFER_ACCELERATION": "1", "SDL_RENDER_DRIVER": "software"}))
    for width, height, extra_env in runs:
        what = f"{width} x {height}" + (" with the renderer" if extra_env else "")
        box_width = 1400 * height // 1050
        box_x = (width - box_width) // 2

        def on_window(x, y):
            return box_x + x * height // 1050, y * height // 1050

        with session(width, height) as display, \
                game(display, args.kelmo, args.skins, extra_env) as running:
            window = greet_and_enter(display, running)
            display.xdotool("windowfocus", "--sync", window)
            corner = on_window(*QUIET_CORNER)
            display.xdotool("mousemove", "--sync", *corner)
            menu = wait_for_menu(display, (box_x, 0, box_width, height))
            click(display, *on_window(START_BUTTON[0] + 10, START_BUTTON[1] + 10))
            settle()
            farm = display.screenshot()
            # Below the top bar, whose clock moves on.
            top = on_window(0, 60)[1]
            below_bar = (box_x, top, box_width, height - top)
            # The game runs on: the start click reached it, and the farm took the menu's place.
            check(changed_share(menu, farm, below_bar) > 0.5,
                  f"{what}: the start click left the main menu on the screen")
            # The pointer wanders over the field and the farmer walks: frames of small changes.
            for x in range(300, 1100, 37):
                display.xdotool("mousemove", "--sync", *on_window(x, 600 + x % 50))
            hold_key(display, "Right", 0.4)
            hold_key(display, "Down", 0.3)
            hold_key(display, "Left", 0.2)
            display.xdotool("mousemove", "--sync", *corner)
            settle()
            sent_in_parts = display.screenshot()
            # He ends to the right of and below his first place, and grass shows there.
            first_place = (*on_window(*FARMER_START), 40 * height // 1050, 40 * height // 1050)
            check(farm.region(*first_place) != sent_in_parts.region(*first_place),
                  f"{what}: the farmer did not walk off his first place")

            # Away and back: the game takes its window back and shows the whole page. The other
            # window stands on the black bar beside the picture.
            display.start_helper(["xmessage", "-name", "elsewhere", "-geometry",
                                  f"+{box_x + box_width + 4}+{height - 120}", "x"])
            other = wait_for(lambda: display.shown("elsewhere"), 10, "the other window")[0]
            display.xdotool("windowfocus", "--sync", other[0])
            settle()
            display.xdotool("windowfocus", "--sync", window)
            display.xdotool("mousemove", "--sync", *corner)
            settle()
            sent_whole = display.screenshot()
            check(running.running(), f"{what}: kelmo ended")
            check(sent_in_parts.share_not_black(*below_bar) > 0.5,
                  f"{what}: the farm is not on the screen")
            check(sent_in_parts.region(*below_bar) == sent_whole.region(*below_bar),
                  f"{what}: the changed rectangles left another picture than a whole present")


def case_startup_failures(args):
    # No audio output: ALSA with an empty configuration has no "default" device.
    empty_config = tempfile.NamedTemporaryFile(prefix="kelmo-alsa-", suffix=".conf")
    no_audio = {"SDL_AUDIODRIVER": "alsa", "ALSA_CONFIG_PATH": empty_config.name}
    with session() as display, game(display, args.kelmo, args.skins, no_audio) as running:
        box = wait_for(lambda: display.shown(BOX_TITLE), 15, "the failure box")[0]
        time.sleep(0.5)
        check(not display.shown(WINDOW_TITLE), "the game window appeared beside the failure box")
        display.close_box(box[0])
        code = running.wait_exit(5)
        check(code == 1, f"kelmo without audio ended with {signal_name(code)}")
        check(not display.shown(WINDOW_TITLE), "the game window appeared after the failure box")
        check_reasons(running.stderr(), ["no audio output device"])

    # No display at all: the box cannot be shown, so the words go to standard error.
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    with game(None, args.kelmo, args.skins, env=environment) as running:
        code = running.wait_exit(10)
        check(code == 1, f"kelmo without a display ended with {signal_name(code)}")
        expected = f"{BOX_TITLE}: {FAILURE_TEXT}\n"
        check(expected in running.stderr(),
              f"standard error lacks the failure text: {running.stderr()!r}")
        check_reasons(running.stderr(), ["no display", "no keyboard", "no mouse",
                                         "no movie playback"])


def check_reasons(stderr, missing):
    """One line on standard error for each facility that failed, with SDL's reason after it."""
    said = [line[len("kelmo: cannot start: "):] for line in stderr.splitlines()
            if line.startswith("kelmo: cannot start: ")]
    check(len(said) == len(missing) and all(
        line.startswith(what + " (") and line.endswith(")") for line, what in zip(said, missing)),
        f"the reasons given are {said}, not one each for {missing}")


def case_letterbox_under_window_manager(args):
    with session(1920, 1200) as display:
        display.start_window_manager()
        with game(display, args.kelmo, args.skins) as running:
            greet_and_enter(display, running)
            wait_for(lambda: any(w[3:] == (1920, 1200) for w in display.shown(WINDOW_TITLE)), 10,
                     "the game window to cover the screen")
            # 1050 rows on 1200: scale 8/7, the picture 1600 wide from x = 160.
            display.xdotool("mousemove", "--sync", 1919, 1199)
            menu = wait_for_menu(display, (160, 0, 1600, 1200))
            check(menu.share_not_black(0, 0, 160, 1200) == 0, "the left bar is not black")
            check(menu.share_not_black(1760, 0, 160, 1200) == 0, "the right bar is not black")

            display.xdotool("key", "alt+F4")
            settle()
            check(running.running(), "Alt+F4 ended kelmo")

            x = 160 + (START_BUTTON[0] + 10) * 8 // 7 + 1
            y = (START_BUTTON[1] + 10) * 8 // 7 + 1
            click(display, x, y)
            display.xdotool("mousemove", "--sync", 1919, 1199)
            settle()
            check(changed_share(menu, display.screenshot()) > 0.25,
                  "a click on the start button's screen position did not start the farm")


def case_signals_end_the_game_cleanly(args):
    # SIGTERM as a desktop's log-out sends it, SIGINT as Ctrl+C in a terminal: in every state the
    # game goes out through its shutdown, and nothing of it stays behind.
    empty_config = tempfile.NamedTemporaryFile(prefix="kelmo-alsa-", suffix=".conf")
    no_audio = {"SDL_AUDIODRIVER": "alsa", "ALSA_CONFIG_PATH": empty_config.name}
    stages = [
        ("welcome box", signal.SIGTERM, None, 0),
        ("welcome box", signal.SIGINT, None, 0),
        # A start that failed ends with 1 whichever way its box goes.
        ("failure box", signal.SIGTERM, no_audio, 1),
        ("main menu", signal.SIGTERM, None, 0),
        ("farm", signal.SIGTERM, None, 0),
        ("farm", signal.SIGINT, None, 0),
    ]
    with session() as display:
        display.start_window_manager()
        for stage, number, extra_env, expected in stages:
            what = f"{signal.Signals(number).name} on the {stage}"
            with game(display, args.kelmo, args.skins, extra_env) as running:
                box = wait_for(lambda: display.shown(BOX_TITLE), 15, "the box")[0]
                # Whatever shows the box (SDL forks a process for it) must go with the game.
                ours = children_of(running.process.pid)
                if stage in ("main menu", "farm"):
                    display.close_box(box[0])
                    wait_for(lambda: display.shown(WINDOW_TITLE), 10, "the game window")
                    display.move_mouse(*QUIET_CORNER)
                    wait_for_menu(display)
                    ours += children_of(running.process.pid)
                if stage == "farm":
                    start_farm(display)
                running.process.send_signal(number)
                code = running.wait_exit(5)
                check(code == expected, f"{what}: kelmo ended with {signal_name(code)}")
                left = [pid for pid in ours if alive(pid)]
                check(not left, f"{what}: processes of kelmo still running: {left}")
                windows = [w for w in display.windows() if w[1] in (BOX_TITLE, WINDOW_TITLE)]
                check(not windows, f"{what}: windows of kelmo still there: {windows}")
                check(FAILURE_TEXT not in running.stderr() and "Herzlich" not in running.stderr(),
                      f"{what}: the box's text went to standard error: {running.stderr()!r}")


def case_window_modes_under_window_manager(args):
    with session(1920, 1080) as display:
        display.start_window_manager()
        # Every pointer check below is made without a motion since the window changed: the mouse
        # is put in the middle before each change (SDL may move it as it enters full-screen).
        display.move_mouse(960, 540)
        with game(display, args.kelmo, args.skins) as running:
            window = greet_and_enter(display, running)
            placed = wait_for_mode(display, window, windowed=False)
            wait_for_menu(display, placed.picture_rect())
            check_pointer_at_mouse(display, "at the start")

            def press(key):
                display.move_mouse(960, 540)
                settle()
                display.xdotool("key", key)

            # The first window: the largest that fits 80 % of 1920 x 1080 at 4:3.
            for key in ("F11", "alt+Return"):
                press(key)
                placed = wait_for_mode(display, window, windowed=True, size=(1152, 864))
                placed.check_whole_on(display, f"{key} to a window")
                check_pointer_at_mouse(display, f"{key} to a window")
                switch_away_and_back(display, window)
                wait_for_mode(display, window, windowed=True, size=(1152, 864))
                press(key)
                wait_for_mode(display, window, windowed=False)
                check_pointer_at_mouse(display, f"{key} back to full-screen")
                switch_away_and_back(display, window)
                wait_for_mode(display, window, windowed=False)

            press("F11")
            wait_for_mode(display, window, windowed=True)
            display.xdotool("windowsize", "--sync", window, 1000, 700)
            placed = wait_for_mode(display, window, windowed=True, size=(1000, 700))
            placed.check_whole_on(display, "resized to 1000 x 700")
            check_pointer_at_mouse(display, "resized to 1000 x 700")
            shot = display.screenshot()
            # 700 rows for 1050: the picture 933 wide with bars of 33 and 34 columns.
            check((placed.box.x, placed.box.width) == (33, 933), "the picture is not letterboxed")
            check(shot.share_not_black(placed.x, placed.y, placed.box.x, placed.height) == 0,
                  "the left bar is not black")
            check(shot.share_not_black(*placed.picture_rect()) > 0.9,
                  "the picture does not fill its place in the window")
            check_start_button_corners(args, display, placed)


def check_start_button_corners(args, display, placed):
    """Clicks on the window pixels at the very corners of the start button's hit area start the
    farm; those one pixel outside do nothing."""
    # The pointer's rectangle must overlap the button's, strictly.
    pointer_w, pointer_h = picture_size(args, "pointer")
    button_w, button_h = picture_size(args, "button_start")
    left, right = placed.box.window_span(0, START_BUTTON[0] - pointer_w + 1,
                                         START_BUTTON[0] + button_w - 1)
    top, bottom = placed.box.window_span(1, START_BUTTON[1] - pointer_h + 1,
                                         START_BUTTON[1] + button_h - 1)
    quiet = placed.screen_point(*QUIET_CORNER)
    display.move_mouse(*quiet)
    settle()
    menu = display.screenshot()
    area = placed.picture_rect()

    def click_at(x, y):
        click(display, placed.x + x, placed.y + y)
        display.move_mouse(*quiet)
        settle()
        return changed_share(menu, display.screenshot(), area)

    for x, y, out_x, out_y in ((left, top, -1, -1), (right, top, 1, -1), (left, bottom, -1, 1),
                               (right, bottom, 1, 1)):
        for outside in ((x + out_x, y), (x, y + out_y)):
            check(click_at(*outside) < 0.05,
                  f"a click at window pixel {outside}, outside the start button, started the farm")
        check(click_at(x, y) > 0.25,
              f"a click at window pixel {(x, y)}, a corner of the start button, did not start "
              "the farm")
        # Back to the main menu for the next corner: Esc, then the menu's back button.
        hold_key(display, "Escape", 0.2)
        click(display, *placed.screen_point(BACK_TO_MAIN_BUTTON[0] + 10,
                                            BACK_TO_MAIN_BUTTON[1] + 10))
        display.move_mouse(*quiet)
        settle()
        check(changed_share(menu, display.screenshot(), area) < 0.05,
              "the in-game menu's back button did not lead back to the main menu")


def case_full_screen_dropped_by_window_manager(args):
    with session(1920, 1080) as display:
        display.start_window_manager()
        with game(display, args.kelmo, args.skins) as running:
            window = greet_and_enter(display, running)
            placed = wait_for_mode(display, window, windowed=False)
            display.move_mouse(*placed.screen_point(*QUIET_CORNER))
            wait_for_menu(display, placed.picture_rect())
            click(display, *placed.screen_point(START_BUTTON[0] + 10, START_BUTTON[1] + 10))
            display.move_mouse(960, 540)
            settle()
            bar_before = bottom_bar_colour(display.screenshot(), placed)

            display.run("wmctrl", "-i", "-r", str(window), "-b", "remove,fullscreen")
            placed = wait_for_mode(display, window, windowed=True)
            placed.check_whole_on(display, "full-screen dropped")
            bar_after = bottom_bar_colour(display.screenshot(), placed)
            check(all(abs(a - b) <= 12 for a, b in zip(bar_before, bar_after)),
                  f"the bottom bar does not show whole: colour {bar_after}, in full-screen "
                  f"{bar_before}")
            check_pointer_at_mouse(display, "full-screen dropped")
            # The player's mode is the window now; F11 takes full-screen back.
            switch_away_and_back(display, window)
            wait_for_mode(display, window, windowed=True)
            display.xdotool("key", "F11")
            wait_for_mode(display, window, windowed=False)


def bottom_bar_colour(shot, placed):
    """The mean colour of the farm's bottom bar (picture rows 950 to 1049) as the screen shows it,
    leaving out the rows nearest its edges, which scaling blends."""
    left, right = placed.box.window_span(0, 0, 1399)
    top, bottom = placed.box.window_span(1, 955, 1044)
    check(placed.y + bottom < shot.height, "the bottom bar lies below the screen's edge")
    data = shot.region(placed.x + left, placed.y + top, right - left + 1, bottom - top + 1)
    pixels = len(data) // 3
    return tuple(sum(data[channel::3]) / pixels for channel in range(3))


def case_frames_per_second_at_any_refresh_rate(args):
    # Xorg's dummy driver at each rate (Xvfb's RandR cannot make modes): 60 frames a second on
    # every one, counted in passes of SDL's event pump.
    measured = {}
    with session(1400, 1050, dummy_driver=True) as display:
        for hz in (60, 75, 120, 144):
            display.set_refresh_rate(hz)
            with tempfile.NamedTemporaryFile(prefix="kelmo-frames-") as counter:
                counter.write(bytes(8))
                counter.flush()
                counting = {"LD_PRELOAD": args.count_frames,
                            "KELMO_FRAME_COUNTER": counter.name}
                with game(display, args.kelmo, args.skins, counting) as running:
                    greet_and_enter(display, running)
                    display.move_mouse(*QUIET_CORNER)
                    wait_for_menu(display)
                    measured[hz] = frames_per_second(counter.name, 5.0)
                    hold_key(display, "0", 0.2)
                    running.wait_exit(3)
    print("frames per second: " + ", ".join(f"{rate:.2f} at {hz} Hz"
                                            for hz, rate in measured.items()))
    for hz, rate in measured.items():
        check(abs(rate - 60) <= 1, f"{rate:.2f} frames a second at {hz} Hz, not 60")


def frames_per_second(counter, seconds):
    def sample():
        with open(counter, "rb") as shared:
            return struct.unpack("<Q", shared.read(8))[0], time.monotonic()

    frames, start = sample()
    time.sleep(seconds)
    frames_after, end = sample()
    return (frames_after - frames) / (end - start)


def final_state(text):
    """The lines of the last dump and its end lines, as kelmo-replay and kelmo --play print."""
    lines = text.splitlines()
    starts = [i for i, line in enumerate(lines) if line.startswith("frame=")]
    check(starts, f"no final state printed: {text[-300:]!r}")
    return lines[starts[-1]:]


def recorded_final_state(recording):
    lines = recording.splitlines()
    check("# final state of the recorded game" in lines, "the recording has no final state")
    rest = lines[lines.index("# final state of the recorded game") + 1:]
    return [line[2:] if line.startswith("# ") else line[1:] for line in rest]


def keys_held(recording):
    """The keys (and lmb) that some frame of the recording holds."""
    body = [line for line in recording.splitlines() if not line.startswith("#")]
    return {key for line in body if line.startswith("frames ") for key in line.split()[2:]}


def play_session(display, window, back_in_front=settle):
    """Start, a purchase, walk, plow, sow, water, harvest, away and back, a sale, the menu.
    back_in_front waits until the game has the foreground again."""
    start_farm(display)
    click(display, 1185, 200)  # buy seeds
    display.xdotool("mousemove", "--sync", *QUIET_CORNER)
    hold_key(display, "Right", 0.4)
    for key in ("a", "s", "w", "e"):
        hold_key(display, key, 0.15)
        settle()
    display.start_helper(["xmessage", "-name", "elsewhere", "-geometry", "+0+0", "elsewhere"])
    other = wait_for(lambda: display.shown("elsewhere"), 10, "the other window")[0]
    display.xdotool("windowfocus", "--sync", other[0])
    settle()
    display.xdotool("windowfocus", "--sync", window)
    back_in_front()
    hold_key(display, "Left", 0.4)
    display.xdotool("mousemove", "--sync", 1185, 270)  # sell goods, held
    display.xdotool("mousedown", 1)
    time.sleep(0.3)
    display.xdotool("mouseup", 1)
    hold_key(display, "Escape", 0.15)
    click(display, 635, 395)  # the in-game menu's key page
    click(display, 635, 670)  # and back
    display.xdotool("mousemove", "--sync", *QUIET_CORNER)
    settle()


def case_record_and_play(args):
    folder = tempfile.mkdtemp(prefix="kelmo-e2e-record-")
    recording_file = os.path.join(folder, "session.replay")
    try:
        with session() as display:
            with game(display, args.kelmo, args.skins, args=("--record", recording_file),
                      folder=folder) as running:
                window = greet_and_enter(display, running)
                display.xdotool("windowfocus", "--sync", window)
                display.xdotool("mousemove", "--sync", *QUIET_CORNER)
                wait_for_menu(display)
                started = time.monotonic()
                play_session(display, window)
                display.xdotool("keydown", "0")
                code = running.wait_exit(3)
                display.xdotool("keyup", "0")
                took = time.monotonic() - started
                check(code == 0, f"kelmo --record ended with {signal_name(code)}")
                check(running.stderr() == "", f"kelmo --record said {running.stderr()!r}")

            recording = pathlib.Path(recording_file).read_text()
            recorded = recorded_final_state(recording)
            for line in ("game_running=1", "end=program", "exit_code=0"):
                check(line in recorded, f"the recorded final state lacks {line}: {recorded}")
            body = [line for line in recording.splitlines() if not line.startswith("#")]
            for start in ("pointer ", "clock ", "random ", "focus out", "focus in"):
                check(any(line.startswith(start) for line in body),
                      f"the recording has no {start!r} line")
            held = keys_held(recording)
            for key in ("right", "left", "a", "s", "w", "e", "esc", "lmb", "0"):
                check(key in held, f"the recording never holds {key}: {sorted(held)}")

            checked = subprocess.run([args.kelmo_replay, "--check", recording_file], cwd=folder,
                                     capture_output=True, text=True, timeout=60)
            check(checked.returncode == 0,
                  f"kelmo-replay --check exited {checked.returncode}: {checked.stderr}")

            # Played back in the window, with live input that must change nothing.
            with game(display, args.kelmo, args.skins, args=("--play", recording_file),
                      folder=folder) as playing:
                greet_and_enter(display, playing)
                hold_key(display, "Left", 0.3)
                click(display, START_BUTTON[0] + 10, START_BUTTON[1] + 10)
                hold_key(display, "Escape", 0.15)
                code = playing.wait_exit(took + 15)
                check(code == 0, f"kelmo --play ended with {signal_name(code)}")
                check(playing.stderr() == "", f"kelmo --play said {playing.stderr()!r}")
                played = final_state(playing.stdout())
                check(played == recorded, "kelmo --play ended in another state: "
                      f"{sorted(set(played) ^ set(recorded))}")

            # The key 0 ends a playback at once.
            with game(display, args.kelmo, args.skins, args=("--play", recording_file),
                      folder=folder) as playing:
                greet_and_enter(display, playing)
                time.sleep(1.0)
                display.xdotool("keydown", "0")
                pressed = time.monotonic()
                code = playing.wait_exit(3)
                display.xdotool("keyup", "0")
                check(code == 0, f"the key 0 ended kelmo --play with {signal_name(code)}")
                check(time.monotonic() - pressed < 1.0, "the key 0 took too long to end it")
                check(final_state(playing.stdout())[-2:] == ["end=script", "exit_code=0"],
                      f"a stopped playback printed {playing.stdout()[-80:]!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_record_where_it_cannot(args):
    for target, reason in (("/nonexistent-kelmo/session.replay", "cannot record: "),
                           ("/dev/full", "recording stopped: No space left on device")):
        with session() as display, game(display, args.kelmo, args.skins,
                                        args=("--record", target)) as running:
            greet_and_enter(display, running)
            display.xdotool("mousemove", "--sync", *QUIET_CORNER)
            menu = wait_for_menu(display)
            start_farm(display)
            check(changed_share(menu, display.screenshot()) > 0.25,
                  f"the start click did nothing while recording to {target}")
            display.xdotool("keydown", "0")
            code = running.wait_exit(3)
            display.xdotool("keyup", "0")
            check(code == 0, f"kelmo --record {target} ended with {signal_name(code)}")
            said = running.stderr().splitlines()
            check(len(said) == 1 and said[0].startswith(f"{target}: ") and reason in said[0],
                  f"kelmo --record {target} said {said}")


def recorded_game(args, folder, play):
    """Runs play(display, window) on a game recording into folder; returns the final state and the
    keys (and lmb) that some frame of the recording holds."""
    recording_file = os.path.join(folder, "session.replay")
    with session() as display, game(display, args.kelmo, args.skins,
                                    getattr(play, "extra_env", None),
                                    args=("--record", recording_file), folder=folder) as running:
        window = greet_and_enter(display, running)
        display.xdotool("windowfocus", "--sync", window)
        wait_for_menu(display)
        play(display, window)
        display.xdotool("keydown", "0")
        code = running.wait_exit(3)
        display.xdotool("keyup", "0")
        check(code == 0, f"kelmo ended with {signal_name(code)}")
        check(running.stderr() == "", f"kelmo said {running.stderr()!r}")
    recording = pathlib.Path(recording_file).read_text()
    return recorded_final_state(recording), keys_held(recording)


def expect_state(state, expected, what):
    for line in expected:
        check(line in state, f"{what}: the final state lacks {line}: {state}")


def case_quick_click_and_key_tap(args):
    """A click whose press and release arrive together starts the game, and a key tapped as
    quickly lays out a plot: each is seen held in one frame."""
    def play(display, window):
        display.move_mouse(START_BUTTON[0] + 10, START_BUTTON[1] + 10)
        settle()
        display.xdotool("click", 1)
        settle()
        display.move_mouse(*QUIET_CORNER)
        display.xdotool("key", "a")
        settle()

    folder = tempfile.mkdtemp(prefix="kelmo-e2e-tap-")
    try:
        state, held = recorded_game(args, folder, play)
        expect_state(state, ("game_running=1", "plot1.plowed=1"), "a quick click and tap")
        check({"lmb", "a"} <= held, f"the recording never holds lmb and a: {sorted(held)}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def play_by_gamepad(display, pad):
    """A short game played by a gamepad alone, plugged in while the game runs: the right stick
    takes the pointer (and the system's with it) to the start button and the shop, the trigger
    clicks, the left stick walks, the face buttons lay out, sow, water and harvest, Start opens
    the menu. The recording's final state and held keys go to check_played_by_gamepad."""
    pad.send("plug")
    menu = display.screenshot()
    pad.steer_pointer(display, (START_BUTTON[0] + 10, START_BUTTON[1] + 10))
    pad.pull_trigger()
    settle()
    check(changed_share(menu, display.screenshot()) > 0.25, "the trigger did not start the game")
    # A few steps left by the D-pad to the house, where the shop shows: buy seeds.
    pad.hold(VirtualPad.DPAD_LEFT, 0.2)
    pad.steer_pointer(display, (1185, 200))
    pad.pull_trigger()
    pad.steer_pointer(display, QUIET_CORNER)
    # Away from the house by the left stick.
    pad.axis(VirtualPad.LEFT_X, 0.8)
    time.sleep(0.6)
    pad.axis(VirtualPad.LEFT_X, 0)
    # Unplugged and plugged in again: the new pad plays on.
    pad.send("unplug", "plug")
    settle()
    for button in (VirtualPad.A, VirtualPad.X, VirtualPad.Y, VirtualPad.B):
        pad.hold(button)
        settle()
    pad.hold(VirtualPad.START)
    settle()


def check_played_by_gamepad(state, held):
    expect_state(state, ("game_running=1", "inventory.gold=8", "inventory.seeds=10",
                         "inventory.water=9", "inventory.goods=9",
                         "ingame_menu_state.menu_open=1"), "played by gamepad")
    moved = int(next(line for line in state if line.startswith("player.x="))[9:])
    check(moved > FARMER_START[0], f"the farmer did not walk right: player.x={moved}")
    check({"left", "right", "a", "s", "w", "e", "esc", "lmb"} <= held,
          f"the recording does not hold every control: {sorted(held)}")


def case_play_by_gamepad(args):
    """play_by_gamepad through SDL's virtual game controller."""
    folder = tempfile.mkdtemp(prefix="kelmo-e2e-pad-")
    pad = VirtualPad(args.virtual_pad, folder)

    def play(display, window):
        play_by_gamepad(display, pad)

    play.extra_env = pad.env
    try:
        check_played_by_gamepad(*recorded_game(args, folder, play))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


CASES = {name[len("case_"):]: function for name, function in globals().items()
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelmo", required=True)
    parser.add_argument("--skins")
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--count-frames", help="tools/count_frames.cpp, built")
    parser.add_argument("--kelmo-replay")
    parser.add_argument("--virtual-pad", help="tests/e2e/virtual_pad.cpp, built")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    try:
        CASES[args.case](args)
    except Failure as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
