#!/usr/bin/env python3
"""End-to-end runs of kelmo.exe under Wine on a private Xvfb server, driven with xdotool.

usage: kelmo_windows_e2e.py --kelmo-exe PATH --kelmo-replay-exe PATH --kelmo PATH
                            --kelmo-replay PATH --skins DIR --pictures DIR --wine-prefix DIR
                            [--virtual-xinput LIBRARY] CASE

kelmo.exe runs from a folder of its own with the skins and glyphs beside it, as in the zip. The
Linux build checks what it shows and records: at 1400 x 1050 the screen must show the golden
pictures of the replay tests (made by kelmo-replay), at any other size the very pixels the Linux
kelmo shows at that size (both scale with the same scaler); and a recording made under Wine must
pass the Linux kelmo-replay --check. Wine is set up by tools/wine-env.sh, as in every script that
runs the Windows build: its server is started for each run and stopped at the end; nothing
outside --wine-prefix is touched.
"""

import argparse
import contextlib
import functools
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

from kelmo_e2e import (FARM_PICTURE, MENU_PICTURE, QUIET_CORNER, Placed, check_played_by_gamepad,
                       check_start_button_corners, expect_golden, keys_held, play_by_gamepad,
                       play_session, recorded_final_state, settle, start_farm, wait_for_menu)
from xsession import (BOX_TITLE, FAILURE_TEXT, WINDOW_TITLE, Failure, VirtualPad, check, click,
                      game, session, signal_name, wait_for)

WELCOME_TEXT = "Herzlich Willkommen bei <--DER KELMO--> version 1.1"
WINE = shutil.which("wine") or "wine"
WINE_SETUP = pathlib.Path(__file__).resolve().parents[2] / "tools" / "wine-env.sh"


def wine_setup(env, commands, *arguments, timeout=200):
    """Shell commands over tools/wine-env.sh's functions, run in this environment; what they
    print."""
    return subprocess.run(["bash", "-c", f'source "$0" && {commands}', str(WINE_SETUP), *arguments],
                          env=env, timeout=timeout, check=True, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


@contextlib.contextmanager
def wine(args, display):
    """Wine's server for this run, stopped at the end. One left running (by the unit tests) goes
    first: its desktop may know another screen, or none."""
    env = dict(display.env)
    env.update(wine_env(args))
    wine_setup(env, "wine_start")
    try:
        yield env
    finally:
        wine_setup(env, "wine_stop", timeout=30)


def wine_env(args, home=None):
    env = dict(wine_settings(os.path.abspath(args.wine_prefix)))
    # The message boxes' texts on standard error; Wine's other hints left out.
    env["WINEDEBUG"] = "-all,trace+msgbox"
    if home:
        env["HOME"] = home
    return env


@functools.cache
def wine_settings(prefix):
    """The variables wine_use exports for the prefix."""
    printed = wine_setup({"PATH": os.environ["PATH"]}, 'wine_use "$1" && env -0', prefix)
    pairs = (entry.split("=", 1) for entry in printed.decode().split("\0") if "=" in entry)
    return tuple((name, value) for name, value in pairs if name.startswith("WINE"))


class XInputPad(VirtualPad):
    """A gamepad for kelmo.exe: tests/e2e/virtual_xinput.cpp, put in the game's folder as
    xinput1_4.dll, which Wine is told to load rather than its own (and no other XInput), worked
    by the same lines as the desktop face's pad. Every line sent has been seen by the game when
    send returns: the DLL counts the lines it took, as frames cannot be counted under Wine."""

    DLL_OVERRIDES = "xinput1_4=n;xinput9_1_0=d"

    def __init__(self, library, folder):
        super().__init__(library, folder)
        os.symlink(library, os.path.join(folder, "xinput1_4.dll"))
        self.env = {"KELMO_VIRTUAL_PAD": "Z:" + self.file.replace("/", "\\")}
        self.sent = 0

    def wine_env(self, env):
        """The game's Wine environment `env` with this pad."""
        return {**env, **self.env,
                "WINEDLLOVERRIDES": f"{env['WINEDLLOVERRIDES']};{self.DLL_OVERRIDES}"}

    def seen(self):
        try:
            return int(pathlib.Path(self.file + ".seen").read_text() or 0)
        except FileNotFoundError:
            return 0

    def send(self, *lines):
        super().send(*lines)
        self.sent += len(lines)
        # Looked for often: a test steering the pointer sends a line or two every frame. The game
        # looks for a pad in an empty slot only once a second.
        deadline = time.monotonic() + 10
        while self.seen() < self.sent:
            if time.monotonic() > deadline:
                raise Failure(f"kelmo.exe did not read the pad's {lines} in 10 s")
            time.sleep(0.002)


class Folder:
    """kelmo.exe beside its pictures and glyphs, and a HOME whose ALSA has a silent default device
    (with_audio) or none, as this machine has no sound card; in `path`, or a new temporary
    folder."""

    def __init__(self, args, with_audio=True, path=None):
        self.path = path or tempfile.mkdtemp(prefix="kelmo-wine-")
        skins = pathlib.Path(args.skins).resolve()
        for name, target in (("kelmo.exe", pathlib.Path(args.kelmo_exe).resolve()),
                             ("skins", skins), ("font", skins.parent / "font")):
            os.symlink(target, os.path.join(self.path, name))
        self.home = os.path.join(self.path, "home")
        os.makedirs(self.home)
        if with_audio:
            wine_setup(dict(os.environ), 'wine_silent_home "$1"', self.home, timeout=10)

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


def exe_env(args, folder, pad=None):
    """What kelmo.exe runs with from the Folder: Wine's settings, and the pad's when given."""
    env = wine_env(args, folder.home)
    return pad.wine_env(env) if pad else env


@contextlib.contextmanager
def kelmo_exe(args, display, with_audio=True, options=(), with_pad=False):
    """kelmo.exe running in a Folder; with_pad, with an XInputPad as running.pad."""
    folder = Folder(args, with_audio)
    try:
        pad = XInputPad(args.virtual_xinput, folder.path) if with_pad else None
        with wine(args, display), game(display, WINE, args.skins,
                                      extra_env=exe_env(args, folder, pad),
                                      args=("kelmo.exe", *options), folder=folder.path) as running:
            running.home = folder.home
            running.pad = pad
            yield running
    finally:
        folder.close()


def box_texts(running):
    """The texts of the message boxes shown so far, as Wine's trace gives them."""
    return [line.split('L"', 1)[1].rsplit('"', 1)[0] for line in running.stderr().splitlines()
            if "MSGBOX_OnInit" in line and 'L"' in line]


def greet_and_enter(display, running):
    box = wait_for(lambda: display.shown(BOX_TITLE), 30, "the welcome box")[0]
    wait_for(lambda: box_texts(running), 5, "the welcome box's text")
    check(box_texts(running) == [WELCOME_TEXT], f"the welcome box says {box_texts(running)}")
    display.close_box(box[0])
    window = wait_for(lambda: display.shown(WINDOW_TITLE), 15, "the game window")[0][0]
    check(running.running(), "kelmo.exe ended after the welcome box")
    # No window manager: the keys go where the focus is put.
    display.xdotool("windowfocus", "--sync", window)
    return window


def hold(display, window, key, seconds):
    display.xdotool("windowfocus", "--sync", window, "keydown", key)
    time.sleep(seconds)
    display.xdotool("keyup", key)


def back_in_front(display):
    """Without a window manager Wine gives the game the foreground back at a click into its
    window, not when the X focus comes; the quiet corner has no button."""
    click(display, *QUIET_CORNER)
    settle()


def end_with_key_0(display, window, running):
    display.xdotool("windowfocus", "--sync", window, "keydown", "0")
    code = running.wait_exit(10)
    display.xdotool("keyup", "0")
    check(code == 0, f"the key 0 ended the game with {signal_name(code)}")


def linux_picture(args, width, height, pointer):
    """The screen of the Linux kelmo at this size, on its main menu with the pointer at this
    picture pixel."""
    with session(width, height) as display, game(display, args.kelmo, args.skins) as running:
        box = wait_for(lambda: display.shown(BOX_TITLE), 15, "the Linux welcome box")[0]
        display.close_box(box[0])
        window = wait_for(lambda: display.shown(WINDOW_TITLE), 10, "the Linux game window")[0][0]
        wait_for(lambda: display.geometry(window)[2:] == (width, height), 10,
                 "the Linux game to cover the screen")
        placed = Placed(display, window)
        display.move_mouse(*placed.screen_point(*pointer))
        wait_for_menu(display)
        return display.steady_screenshot()


def check_window_modes(display, window, placed, key):
    """The key (F11, Alt+Enter) makes a window smaller than the screen, showing the whole
    picture; the key again covers the screen."""
    full = (placed.x, placed.y, placed.width, placed.height)
    check(full == (0, 0, display.width, display.height),
          f"kelmo.exe does not cover the screen: {full}")
    display.xdotool("windowfocus", "--sync", window, "key", key)
    windowed = wait_for(lambda: display.geometry(window)[2] < display.width * 0.9 and
                        display.geometry(window), 10, f"a window after {key}")
    settle()
    inside = Placed(display, window)
    inside.check_whole_on(display, f"after {key}")
    check(display.screenshot().share_not_black(*inside.picture_rect()) > 0.5,
          f"the window {windowed} shows no picture")
    display.xdotool("windowfocus", "--sync", window, "key", key)
    wait_for(lambda: display.geometry(window) == full, 10, f"full-screen after {key} again")
    settle()


def settled_screen(display, check_screen, timeout=10):
    """The screen once check_screen passes on it; Wine may show a new window a moment after the
    game drew it. The last failure, if it never passes."""
    deadline = time.monotonic() + timeout
    while True:
        shot = display.screenshot()
        try:
            check_screen(shot)
            return shot
        except Failure:
            if time.monotonic() > deadline:
                raise
        time.sleep(0.2)


def play_at(args, width, height):
    with session(width, height) as display, kelmo_exe(args, display) as running:
        window = greet_and_enter(display, running)
        placed = Placed(display, window)
        display.move_mouse(*placed.screen_point(*MENU_PICTURE[1]))
        wait_for_menu(display)
        linux = None if (width, height) == (1400, 1050) else linux_picture(
            args, width, height, MENU_PICTURE[1])

        def same_as_reference(menu):
            if linux is None:
                expect_golden(args, menu, MENU_PICTURE)
            elif menu.raw != linux.raw:
                x, y = next((x, y) for y in range(height) for x in range(width)
                            if menu.pixel(x, y) != linux.pixel(x, y))
                raise Failure(f"kelmo.exe's screen differs from the Linux kelmo's first at "
                              f"({x}, {y}): {menu.pixel(x, y)} where Linux has {linux.pixel(x, y)}")

        menu = settled_screen(display, same_as_reference)
        check_start_button_corners(args, display, placed)
        for key in ("F11", "alt+Return"):
            check_window_modes(display, window, placed, key)
        display.move_mouse(*placed.screen_point(*MENU_PICTURE[1]))
        settle()
        check(display.screenshot().raw == menu.raw, "the main menu looks other after the modes")
        display.xdotool("key", "alt+F4")
        settle()
        check(running.running(), "Alt+F4 ended kelmo.exe")
        end_with_key_0(display, window, running)


def case_play_1400x1050(args):
    play_at(args, 1400, 1050)


def case_play_1920x1080(args):
    play_at(args, 1920, 1080)


def check_with_linux_replay(args, folder, recording):
    """The Linux kelmo-replay --check passes the recording."""
    checked = subprocess.run([args.kelmo_replay, "--check", recording], cwd=folder,
                             capture_output=True, text=True, timeout=60)
    check(checked.returncode == 0,
          f"kelmo-replay --check exited {checked.returncode}: {checked.stderr}")


def check_with_replay_exe(args, env, folder, recording):
    """kelmo-replay.exe --check under Wine passes the recording."""
    checked = subprocess.run([WINE, args.kelmo_replay_exe, "--check", recording], cwd=folder,
                             env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    check(checked.returncode == 0, f"kelmo-replay.exe --check {recording} exited "
          f"{checked.returncode}: {checked.stderr.decode(errors='replace')[-500:]}")


def case_recording_checked_on_linux(args):
    """Walk, A, S, W, E, a purchase and a sale at the house, the Esc menu: recorded by kelmo.exe,
    the recording passes the Linux kelmo-replay --check and kelmo-replay.exe's; and a recording
    of the Linux kelmo passes kelmo-replay.exe's."""
    with session() as display, kelmo_exe(args, display,
                                         options=("--record", "session.replay")) as running:
        window = greet_and_enter(display, running)
        display.move_mouse(*QUIET_CORNER)
        wait_for_menu(display)
        play_session(display, window, back_in_front=lambda: back_in_front(display))
        # A trade at the house: a few steps left onto it, the nine goods sold.
        hold(display, window, "Left", 0.25)
        display.move_mouse(1185, 270)
        display.xdotool("mousedown", 1)
        time.sleep(0.4)
        display.xdotool("mouseup", 1)
        settle()
        check(display.screenshot().share_not_black() > 0.5, "the farm is not shown")
        end_with_key_0(display, window, running)
        recording_file = os.path.join(running.folder, "session.replay")
        if os.environ.get("KELMO_KEEP"):
            shutil.copy(recording_file, os.environ["KELMO_KEEP"])
        recording = pathlib.Path(recording_file).read_bytes()
        check(b"\r" not in recording, "the recording has CR LF line ends")
        recorded = recorded_final_state(recording.decode())
        for line in ("game_running=1", "end=program", "exit_code=0"):
            check(line in recorded, f"the recorded final state lacks {line}: {recorded}")
        held = keys_held(recording.decode())
        for key in ("right", "left", "a", "s", "w", "e", "esc", "lmb", "0"):
            check(key in held, f"the recording never holds {key}: {sorted(held)}")
        check_with_linux_replay(args, running.folder, recording_file)
        # The harvest was sold at the house: nine goods for 18 gold.
        state = dict(line.split("=", 1) for line in recorded if "=" in line)
        check((state["inventory.goods"], state["inventory.gold"]) == ("0", "28"),
              f"the harvest was not sold at the house: {state}")
        env = dict(display.env)
        env.update(wine_env(args, running.home))
        check_with_replay_exe(args, env, running.folder, "session.replay")

        # The other way round: the Linux kelmo records, kelmo-replay.exe checks.
        with game(display, args.kelmo, args.skins, args=("--record", "linux.replay"),
                  folder=running.folder) as linux:
            box = wait_for(lambda: display.shown(BOX_TITLE), 15, "the Linux welcome box")[0]
            display.close_box(box[0])
            linux_window = wait_for(lambda: display.shown(WINDOW_TITLE), 10,
                                    "the Linux game window")[0][0]
            display.move_mouse(*QUIET_CORNER)
            wait_for_menu(display)
            start_farm(display)
            hold(display, linux_window, "Right", 0.3)
            end_with_key_0(display, linux_window, linux)
        check_with_replay_exe(args, env, running.folder, "linux.replay")


def case_play_by_gamepad(args):
    """The desktop's game by gamepad (kelmo_e2e.play_by_gamepad) through kelmo.exe's XInput; its
    recording passes the Linux kelmo-replay --check."""
    with session() as display, kelmo_exe(args, display, options=("--record", "session.replay"),
                                         with_pad=True) as running:
        window = greet_and_enter(display, running)
        display.move_mouse(*QUIET_CORNER)
        wait_for_menu(display)
        play_by_gamepad(display, running.pad)
        end_with_key_0(display, window, running)
        recording_file = os.path.join(running.folder, "session.replay")
        check_with_linux_replay(args, running.folder, recording_file)
        recording = pathlib.Path(recording_file).read_text()
    check_played_by_gamepad(recorded_final_state(recording), keys_held(recording))


def case_failure_without_audio(args):
    with session() as display, kelmo_exe(args, display, with_audio=False) as running:
        box = wait_for(lambda: display.shown(BOX_TITLE), 30, "the failure box")[0]
        wait_for(lambda: box_texts(running), 5, "the failure box's text")
        check(box_texts(running) == [FAILURE_TEXT], f"the failure box says {box_texts(running)}")
        check(not display.shown(WINDOW_TITLE), "the game window shows beside the failure box")
        check("kelmo: cannot start: no audio output device" in running.stderr(),
              f"no reason given: {running.stderr()[-300:]!r}")
        display.close_box(box[0])
        code = running.wait_exit(10)
        check(code == 1, f"kelmo.exe without an audio device ended with {signal_name(code)}")


def case_window_manager_restore_followed(args):
    """A window manager that takes full-screen away and gives the window another size leaves the
    game in a window showing the whole picture; F11 then covers the screen again."""
    with session() as display:
        display.start_window_manager()
        with kelmo_exe(args, display) as running:
            box = wait_for(lambda: display.shown(BOX_TITLE), 30, "the welcome box")[0]
            # The window manager may hand the box the focus only after a first Return went to
            # nowhere: pressed again until the box is gone.
            for attempt in range(10):
                display.xdotool("windowactivate", "--sync", box[0], "key", "Return")
                try:
                    wait_for(lambda: not display.shown(BOX_TITLE), 2, "the welcome box to close")
                    break
                except Failure:
                    if attempt == 9:
                        raise
            window = wait_for(lambda: display.shown(WINDOW_TITLE), 15, "the game window")[0][0]
            full = (0, 0, display.width, display.height)
            wait_for(lambda: display.geometry(window) == full, 10, "full-screen")
            display.run("wmctrl", "-r", WINDOW_TITLE, "-b", "remove,fullscreen")
            display.run("wmctrl", "-r", WINDOW_TITLE, "-e", "0,100,100,900,500")
            wait_for(lambda: display.geometry(window)[2:] == (900, 500), 10, "the smaller window")
            settle()
            placed = Placed(display, window)
            picture = settled_screen(display, lambda shot: check(
                shot.share_not_black(*placed.picture_rect()) > 0.5, "no picture in the window"))
            check(picture.share_not_black(placed.x, placed.y, placed.box.x, placed.height) == 0,
                  "the bar left of the picture is not black")
            display.xdotool("windowactivate", "--sync", window, "key", "F11")
            wait_for(lambda: display.geometry(window) == full, 10, "full-screen after F11")
            check(running.running(), "kelmo.exe ended")


def end_session(args, display, running):
    env = dict(display.env)
    env.update(wine_env(args, running.home))
    subprocess.run([WINE, "wineboot", "--end-session"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    code = running.wait_exit(10)
    check(code == 0, f"the end of the session ended kelmo.exe with {signal_name(code)}")


def case_end_of_session(args):
    """The end of the Windows session ends the game through its shutdown with 0: on the main
    menu, and while the welcome box is up (the box goes, and the game window never shows)."""
    with session() as display, kelmo_exe(args, display) as running:
        greet_and_enter(display, running)
        display.move_mouse(*FARM_PICTURE[1])
        wait_for_menu(display)
        end_session(args, display, running)
    with session() as display, kelmo_exe(args, display) as running:
        wait_for(lambda: display.shown(BOX_TITLE), 30, "the welcome box")
        end_session(args, display, running)
        check(not display.shown(WINDOW_TITLE), "the game window showed after the session ended")


CASES = {name[len("case_"):]: function for name, function in globals().items()
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelmo-exe", required=True)
    parser.add_argument("--kelmo-replay-exe", required=True)
    parser.add_argument("--kelmo", required=True, help="the Linux build's kelmo")
    parser.add_argument("--kelmo-replay", required=True, help="the Linux build's kelmo-replay")
    parser.add_argument("--skins", required=True)
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--wine-prefix", required=True)
    parser.add_argument("--virtual-xinput", help="tests/e2e/virtual_xinput.cpp, built")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    for name in ("kelmo_exe", "kelmo_replay_exe", "kelmo", "kelmo_replay", "skins", "pictures",
                 "wine_prefix", "virtual_xinput"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    try:
        CASES[args.case](args)
    except Failure as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
