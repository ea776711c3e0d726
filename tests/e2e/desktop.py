"""A private X desktop for end-to-end tests: Xvfb, a window manager (openbox unless TUMBLORA_WM names
another of WINDOW_MANAGERS), and the real Tumblora.

Everything is driven as a user would: real key presses and clicks through xdotool, window properties
read with xprop and xwininfo, pixels read back from the screen with ImageMagick's import.
"""
import ctypes
import functools
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import xwayland

BINARY = os.environ.get("TUMBLORA_BINARY", "")
ASSETS = os.path.join(os.path.dirname(__file__), "..", "..", "media", "assets")
SCREEN = (1280, 1024)
DARK = (17, 17, 17)  # the tray's ground: slots between faces, and behind the banner


def run(*args, env=None, check=True):
    return subprocess.run(args, env=env, check=check, capture_output=True, text=True).stdout


def end_process(process, grace=5.0):
    """Asks a process to end, and kills it if it has not within the grace time."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_until(condition, timeout=10.0, step=0.02, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


class ProbeWindow:
    """A window of the test's own, made through libX11 directly: tiny, to see the window manager at
    work, or an ordinary window for the program's to stay above."""

    def __init__(self, display, title="tumblora-e2e-probe", size=(8, 8)):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        for name in ("XMapWindow", "XDestroyWindow"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
        self.x11.XFlush.argtypes = self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.connection = self.x11.XOpenDisplay(display.encode())
        if not self.connection:
            raise RuntimeError(f"cannot connect to {display}")
        root = self.x11.XDefaultRootWindow(self.connection)
        self.id = self.x11.XCreateSimpleWindow(self.connection, root, 0, 0, size[0], size[1], 0, 0, 0)
        self.x11.XStoreName(self.connection, self.id, title.encode())
        self.x11.XMapWindow(self.connection, self.id)
        self.x11.XFlush(self.connection)

    def close(self):
        self.x11.XDestroyWindow(self.connection, self.id)
        self.x11.XCloseDisplay(self.connection)


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


def _window_manager_command(name, home):
    """The command line that runs the window manager `name` as its desktop's would, with its settings
    kept in the private `home`. Those that expect a session bus get one of their own."""
    session = ["dbus-run-session", "--"]
    if name == "openbox":
        return ["openbox", "--sm-disable"]
    if name == "mutter":
        return session + ["mutter", "--x11", "--replace", "--sm-disable"]
    if name == "kwin_x11":
        return session + ["kwin_x11", "--replace"]
    if name == "xfwm4":
        return session + ["xfwm4", "--replace", "--sm-client-disable"]
    if name == "i3":
        # No bar, and the harness's probe floats; the program's windows float as i3 floats them by itself.
        config = os.path.join(home, "i3.config")
        _write(config, '# i3 config file (v4)\nfont pango:DejaVu Sans 9\n'
                       'for_window [title="^tumblora-e2e-probe$"] floating enable\n')
        return ["i3", "-c", config]
    if name == "icewm":
        return ["icewm"]
    if name == "fluxbox":
        # No wallpaper setter: the default style would call one that is not there.
        _write(os.path.join(home, ".fluxbox", "overlay"), "background: none\n")
        _write(os.path.join(home, ".fluxbox", "init"),
               f"session.styleOverlay: {os.path.join(home, '.fluxbox', 'overlay')}\n")
        return ["fluxbox", "-rc", os.path.join(home, ".fluxbox", "init")]
    raise ValueError(f"no such window manager: {name}; one of {', '.join(WINDOW_MANAGERS)}")


WINDOW_MANAGERS = ("openbox", "mutter", "kwin_x11", "xfwm4", "i3", "icewm", "fluxbox") + xwayland.COMPOSITORS


class Desktop:
    """Xvfb with a window manager on a display of its own, torn down with everything started on it."""

    def __init__(self, screen=SCREEN, dpi=None, wm=None):
        """`dpi` sets Xft.dpi for the programs started on the desktop: 192 gives a device pixel ratio of 2.
        `wm` names the window manager, by default TUMBLORA_WM or else openbox."""
        self.tmp = tempfile.mkdtemp(prefix="tumblora-e2e-")
        self.xvfb = self.wm = None
        try:
            self.start(screen, dpi, wm)
        except BaseException:
            self.close()  # a desktop that failed to start leaves no process or folder behind
            raise

    def start(self, screen, dpi, wm):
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
        # A home and cache of the desktop's own: nothing the programs write (Mesa's shader cache,
        # toolkit settings) lands in the real home folder.
        home = os.path.join(self.tmp, "home")
        os.mkdir(home)
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.tmp, HOME=home,
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.screen_env = self.env  # where the screen's pixels are read
        # The server keeps the setting only because it was started with -noreset.
        self.ratio = 1 if dpi is None else dpi / 96
        if dpi is not None:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=self.env,
                           check=True, capture_output=True)
        self.wm_name = wm or os.environ.get("TUMBLORA_WM") or "openbox"
        wm_env = dict(self.env, ICEWM_PRIVCFG=os.path.join(home, ".icewm"))
        self.screen = screen
        if self.wm_name in xwayland.COMPOSITORS:
            self.start_compositor(wm_env)
            return
        # A group of its own: a session bus started with it goes down with it.
        self.wm = subprocess.Popen(_window_manager_command(self.wm_name, home), env=wm_env, start_new_session=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_for_window_manager()

    def start_compositor(self, env):
        """The Wayland compositor nested in the Xvfb display; from then on the desktop is its XWayland
        display, with the Wayland socket beside it as in a Wayland session."""
        log_path = os.path.join(self.tmp, "compositor.log")
        with open(log_path, "w") as log:
            self.wm = subprocess.Popen(xwayland.command(self.wm_name, self.screen, self.tmp),
                                       env=xwayland.environment(env, self.screen), start_new_session=True,
                                       stdout=log, stderr=subprocess.STDOUT)
        # XWayland has no picture of the screen: the compositor shows it, in its window filling the Xvfb
        # screen.
        self.screen_env = dict(self.env)
        self.display, auth = xwayland.wait_for_display(self.wm, self.wm_name, log_path, self.env)
        self.env.update(DISPLAY=self.display, WAYLAND_DISPLAY=xwayland.SOCKET)
        if auth:
            # The harness's own connections (the probe windows) go without the cookie: the server
            # lets in the user it runs as.
            self.env["XAUTHORITY"] = auth
            self.x("xhost", f"+si:localuser:{pwd.getpwuid(os.getuid()).pw_name}")
        self.wait_for_window_manager()

    def wait_for_window_manager(self, timeout=20.0):
        """Until the window manager manages windows. Announcing itself on the root window is not enough:
        a window mapped during its start-up may stay unmapped for good. So probe windows are mapped,
        each given a moment, until one gets framed; then a client's window will be too."""
        wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root", check=False),
                   timeout, what=f"{self.wm_name} to announce itself")
        deadline = time.monotonic() + timeout
        while True:
            probe = ProbeWindow(self.display)
            try:
                wait_until(lambda: self.managed(hex(probe.id)), timeout=0.4, what=f"{self.wm_name} to manage a probe window")
                return
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
            finally:
                probe.close()

    def managed(self, wid):
        """The window manager has taken the window in: it set its state and told the frame's size, or,
        where it never tells (i3), put the window in its frame."""
        state = self.x("xprop", "-id", wid, "WM_STATE", "_NET_FRAME_EXTENTS", check=False)
        if "window state: Normal" not in state:
            return False
        if "_NET_FRAME_EXTENTS(CARDINAL) =" in state:
            return True
        return not self.tells_frame_extents() and self.frame_window(wid) != wid

    def tells_frame_extents(self):
        if not hasattr(self, "_tells_frame_extents"):
            self._tells_frame_extents = "_NET_FRAME_EXTENTS" in self.x("xprop", "-root", "_NET_SUPPORTED")
        return self._tells_frame_extents

    def frame_window(self, wid):
        """The window's ancestor just below the root: the window manager's frame, or the window itself."""
        while True:
            tree = self.x("xwininfo", "-tree", "-id", wid)
            root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
            if parent in (root, "0x0"):
                return wid
            wid = parent

    def x(self, *args, check=True):
        return run(*args, env=self.env, check=check)

    def signal_window_manager(self, number):
        """Signals the window manager's whole process group: its session bus and helpers too."""
        if self.wm is not None:
            try:
                os.killpg(self.wm.pid, number)
            except ProcessLookupError:
                pass

    def close(self):
        self.signal_window_manager(signal.SIGTERM)
        for process in (self.wm, self.xvfb):
            end_process(process)
        # What is left of the group after the display went away (xfwm4 at times hangs with the request
        # to end blocked) goes now.
        self.signal_window_manager(signal.SIGKILL)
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
        """(left, right, top, bottom) of the window manager's frame: as it tells them, or else as its
        frame window lies around the window."""
        out = self.x("xprop", "-id", wid, "_NET_FRAME_EXTENTS")
        if "=" in out:
            return tuple(int(v) for v in re.findall(r"\d+", out.split("=", 1)[1]))
        fx, fy, fw, fh = self.inner_geometry(self.frame_window(wid))
        x, y, w, h = self.inner_geometry(wid)
        return x - fx, fx + fw - x - w, y - fy, fy + fh - y - h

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
                             env=self.screen_env, check=True, capture_output=True).stdout
        return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    def screenshot(self, path):
        run("import", "-window", "root", path, env=self.screen_env)


@functools.cache
def face_cells(scale=1):
    """The six faces of the committed strip (128 x 128, or 256 x 256 from the 2x strip), as rows of
    (r, g, b), cell 1 first. Read once: callers only compare against them."""
    name = "face_strip.png" if scale == 1 else f"face_strip@{scale}x.png"
    raw = subprocess.run(["convert", os.path.join(ASSETS, name), "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    side = 128 * scale
    width = 6 * side
    cells = []
    for n in range(6):
        cells.append([[tuple(raw[(r * width + n * side + c) * 3:(r * width + n * side + c) * 3 + 3])
                       for c in range(side)] for r in range(side)])
    return cells


def faces_in(tray, count=None):
    """The face value, 1 to 6, that each of the first `count` slots of a tray grabbed at ratio 1 shows
    pixel for pixel (every slot by default); None where a slot shows no whole face."""
    cells = face_cells()
    count = len(tray[0]) // 128 if count is None else count
    squares = ([row[k * 128:(k + 1) * 128] for row in tray] for k in range(count))
    return [next((v for v, cell in enumerate(cells, start=1) if square == cell), None) for square in squares]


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
        self.wait_settled()
        return self.window

    def wait_settled(self):
        """Until the main window is framed, viewable and holds the focus, as it is once the window
        manager has taken it in."""
        wait_until(lambda: self.desktop.managed(self.window) and
                   "IsViewable" in self.desktop.x("xwininfo", "-id", self.window, check=False) and
                   self.desktop.active_window() == self.window, what="the main window to be framed and active")

    def handled_all_input(self):
        """Clicks the second button and waits for its prompt: the program takes its events in order, so
        once the prompt is up, everything sent before has been handled and drawn. The window goes to
        the screen's corner first, out of the way of the prompt, which opens centred. Returns the prompt."""
        self.desktop.x("xdotool", "windowmove", self.window, "0", "0")
        # The frame or, by the window's gravity, its inner area goes to the corner.
        wait_until(lambda: max(self.desktop.outer_geometry(self.window)[:2]) <= 0, timeout=3, what="the move")
        self.click_change()
        return self.desktop.find_window("How Many Dices")

    def main_thread_switches(self):
        """How often the program's main thread has been switched out: still while the thread sleeps."""
        with open(f"/proc/{self.process.pid}/task/{self.process.pid}/status") as status:
            return sum(int(line.split()[1]) for line in status if "ctxt_switches" in line)

    def wait_resting(self, timeout=15):
        """Until the main thread sleeps through two reveal periods: no roll going on, input handled."""
        def resting():
            before = self.main_thread_switches()
            time.sleep(0.65)
            return self.main_thread_switches() == before
        wait_until(resting, timeout, step=0, what="the program to rest")

    def click_launch(self):
        self.desktop.click_inner(self.window, round(40 * self.desktop.ratio), round(141 * self.desktop.ratio))

    def click_change(self):
        self.desktop.click_inner(self.window, round(40 * self.desktop.ratio), round(166 * self.desktop.ratio))

    def tray(self):
        """The tray's screen pixels: 128 rows, or 128 times the desktop's ratio."""
        x, y, w, _ = self.desktop.inner_geometry(self.window)
        return self.desktop.grab(x, y, w, round(128 * self.desktop.ratio))

    def faces(self, count=None):
        """What the tray shows now: see faces_in."""
        return faces_in(self.tray(), count)

    def wait_exit(self, timeout=10):
        return self.process.wait(timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr = self.output()


class DesktopTest(unittest.TestCase):
    """Each test gets its own desktop and may start the program on it; a subclass may set the
    desktop's screen size and Xft.dpi."""
    screen = SCREEN
    dpi = None

    def setUp(self):
        if not BINARY:
            self.fail("TUMBLORA_BINARY is not set")
        try:
            self.desktop = Desktop(self.screen, dpi=self.dpi)
        except xwayland.CompositorUnavailable as reason:
            self.skipTest(str(reason))
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.stop()
        self.desktop.close()

    def launch(self, extra_env=None):
        app = Tumblora(self.desktop, extra_env)
        self.apps.append(app)
        return app
