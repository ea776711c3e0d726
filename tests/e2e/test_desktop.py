"""Tumblora among the other programs of a desktop: its icon and window class on the real windows, X11
chosen over Wayland when both are there, Wayland alone, and one clear line instead of a core dump
without a display."""
import os
import re
import resource
import socket
import subprocess
import tempfile
import unittest

from desktop import ASSETS, BINARY, DesktopTest, end_process, face_cells, wait_until

CANNOT_OPEN = "tumblora: cannot open a display: "
# The menu entry's file name, which a Wayland compositor matches against the window's app id.
APP_ID = "io.github.tumblora.tumblora"
# The sizes a window manager picks from, each the committed picture drawn for that size.
WINDOW_ICON_SIZES = [16, 32, 48, 64, 128]


def icon_pixels(size):
    """The committed icon of one size as (alpha, red, green, blue) per pixel, row by row."""
    raw = subprocess.run(["convert", os.path.join(ASSETS, "icons", f"{size}.png"), "-depth", "8", "rgba:-"],
                         check=True, capture_output=True).stdout
    return [(raw[i + 3], raw[i], raw[i + 1], raw[i + 2]) for i in range(0, len(raw), 4)]


def window_icons(desktop, wid):
    """Every picture in the window's _NET_WM_ICON as (width, height, [(a, r, g, b), ...])."""
    out = desktop.x("xprop", "-id", wid, "-notype", "-f", "_NET_WM_ICON", "32c", " = $0+\n", "_NET_WM_ICON")
    if "=" not in out:
        return []
    values = [int(v) for v in out.split("=", 1)[1].split(",")]
    icons = []
    while len(values) >= 2:
        w, h = values[0], values[1]
        argb = values[2:2 + w * h]
        icons.append((w, h, [(v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255) for v in argb]))
        values = values[2 + w * h:]
    return icons


def differing_pixels(expected, actual):
    """Indices of pixels that differ. The toolkit keeps pictures with premultiplied colour, so a
    translucent pixel's colour may come back one step off once multiplied by its alpha."""
    wrong = []
    for i, ((ea, *ergb), (aa, *argb)) in enumerate(zip(expected, actual)):
        if ea != aa or any(abs(e * ea - a * aa) > 255 for e, a in zip(ergb, argb)):
            wrong.append(i)
    return wrong


class DesktopCitizenTest(DesktopTest):
    def assert_carries_icon_and_class(self, wid):
        wm_class = self.desktop.prop(wid, "WM_CLASS").split("=", 1)[1].strip()
        self.assertEqual(wm_class, '"tumblora", "Tumblora"')
        icons = window_icons(self.desktop, wid)
        self.assertEqual(sorted((w, h) for w, h, _ in icons), [(size, size) for size in WINDOW_ICON_SIZES])
        for w, _, pixels in icons:
            expected = icon_pixels(w)
            self.assertEqual(len(expected), w * w)
            wrong = differing_pixels(expected, pixels)
            self.assertEqual(wrong, [], f"{len(wrong)} pixels of the {w}-pixel icon differ, first at {wrong[:1]}")

    def test_the_prompt_and_the_main_window_carry_the_icon_and_the_class(self):
        app = self.launch()
        self.assert_carries_icon_and_class(self.desktop.find_window("How Many Dices"))
        wid = app.start("3")
        self.assert_carries_icon_and_class(wid)
        self.desktop.close_through_wm(wid)
        self.assertEqual(app.wait_exit(), 0)

    def test_with_wayland_beside_x11_it_runs_on_x11_on_top_and_centred(self):
        # A socket that accepts connections and never speaks stands in for the compositor: had the
        # program gone to Wayland, no window would ever reach the X server.
        path = os.path.join(self.desktop.tmp, "wayland-tumblora")
        compositor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        compositor.bind(path)
        compositor.listen(4)
        self.addCleanup(compositor.close)
        app = self.launch({"WAYLAND_DISPLAY": "wayland-tumblora", "XDG_SESSION_TYPE": "wayland"})
        wid = app.start("2")
        self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.prop(wid, "_NET_WM_STATE"))
        x, y, w, h = self.desktop.outer_geometry(wid)
        sw, sh = self.desktop.screen
        self.assertEqual((x, y), ((sw - w) // 2, (sh - h) // 2))
        self.desktop.close_through_wm(wid)
        self.assertEqual(app.wait_exit(), 0)


DARK_PIXEL = b"\x11\x11\x11"


def dark_runs(raw, width, height, length):
    """(x, y) of every screen row holding exactly `length` dark pixels side by side."""
    found = []
    run = DARK_PIXEL * length
    for y in range(height):
        row = raw[y * width * 3:(y + 1) * width * 3]
        for match in re.finditer(re.escape(run), row):
            x = match.start()
            if x % 3 == 0 and row[x - 3:x] != DARK_PIXEL and row[x + len(run):x + len(run) + 3] != DARK_PIXEL:
                found.append((x // 3, y))
    return found


class WaylandAloneTest(DesktopTest):
    """A Wayland compositor (weston, drawing into the private X server) and no DISPLAY for Tumblora."""

    def setUp(self):
        super().setUp()
        self.app = None
        # weston draws its own pointer into what it shows: keep the X pointer off its window, or the
        # arrow may sit on the very pixels the test reads.
        self.desktop.x("xdotool", "mousemove", "0", "0")
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--socket=wayland-tumblora", "--idle-time=0"],
            env=self.desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(os.path.join(self.desktop.tmp, "wayland-tumblora")), what="weston")

    def tearDown(self):
        # The program and the compositor go before the X server they draw into.
        for process in (self.app, self.weston):
            end_process(process)
        super().tearDown()

    def start_on_wayland(self):
        """The program with the compositor as its only display. libwayland-client writes every request
        and event to the log: the only way to see the program's surfaces from outside the compositor.
        Returns the program and a function that reads the log."""
        log_path = os.path.join(self.desktop.tmp, "wayland.log")
        env = {k: v for k, v in self.desktop.env.items() if k != "DISPLAY"}
        env.update(WAYLAND_DISPLAY="wayland-tumblora", WAYLAND_DEBUG="client",
                   ALSOFT_DRIVERS="tumblora-no-such-backend")
        with open(log_path, "w") as log:
            self.app = subprocess.Popen([BINARY], env=env, stdout=log, stderr=log)

        def read_log():
            with open(log_path, errors="replace") as log:
                return log.read()
        return self.app, read_log

    @staticmethod
    def focused(read_log, title):
        text = read_log()
        at = text.find(f'set_title("{title}")')
        return at >= 0 and re.search(r"wl_keyboard@\d+\.enter\(", text[at:])

    def test_the_compositor_going_away_ends_it_with_status_1(self):
        app, read_log = self.start_on_wayland()
        wait_until(lambda: self.focused(read_log, "How Many Dices"), what="the prompt to take the keyboard")
        self.weston.kill()
        self.weston.wait()
        self.assertEqual(app.wait(2), 1)

    def test_it_still_runs_asks_opens_its_window_and_rolls(self):
        app, read_log = self.start_on_wayland()
        focused = lambda title: self.focused(read_log, title)
        wait_until(lambda: focused("How Many Dices"), what="the prompt to take the keyboard")
        # The keys go to the compositor's own X window: it must hold the X focus first.
        wait_until(lambda: "Weston" in self.desktop.x("xprop", "-id", self.desktop.active_window() or "0",
                                                       "WM_CLASS", check=False),
                   what="the compositor to hold the X focus")
        self.desktop.type_text("3")
        self.desktop.key("Return")
        wait_until(lambda: focused("Tumblora"), what="the main window to take the keyboard")
        text = read_log()
        main_window = text[text.find('set_title("How Many Dices")'):]  # the prompt's own requests come before
        for request in ("set_min_size(384, 178)", "set_max_size(384, 178)", f'set_app_id("{APP_ID}")'):
            self.assertIn(request, main_window)

        width, height = self.desktop.screen

        def screen():
            return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.desktop.env,
                                  check=True, capture_output=True).stdout

        # The tray's top row: 384 dark pixels, wherever the compositor put the window.
        x, y = wait_until(lambda: (dark_runs(screen(), width, height, 384) or [None])[0], what="the tray")
        self.desktop.key("space")  # LAUNCH holds the keyboard focus
        faces = face_cells()

        def a_die_shows_a_face():
            raw = screen()
            for left in range(x, x + 384, 128):
                cell = [[tuple(raw[((y + r) * width + left + c) * 3:((y + r) * width + left + c) * 3 + 3])
                         for c in range(128)] for r in range(128)]
                if cell in faces:
                    return True
            return False

        wait_until(a_die_shows_a_face, what="a die to show a whole face")
        self.assertIsNone(app.poll(), "still running")


def unused_x_display():
    for number in range(4242, 4342):
        if not any(os.path.exists(p) for p in (f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise RuntimeError("no free X display number")


class NoDisplayTest(unittest.TestCase):
    def setUp(self):
        if not BINARY:
            self.fail("TUMBLORA_BINARY is not set")

    def run_without_display(self, extra_env, cwd, runtime):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")}
        env["XDG_RUNTIME_DIR"] = runtime
        env.update(extra_env)

        def allow_core_dumps():
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

        return subprocess.run([BINARY], env=env, cwd=cwd, preexec_fn=allow_core_dumps, capture_output=True,
                              text=True, timeout=30)

    def test_one_line_and_status_1_without_a_display(self):
        display = unused_x_display()
        cases = (
            # (what is there, environment, what the line must name)
            ("no display at all", {}, "no X11 or Wayland display is available (is DISPLAY set?)"),
            ("an X11 display nobody serves", {"DISPLAY": display},
             f'X11 display "{display}" does not answer'),
            ("a Wayland socket that is not there", {"WAYLAND_DISPLAY": "wayland-gone"},
             'Wayland display "wayland-gone" does not answer'),
            ("both, neither answering", {"DISPLAY": display, "WAYLAND_DISPLAY": "wayland-gone"},
             f'X11 display "{display}" does not answer and the Wayland display "wayland-gone" does not'),
            # Asked for X11 explicitly: a live Wayland socket must not be taken instead.
            ("QT_QPA_PLATFORM=xcb beside a live Wayland socket",
             {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": "wayland-live"},
             'QT_QPA_PLATFORM is "xcb", but DISPLAY is not set'),
        )
        for what, extra_env, named in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as cwd, \
                    tempfile.TemporaryDirectory() as runtime:
                live = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                live.bind(os.path.join(runtime, "wayland-live"))
                live.listen(4)
                try:
                    result = self.run_without_display(extra_env, cwd, runtime)
                finally:
                    live.close()
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith(CANNOT_OPEN), lines[0])
                self.assertIn(named, lines[0])
                self.assertEqual(result.stdout, "")
                self.assertEqual(os.listdir(cwd), [], "no core file")


if __name__ == "__main__":
    unittest.main()
