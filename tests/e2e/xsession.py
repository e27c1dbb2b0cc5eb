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


# Xorg with the dummy driver: unlike Xvfb's, its RandR takes new modes, refresh rates included.
DUMMY_XORG_CONFIG = """
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 1000.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual {width} {height}
    EndSubSection
EndSection
"""


class _XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, as far as the screenshots need them.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def _xlib():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    return xlib


class Display:
    """One X server on a display number it picks itself (-displayfd), so runs never collide: Xvfb,
    or with dummy_driver Xorg's dummy driver, whose refresh rate can be set."""

    def __init__(self, width, height, dummy_driver=False):
        self.width = width
        self.height = height
        self.helpers = []
        self.folder = tempfile.mkdtemp(prefix="kelmo-x-")
        read_end, write_end = os.pipe()
        if dummy_driver:
            config = os.path.join(self.folder, "xorg.conf")
            pathlib.Path(config).write_text(DUMMY_XORG_CONFIG.format(width=width, height=height))
            argv = ["Xorg", "-displayfd", str(write_end), "-config", config,
                    "-logfile", os.path.join(self.folder, "xorg.log"), "-nolisten", "tcp",
                    "-noreset", "-novtswitch", "-sharevts"]
        else:
            argv = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                    "-nolisten", "tcp", "-noreset"]
        self.server = subprocess.Popen(argv, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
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
            shutil.rmtree(self.folder, ignore_errors=True)
            raise Failure(f"{argv[0]} did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env["DISPLAY"] = self.name
        for variable in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_FRAMEBUFFER_ACCELERATION"):
            self.env.pop(variable, None)

    def close(self):
        for helper in reversed(self.helpers):
            stop_process(helper)
        stop_process(self.server)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_window_manager(self):
        self.start_helper(["openbox", "--sm-disable"])
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run("xprop", "-root"), 10,
                 "openbox")

    def set_refresh_rate(self, hz):
        """A mode of the screen's size at `hz` made with xrandr, and switched to."""
        output = re.search(r"^(\S+) connected", self.run("xrandr"), re.M).group(1)
        name = f"kelmo{self.width}x{self.height}_{hz}"
        h_total, v_total = self.width + 200, self.height + 50
        clock_mhz = h_total * v_total * hz / 1e6
        if name not in self.run("xrandr"):
            self.run("xrandr", "--newmode", name, f"{clock_mhz:.4f}",
                     *[str(v) for v in (self.width, self.width + 48, self.width + 80, h_total,
                                        self.height, self.height + 3, self.height + 6, v_total)],
                     "+hsync", "+vsync")
            self.run("xrandr", "--addmode", output, name)
        self.run("xrandr", "--output", output, "--mode", name)
        current = re.search(r"^\s+" + re.escape(name) + r"\s+([0-9.]+)\*", self.run("xrandr"), re.M)
        check(current and abs(float(current.group(1)) - hz) < 0.01,
              f"the screen did not switch to {hz} Hz")

    def geometry(self, window):
        """Where the window's inside lies on the screen: (x, y, width, height)."""
        info = self.run("xwininfo", "-id", str(window))
        value = {key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"],
                value["Height"])

    def mouse(self):
        found = re.search(r"x:(-?\d+) y:(-?\d+)", self.xdotool("getmouselocation"))
        return int(found.group(1)), int(found.group(2))

    def move_mouse(self, x, y):
        # xdotool's --sync waits for a motion, which never comes when the pointer is there already.
        if self.mouse() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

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
        """The whole screen, read straight from the server (ImageMagick's import takes a second
        for a large screen, too slow for the tests that take many)."""
        xlib = _xlib()
        connection = xlib.XOpenDisplay(self.name.encode())
        check(connection, "cannot open the test display")
        try:
            image = xlib.XGetImage(connection, xlib.XDefaultRootWindow(connection), 0, 0,
                                   self.width, self.height, ctypes.c_ulong(-1).value, 2)
            check(image, "cannot read the screen")
            try:
                shape = image.contents
                check(shape.bits_per_pixel == 32 and shape.byte_order == 0,
                      "the screen is not 32-bit little-endian")
                stride = shape.bytes_per_line
                data = ctypes.string_at(shape.data, stride * self.height)
            finally:
                xlib.XDestroyImage(image)
        finally:
            xlib.XCloseDisplay(connection)
        if stride != self.width * 4:
            data = b"".join(data[row * stride:row * stride + self.width * 4]
                            for row in range(self.height))
        # Blue, green, red and a spare byte per pixel, to red, green, blue.
        raw = bytearray(self.width * self.height * 3)
        raw[0::3] = data[2::4]
        raw[1::3] = data[1::4]
        raw[2::3] = data[0::4]
        return Picture(bytes(raw), self.width, self.height)

    def steady_screenshot(self, timeout=10):
        """The screen once two screenshots a few frames apart agree: the game may draw what the
        last input changed a frame or two after the input arrived."""
        shot = self.screenshot()
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(0.3)
            again = self.screenshot()
            if again.raw == shot.raw:
                return again
            if time.monotonic() > deadline:
                raise Failure(f"the screen still changed after {timeout} s")
            shot = again

    def request_close(self, window):
        """What a window manager sends for Alt+F4: WM_PROTOCOLS with WM_DELETE_WINDOW."""
        xlib = _xlib()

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


class Letterbox:
    """Where the game's 1400 x 1050 picture lies in a window of this size: as large as fits, aspect
    kept, centred; window pixels map to picture pixels rounding down."""

    def __init__(self, width, height):
        if width * 1050 <= height * 1400:
            self.num, self.den = width, 1400
            self.width, self.height = width, 1050 * width // 1400
        else:
            self.num, self.den = height, 1050
            self.width, self.height = 1400 * height // 1050, height
        self.x = (width - self.width) // 2
        self.y = (height - self.height) // 2
        self.window = (width, height)

    def picture_point(self, x, y):
        return (x - self.x) * self.den // self.num, (y - self.y) * self.den // self.num

    def window_span(self, axis, low, high):
        """The first and last window pixel (x for axis 0, y for 1) whose picture coordinate lies
        in low..high."""
        inside = [at for at in range(self.window[axis])
                  if low <= self.picture_point(at, at)[axis] <= high]
        return inside[0], inside[-1]


class Game:
    """kelmo started in a folder of its own that holds the repository's skins and glyphs; without
    skins, started from / as a desktop might start it, so an installed game must find its own."""

    def __init__(self, display, kelmo, skins, extra_env=None, env=None, args=(), folder=None):
        self.own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="kelmo-e2e-")
        working_folder = "/"
        if skins is not None:
            skins = pathlib.Path(skins).resolve()
            for name, target in (("skins", skins), ("font", skins.parent / "font")):
                if not os.path.lexists(os.path.join(self.folder, name)):
                    os.symlink(target, os.path.join(self.folder, name))
            working_folder = self.folder
        environment = dict(display.env if display else env)
        environment["SDL_AUDIODRIVER"] = "dummy"
        environment.update(extra_env or {})
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self.stdout_path = os.path.join(self.folder, "stdout.txt")
        with open(self.stderr_path, "wb") as stderr, open(self.stdout_path, "wb") as stdout:
            self.process = subprocess.Popen([os.path.abspath(kelmo), *args], cwd=working_folder,
                                            env=environment, stdout=stdout, stderr=stderr)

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
def session(width=1400, height=1050, dummy_driver=False):
    display = Display(width, height, dummy_driver)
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
    display.move_mouse(x, y)
    display.xdotool("mousedown", 1)
    time.sleep(0.15)
    display.xdotool("mouseup", 1)


def signal_name(code):
    return signal.Signals(-code).name if code < 0 else f"exit code {code}"


class VirtualPad:
    """A gamepad worked through tests/e2e/virtual_pad.cpp, preloaded into the game: SDL's virtual
    game controller in the game's own SDL, read by the game as any real pad. Buttons and axes are
    numbered as SDL's game controller names them."""

    A, B, X, Y, START, RIGHT_SHOULDER, DPAD_LEFT = 0, 1, 2, 3, 6, 10, 13
    LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y, RIGHT_TRIGGER = 0, 1, 2, 3, 5
    TRIGGER_AT_REST = -32768

    def __init__(self, library, folder):
        self.file = os.path.join(folder, "pad-commands")
        pathlib.Path(self.file).write_text("")
        self.env = {"LD_PRELOAD": library, "KELMO_VIRTUAL_PAD": self.file}

    def send(self, *lines):
        with open(self.file, "a") as commands:
            commands.write("".join(line + "\n" for line in lines))

    def button(self, which, down):
        self.send(f"button {which} {int(down)}")

    @staticmethod
    def axis_line(which, share):
        """share from -1 to 1 of the axis' travel."""
        return f"axis {which} {max(-32768, min(32767, round(share * 32767)))}"

    def axis(self, which, share):
        self.send(self.axis_line(which, share))

    def hold(self, which, seconds=0.15):
        # Held over several frames, as a player's press is.
        self.button(which, True)
        time.sleep(seconds)
        self.button(which, False)

    def pull_trigger(self, seconds=0.15):
        self.axis(self.RIGHT_TRIGGER, 1)
        time.sleep(seconds)
        self.send(f"axis {self.RIGHT_TRIGGER} {self.TRIGGER_AT_REST}")

    def steer_pointer(self, display, target, timeout=15):
        """Pushes the right stick towards the screen point `target`, less the nearer the system
        pointer is (the game moves it along with its own), until it is there."""
        def push(distance):
            if abs(distance) <= 2:
                return 0
            share = 0.28 + 0.72 * min(1.0, abs(distance) / 350)
            return share if distance > 0 else -share

        deadline = time.monotonic() + timeout
        while True:
            x, y = display.mouse()
            dx, dy = target[0] - x, target[1] - y
            if abs(dx) <= 2 and abs(dy) <= 2:
                break
            if time.monotonic() > deadline:
                raise Failure(f"the right stick did not take the pointer from {(x, y)} to "
                              f"{target}")
            # Both axes in one frame of the game.
            self.send(self.axis_line(self.RIGHT_X, push(dx)),
                      self.axis_line(self.RIGHT_Y, push(dy)))
            time.sleep(0.02)
        self.send(self.axis_line(self.RIGHT_X, 0), self.axis_line(self.RIGHT_Y, 0))
        time.sleep(0.05)
