"""A private X desktop for end-to-end tests: Xvfb, the openbox window manager, and the real Tumblora.

Everything is driven as a user would: real key presses and clicks through xdotool, window properties
read with xprop and xwininfo, pixels read back from the screen with ImageMagick's import.
"""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BINARY = os.environ.get("TUMBLORA_BINARY", "")
ASSETS = os.path.join(os.path.dirname(__file__), "..", "..", "media", "assets")
SCREEN = (1280, 1024)


def run(*args, env=None, check=True):
    return subprocess.run(args, env=env, check=check, capture_output=True, text=True).stdout


def wait_until(condition, timeout=10.0, step=0.02, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


class Desktop:
    """Xvfb with openbox on a display of its own, torn down with everything started on it."""

    def __init__(self, screen=SCREEN):
        self.tmp = tempfile.mkdtemp(prefix="tumblora-e2e-")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.tmp)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root", check=False),
                   what="openbox")
        self.screen = screen

    def x(self, *args, check=True):
        return run(*args, env=self.env, check=check)

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- windows -------------------------------------------------------------------------------
    def find_window(self, title, timeout=10.0):
        """The visible window whose title is exactly `title` (xdotool matches case-insensitively)."""
        def found():
            out = self.x("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
            for wid in out.split():
                if self.x("xdotool", "getwindowname", wid, check=False).strip() == title:
                    return wid
            return None
        return wait_until(found, timeout, what=f"window {title!r}")

    def window_gone(self, title):
        out = self.x("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
        return not any(self.x("xdotool", "getwindowname", w, check=False).strip() == title for w in out.split())

    def inner_geometry(self, wid):
        """(x, y, width, height) of the window's inner area on the screen."""
        info = self.x("xwininfo", "-id", wid)
        get = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the window manager's frame."""
        out = self.x("xprop", "-id", wid, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in re.findall(r"\d+", out.split("=", 1)[1]))

    def outer_geometry(self, wid):
        x, y, w, h = self.inner_geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return x - left, y - top, w + left + right, h + top + bottom

    def size_hints(self, wid):
        """The window's (minimum, maximum) sizes from its WM_NORMAL_HINTS, as (width, height) pairs."""
        hints = self.prop(wid, "WM_NORMAL_HINTS")
        size = lambda kind: tuple(int(v) for v in re.search(rf"{kind} size: (\d+) by (\d+)", hints).groups())
        return size("minimum"), size("maximum")

    def prop(self, wid, name):
        return self.x("xprop", "-id", wid, name)

    def active_window(self):
        return self.x("xdotool", "getactivewindow", check=False).strip()

    # --- input ---------------------------------------------------------------------------------
    def type_text(self, text):
        if text:
            self.x("xdotool", "type", "--delay", "20", "--", text)

    def key(self, *keys):
        self.x("xdotool", "key", "--delay", "30", *keys)

    def click_inner(self, wid, x, y, button=1):
        """A real click at (x, y) of the window's inner area."""
        self.x("xdotool", "mousemove", "--window", wid, str(x), str(y), "click", str(button))

    def move_pointer_inner(self, wid, x, y):
        self.x("xdotool", "mousemove", "--window", wid, str(x), str(y))

    def close_through_wm(self, wid):
        """Asks the window manager to close the window, as its close box does."""
        self.x("wmctrl", "-i", "-c", wid)

    # --- pixels --------------------------------------------------------------------------------
    def grab(self, x, y, w, h):
        """Screen pixels as rows of (r, g, b)."""
        raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                             env=self.env, check=True, capture_output=True).stdout
        return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    def screenshot(self, path):
        self.x("import", "-window", "root", path)


def face_cells():
    """The six 128 x 128 faces of the committed strip, as rows of (r, g, b), cell 1 first."""
    raw = subprocess.run(["convert", os.path.join(ASSETS, "face_strip.png"), "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    width = 768
    cells = []
    for n in range(6):
        cells.append([[tuple(raw[(r * width + n * 128 + c) * 3:(r * width + n * 128 + c) * 3 + 3])
                       for c in range(128)] for r in range(128)])
    return cells


class Tumblora:
    """The real executable on a desktop. What it prints goes to a file in the desktop's directory: a
    pipe nobody reads could fill up over a long session and stall it."""

    def __init__(self, desktop, extra_env=None):
        self.desktop = desktop
        env = dict(desktop.env)
        env.setdefault("ALSOFT_DRIVERS", "tumblora-no-such-backend")  # silent unless a test records sound
        env.update(extra_env or {})
        log_fd, self.log_path = tempfile.mkstemp(prefix="tumblora-", suffix=".log", dir=desktop.tmp)
        with os.fdopen(log_fd, "w") as log:
            self.process = subprocess.Popen([BINARY], env=env, stdout=log, stderr=subprocess.STDOUT)
        self.window = None

    def output(self):
        """Everything the program has printed so far, standard output and error together."""
        with open(self.log_path) as log:
            return log.read()

    def answer_prompt(self, text, key="Return"):
        try:
            prompt = self.desktop.find_window("How Many Dices")
        except AssertionError as error:
            status = self.process.poll()
            raise AssertionError(f"{error}; the program {'is still running' if status is None else f'exited with {status}'}"
                                 f", having printed: {self.output()[-4000:]!r}") from None
        wait_until(lambda: self.desktop.active_window() == prompt, what="the prompt to take the focus")
        self.desktop.type_text(text)
        self.desktop.key(key)
        return prompt

    def acknowledge_box(self, title):
        box = self.desktop.find_window(title)
        wait_until(lambda: self.desktop.active_window() == box, what=f"the {title!r} box to take the focus")
        self.desktop.key("Return")
        wait_until(lambda: self.desktop.window_gone(title), what=f"the {title!r} box to close")

    def main_window(self):
        self.window = self.desktop.find_window("Tumblora")
        return self.window

    def start(self, answer):
        self.answer_prompt(answer)
        self.main_window()
        time.sleep(0.3)  # let the window manager settle the frame
        return self.window

    def click_launch(self):
        self.desktop.click_inner(self.window, 40, 141)

    def click_change(self):
        self.desktop.click_inner(self.window, 40, 166)

    def tray(self):
        x, y, w, _ = self.desktop.inner_geometry(self.window)
        return self.desktop.grab(x, y, w, 128)

    def wait_exit(self, timeout=10):
        return self.process.wait(timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr = self.output()


class DesktopTest(unittest.TestCase):
    """Each test gets its own desktop and may start the program on it."""

    def setUp(self):
        if not BINARY:
            self.fail("TUMBLORA_BINARY is not set")
        self.desktop = Desktop()
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.stop()
        self.desktop.close()

    def launch(self, extra_env=None):
        app = Tumblora(self.desktop, extra_env)
        self.apps.append(app)
        return app
