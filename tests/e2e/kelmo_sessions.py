#!/usr/bin/env python3
"""The table of sessions (tests/sessions/) played through a face's own input path, on a private
Xvfb server with a window manager, driven with xdotool: the desktop face (kelmo), or the Windows
face (kelmo.exe under Wine). The game records; after each step, once the recording has written
what the game saw, the runner replays it so far, and that state and the recorded final state
must equal the headless runner's for the same session.

usage: kelmo_sessions.py --face desktop --kelmo PATH --kelmo-replay PATH --skins DIR
                         --virtual-pad LIBRARY --count-frames LIBRARY SESSION...
       kelmo_sessions.py --face windows --kelmo-exe PATH --kelmo-replay PATH --skins DIR
                         --virtual-xinput LIBRARY --wine-prefix DIR SESSION...
"""

import argparse
import contextlib
import ctypes
import mmap
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "sessions"))

import sessions  # noqa: E402
from kelmo_e2e import QUIET_CORNER, Placed, recorded_final_state  # noqa: E402
from xsession import (BOX_TITLE, WINDOW_TITLE, Failure, VirtualPad, _xlib, check,  # noqa: E402
                      game, session, signal_name, wait_for)

KEYSYMS = {"esc": "Escape", "up": "Up", "down": "Down", "left": "Left", "right": "Right"}
# SDL's game controller numbers of the standard layout's buttons.
SDL_PAD_BUTTONS = {"south": 0, "east": 1, "west": 2, "north": 3, "start": 6}
# Where the game's frames cannot be counted (under Wine), taps are this far apart, so that no
# two fall into one frame even when Wine stalls the game for a moment on a busy machine.
BETWEEN_TAPS = 0.25


class Hands:
    """A press and its release sent to the X server together, and waited for until the server has
    taken both, so that they reach the game in one batch however busy the machine is:
    xdotool's press and release go separately, and a frame may pass between them."""

    def __init__(self, display):
        self.xlib = _xlib()
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xlib.XStringToKeysym.restype = ctypes.c_ulong
        self.xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtest = ctypes.CDLL("libXtst.so.6")
        for name in ("XTestFakeKeyEvent", "XTestFakeButtonEvent"):
            getattr(self.xtest, name).argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                  ctypes.c_ulong]
        self.connection = self.xlib.XOpenDisplay(display.name.encode())
        check(self.connection, "cannot open the test display")

    def tap_key(self, keysym):
        code = self.xlib.XKeysymToKeycode(self.connection,
                                          self.xlib.XStringToKeysym(keysym.encode()))
        check(code != 0, f"no key for {keysym}")
        self.xtest.XTestFakeKeyEvent(self.connection, code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.connection, code, 0, 0)
        self.xlib.XSync(self.connection, 0)

    def click(self):
        self.xtest.XTestFakeButtonEvent(self.connection, 1, 1, 0)
        self.xtest.XTestFakeButtonEvent(self.connection, 1, 0, 0)
        self.xlib.XSync(self.connection, 0)

    def close(self):
        self.xlib.XCloseDisplay(self.connection)


class FrameCounter:
    """The desktop game's frames, counted by tools/count_frames.cpp preloaded into it."""

    def __init__(self, library, folder):
        self.file = os.path.join(folder, "frames")
        pathlib.Path(self.file).write_bytes(bytes(8))
        self.env = {"LD_PRELOAD": library, "KELMO_FRAME_COUNTER": self.file}
        self.map = None

    def now(self):
        if self.map is None:
            with open(self.file, "r+b") as shared:
                self.map = mmap.mmap(shared.fileno(), 8)
        return int.from_bytes(self.map[:8], "little")

    def wait(self, count):
        """Until the game has run `count` more frames (pumps of its events)."""
        until = self.now() + count
        wait_for(lambda: self.now() >= until, 10, f"{count} frames of the game")


def uses_pad(steps):
    return any(step.action == "pad" for step in steps)


class Face:
    """One run of the game on a display: starts it recording, works its window."""

    def __init__(self, args, display, folder):
        self.args = args
        self.display = display
        self.folder = folder
        self.recording = os.path.join(folder, "session.replay")
        self.window = None
        self.pad = None
        self.hands = Hands(display)

    def between_taps(self):
        time.sleep(BETWEEN_TAPS)

    def settle(self):
        time.sleep(0.2)

    def placed(self):
        return Placed(self.display, self.window)

    def after_start(self):
        if self.pad:
            self.pad.send("plug")
            self.settle()

    def greet(self, running):
        box = wait_for(lambda: self.display.shown(BOX_TITLE), 30, "the welcome box")[0]
        # The window manager may hand the box the focus late: Return again until it has gone.
        for attempt in range(10):
            self.display.xdotool("windowactivate", "--sync", box[0], "key", "Return")
            try:
                wait_for(lambda: not self.display.shown(BOX_TITLE), 2, "the welcome box to close")
                break
            except Failure:
                if attempt == 9:
                    raise
        self.window = wait_for(lambda: self.display.shown(WINDOW_TITLE), 15,
                               "the game window")[0][0]
        check(running.running(), "the game ended after the welcome box")
        wait_for(lambda: self.display.geometry(self.window)[2:] == (self.display.width,
                                                                     self.display.height),
                 10, "the game to cover the screen")
        self.display.xdotool("windowactivate", "--sync", self.window)
        self.display.move_mouse(*QUIET_CORNER)
        # The pictures load after the window shows.
        wait_for(lambda: self.display.screenshot().share_not_black() > 0.5, 15, "the main menu")

    def perform(self, step):
        display = self.display
        if step.action == "click":
            display.move_mouse(*self.placed().screen_point(*step.arguments))
            self.between_taps()
            self.hands.click()
        elif step.action == "tap":
            key, count = step.arguments
            for _ in range(count):
                self.hands.tap_key(KEYSYMS.get(key, key))
                if key == "0":
                    # The game ends: no frame follows.
                    return
                self.between_taps()
        elif step.action in ("press", "release"):
            display.xdotool("keydown" if step.action == "press" else "keyup",
                            KEYSYMS.get(step.arguments[0], step.arguments[0]))
        elif step.action == "pad":
            verb, button = step.arguments
            self.pad.button(SDL_PAD_BUTTONS[button], verb == "press")
        elif step.action == "away":
            other = display.shown("elsewhere")
            if not other:
                display.start_helper(["xmessage", "-name", "elsewhere", "-geometry", "+0+0",
                                      "elsewhere"])
                other = wait_for(lambda: display.shown("elsewhere"), 10, "the other window")
            display.xdotool("windowactivate", "--sync", other[0][0])
        elif step.action == "back":
            display.xdotool("windowactivate", "--sync", self.window)
        elif step.action == "switch-mode":
            before = display.geometry(self.window)
            display.xdotool("key", "F11")
            wait_for(lambda: display.geometry(self.window) != before, 10, "the other window mode")
        elif step.action == "resize":
            width, height = step.arguments
            display.run("wmctrl", "-r", WINDOW_TITLE, "-e", f"0,20,20,{width},{height}")
            wait_for(lambda: display.geometry(self.window)[2:] == (width, height), 10,
                     f"the window at {width} x {height}")
        self.settle()

    def recorded_so_far(self, timeout=10):
        """The recording once it has written again: every frame the game ran until now."""
        path = pathlib.Path(self.recording)
        before = path.stat().st_size if path.exists() else 0
        deadline = time.monotonic() + timeout
        while not path.exists() or path.stat().st_size == before:
            if time.monotonic() > deadline:
                raise Failure(f"the recording did not grow for {timeout} s")
            time.sleep(0.02)
        text = path.read_text()
        return text[:text.rfind("\n") + 1]


class DesktopFace(Face):
    name = "desktop"

    def start(self, steps):
        self.frames = FrameCounter(self.args.count_frames, self.folder)
        extra = dict(self.frames.env)
        if uses_pad(steps):
            self.pad = VirtualPad(self.args.virtual_pad, self.folder)
            extra["KELMO_VIRTUAL_PAD"] = self.pad.env["KELMO_VIRTUAL_PAD"]
            extra["LD_PRELOAD"] += ":" + self.pad.env["LD_PRELOAD"]
        return game(self.display, self.args.kelmo, self.args.skins, extra,
                    args=("--record", self.recording), folder=self.folder)

    def between_taps(self):
        # The events of one pump make one frame: two pumps on, the next tap is a frame of its own.
        self.frames.wait(3)


class WindowsFace(Face):
    name = "windows"

    def start(self, steps):
        from kelmo_windows_e2e import WINE, Folder, XInputPad, exe_env

        folder = Folder(self.args, path=self.folder)
        if uses_pad(steps):
            self.pad = XInputPad(self.args.virtual_xinput, self.folder)
        return game(self.display, WINE, self.args.skins,
                    extra_env=exe_env(self.args, folder, self.pad),
                    args=("kelmo.exe", "--record", "session.replay"), folder=self.folder)


def play(args, display, face_class, steps):
    """Plays one session on the face; returns what the face recorded after each step and the
    whole recording."""
    folder = tempfile.mkdtemp(prefix=f"kelmo-session-{face_class.name}-")
    try:
        face = face_class(args, display, folder)
        with face.start(steps) as running:
            face.greet(running)
            face.after_start()
            so_far = []
            for step in steps:
                if not running.running():
                    break
                face.perform(step)
                if step.action == "tap" and step.arguments[0] == "0":
                    break
                so_far.append(face.recorded_so_far())
            code = running.wait_exit(15)
            check(code == 0, f"the game ended with {signal_name(code)}")
            face.hands.close()
        return so_far, pathlib.Path(face.recording).read_text()
    finally:
        if os.environ.get("KELMO_KEEP_SESSIONS"):
            print(f"kept {folder}", file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)


def check_session(args, display, face_class, name, steps):
    where = f"{face_class.name}, session {name}"
    so_far, recording = play(args, display, face_class, steps)
    repo = sessions.FOLDER.parent.parent
    checked = subprocess.run([args.kelmo_replay, "--check", "-"], input=recording,
                             capture_output=True, text=True, timeout=60, cwd=repo)
    check(checked.returncode == 0, f"{where}: the recording does not replay to the game's own "
          f"final state: {checked.stderr.strip()}")
    drawn = [int(v) for line in recording.splitlines() if line.startswith("random ")
             for v in line.split()[1:]]
    after_steps, final = sessions.reference_states(args.kelmo_replay, steps, drawn)
    for step, text, reference in zip(steps, so_far, after_steps):
        state = sessions.parse_dumps(sessions.run_replay(args.kelmo_replay, text))[-1]
        differs = sessions.difference(state, reference)
        check(not differs, f"{where}, {step}: {differs}")
    recorded = sessions.parse_dumps("\n".join(recorded_final_state(recording)))[-1]
    differs = sessions.difference(recorded, final)
    check(not differs, f"{where}, final state: {differs}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--face", choices=("desktop", "windows"), required=True)
    parser.add_argument("--kelmo")
    parser.add_argument("--kelmo-exe")
    parser.add_argument("--kelmo-replay", required=True)
    parser.add_argument("--skins", required=True)
    parser.add_argument("--virtual-pad", help="tests/e2e/virtual_pad.cpp, built")
    parser.add_argument("--virtual-xinput", help="tests/e2e/virtual_xinput.cpp, built")
    parser.add_argument("--count-frames", help="tools/count_frames.cpp, built")
    parser.add_argument("--wine-prefix")
    parser.add_argument("session", nargs="+")
    args = parser.parse_args()
    for option in ("kelmo", "kelmo_exe", "kelmo_replay", "skins", "virtual_pad", "virtual_xinput",
                   "count_frames", "wine_prefix"):
        if getattr(args, option):
            setattr(args, option, os.path.abspath(getattr(args, option)))
    face_class = DesktopFace if args.face == "desktop" else WindowsFace
    failed = 0
    # One display, window manager and Wine server for all the sessions of a run: each session is
    # a game of its own, and Wine's start costs more than most sessions.
    with contextlib.ExitStack() as running:
        display = running.enter_context(session())
        display.start_window_manager()
        if face_class is WindowsFace:
            from kelmo_windows_e2e import wine
            running.enter_context(wine(args, display))
        for name, steps in sessions.sessions(args.session):
            try:
                check_session(args, display, face_class, name, steps)
                print(f"ok {args.face}, session {name}")
            except (Failure, sessions.SessionError) as failure:
                where = f"{args.face}, session {name}"
                said = str(failure)
                print(f"FAIL {said if said.startswith(where) else where + ': ' + said}",
                      file=sys.stderr)
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
