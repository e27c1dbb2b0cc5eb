#!/usr/bin/env python3
"""End-to-end runs of the real kelmo on a private Xvfb server, driven with xdotool.

usage: kelmo_e2e.py --kelmo PATH --skins DIR [--kelmo-replay PATH] CASE
"""

import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from xsession import (BOX_TITLE, FAILURE_TEXT, WINDOW_TITLE, Failure, check, click, game,
                      hold_key, session, signal_name, wait_for)

# Picture positions of the main menu's start button and of the farmer's first place.
START_BUTTON = (225, 200)
FARMER_START = (700, 525)
# Far from every button, so the game's own pointer changes nothing it lies over.
QUIET_CORNER = (1390, 1040)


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
    click(display, START_BUTTON[0] + 10, START_BUTTON[1] + 10)
    display.xdotool("mousemove", "--sync", *QUIET_CORNER)
    settle()


def changed_share(before, after):
    differing = sum(1 for at in range(0, len(before.raw), 3 * 97)
                    if before.raw[at:at + 3] != after.raw[at:at + 3])
    return differing / len(range(0, len(before.raw), 3 * 97))


def case_greeting_and_play(args):
    with session() as display, game(display, args.kelmo, args.skins) as running:
        box = wait_for(lambda: display.shown(BOX_TITLE), 15, "the welcome box")[0]
        # The game waits for the player: while the box is open nothing else is on the screen.
        time.sleep(1.0)
        others = [w for w in display.windows() if w[2] and w[0] != box[0]]
        check(not others, f"windows shown beside the welcome box: {others}")
        display.close_box(box[0])
        wait_for(lambda: display.shown(WINDOW_TITLE), 10, "the game window")
        check(not display.shown(BOX_TITLE), "the welcome box is still shown")

        display.xdotool("mousemove", "--sync", *QUIET_CORNER)
        menu = wait_for_menu(display)

        start_farm(display)
        farm = display.screenshot()
        check(changed_share(menu, farm) > 0.25, "the start click did not bring up the farm")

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
        check(code == -signal.SIGTERM, f"SIGTERM ended kelmo with {signal_name(code)}")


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
        check(back.share_not_black(400, 500, 900, 500) > 0.5,
              "the main menu's pictures are gone after the focus came back")
        display.xdotool("mousemove", "--sync", *QUIET_CORNER)
        settle()
        menu = display.screenshot()
        start_farm(display)
        check(changed_share(menu, display.screenshot()) > 0.25,
              "the start click did nothing after the focus came back")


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

    # No display at all: the box cannot be shown, so the words go to standard error.
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    with game(None, args.kelmo, args.skins, env=environment) as running:
        code = running.wait_exit(10)
        check(code == 1, f"kelmo without a display ended with {signal_name(code)}")
        expected = f"{BOX_TITLE}: {FAILURE_TEXT}\n"
        check(expected in running.stderr(),
              f"standard error lacks the failure text: {running.stderr()!r}")


def case_letterbox_under_window_manager(args):
    with session(1920, 1200) as display:
        display.start_helper(["openbox", "--sm-disable"])
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in display.run("xprop", "-root"), 10,
                 "openbox")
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


def play_session(display, window):
    """Start, a purchase, walk, plow, sow, water, harvest, away and back, a sale, the menu."""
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
    settle()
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
            held = {key for line in body if line.startswith("frames ")
                    for key in line.split()[2:]}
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


CASES = {name[len("case_"):]: function for name, function in globals().items()
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelmo", required=True)
    parser.add_argument("--skins", required=True)
    parser.add_argument("--kelmo-replay")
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
