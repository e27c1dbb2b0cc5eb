"""An X server of our own, the game running on it, and the few X tools the end-to-end runs use.

Every process started here is stopped by its own id when the run ends, pass or fail.
"""

import contextlib
import ctypes
import os
import pathlib
import re
import shutil
import signal
import subprocess
import tempfile
import time

WINDOW_TITLE = "<--Der Kelmo-->"
BOX_TITLE = "<--DER Kelmo-->"
FAILURE_TEXT = BOX_TITLE + " konnte leider nicht gestartet werden!"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def stop_process(process, grace=3.0):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Display:
    """One Xvfb server on a display number it picks itself (-displayfd), so runs never collide."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.helpers = []
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            stop_process(self.server)
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env["DISPLAY"] = self.name
        for variable in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_FRAMEBUFFER_ACCELERATION"):
            self.env.pop(variable, None)

    def close(self):
        for helper in reversed(self.helpers):
            stop_process(helper)
        stop_process(self.server)

    def start_helper(self, argv):
        helper = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.helpers.append(helper)
        return helper

    def run(self, *argv, check_result=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)
        if check_result and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def windows(self):
        """(id, name, viewable, width, height) of every named window on the screen."""
        found = []
        for _ in range(10):
            # A window that goes away while xwininfo walks the tree makes it fail; ask again.
            tree = self.run("xwininfo", "-root", "-tree", check_result=False)
            if "Root window id" in tree:
                break
            time.sleep(0.05)
        else:
            raise Failure("xwininfo cannot read the window tree")
        for line in tree.splitlines():
            match = re.match(r'\s*(0x[0-9a-f]+) "(.*)": .*?(\d+)x(\d+)[+-]', line)
            if match:
                window = int(match.group(1), 16)
                info = self.run("xwininfo", "-id", str(window), check_result=False)
                found.append((window, match.group(2), "IsViewable" in info,
                              int(match.group(3)), int(match.group(4))))
        return found

    def shown(self, name):
        """The viewable windows with exactly this name."""
        return [w for w in self.windows() if w[1] == name and w[2]]

    def close_box(self, window):
        # The box answers Return once it has the keyboard focus.
        self.xdotool("windowfocus", "--sync", window, "key", "Return")

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=20).stdout
        check(len(raw) == self.width * self.height * 3, "screenshot has the wrong size")
        return Picture(raw, self.width, self.height)

    def request_close(self, window):
        """What a window manager sends for Alt+F4: WM_PROTOCOLS with WM_DELETE_WINDOW."""
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                    ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("padding", ctypes.c_long * 12)]

        connection = xlib.XOpenDisplay(self.name.encode())
        check(connection, "cannot open the test display")
        try:
            message = ClientMessage()
            message.type = 33  # ClientMessage
            message.window = window
            message.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
            message.format = 32
            message.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
            xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(message))
            xlib.XFlush(connection)
        finally:
            xlib.XCloseDisplay(connection)


class Picture:
    def __init__(self, raw, width, height):
        self.raw = raw
        self.width = width
        self.height = height

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.raw[at:at + 3])

    def region(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            at = (row * self.width + x) * 3
            rows.append(self.raw[at:at + width * 3])
        return b"".join(rows)

    def share_not_black(self, x=0, y=0, width=None, height=None):
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        data = self.region(x, y, width, height)
        lit = sum(1 for at in range(0, len(data), 3) if data[at:at + 3] != b"\0\0\0")
        return lit / (width * height)


class Game:
    """kelmo started in a folder of its own that holds the repository's skins."""

    def __init__(self, display, kelmo, skins, extra_env=None, env=None, args=(), folder=None):
        self.own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="kelmo-e2e-")
        if not os.path.exists(os.path.join(self.folder, "skins")):
            os.symlink(pathlib.Path(skins).resolve(), os.path.join(self.folder, "skins"))
        environment = dict(display.env if display else env)
        environment["SDL_AUDIODRIVER"] = "dummy"
        environment.update(extra_env or {})
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self.stdout_path = os.path.join(self.folder, "stdout.txt")
        with open(self.stderr_path, "wb") as stderr, open(self.stdout_path, "wb") as stdout:
            self.process = subprocess.Popen([kelmo, *args], cwd=self.folder, env=environment,
                                            stdout=stdout, stderr=stderr)

    def stderr(self):
        return pathlib.Path(self.stderr_path).read_text(errors="replace")

    def stdout(self):
        return pathlib.Path(self.stdout_path).read_text(errors="replace")

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"kelmo still running after {timeout} s") from None

    def close(self):
        stop_process(self.process)
        if self.own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)


@contextlib.contextmanager
def session(width=1400, height=1050):
    display = Display(width, height)
    try:
        yield display
    finally:
        display.close()


@contextlib.contextmanager
def game(display, kelmo, skins, extra_env=None, env=None, args=(), folder=None):
    """folder: where kelmo runs, kept afterwards; by default a folder of its own, removed."""
    running = Game(display, kelmo, skins, extra_env, env, args, folder)
    try:
        yield running
    finally:
        running.close()


def hold_key(display, key, seconds):
    # A tap between two frames is never seen by the game, so keys are held across several.
    display.xdotool("keydown", key)
    time.sleep(seconds)
    display.xdotool("keyup", key)


def click(display, x, y):
    display.xdotool("mousemove", "--sync", x, y)
    display.xdotool("mousedown", 1)
    time.sleep(0.15)
    display.xdotool("mouseup", 1)


def signal_name(code):
    return signal.Signals(-code).name if code < 0 else f"exit code {code}"
