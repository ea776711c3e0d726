"""The display going away under the program, as at a logout, a restarted X server or a dropped ssh -X
link: in every state the program can be in it ends at once with status 1 and one line of its own,
never by a signal. (A Wayland compositor going away: test_desktop.py.) Only the window manager going
away is no reason to stop: the program goes on rolling.

With TUMBLORA_SANITIZED set (the sanitizer build's run), the program carries the sanitizers' settings
and no report of theirs may come out on the way down.
"""
import os
import subprocess
import unittest

from desktop import BINARY, Desktop, DesktopTest, Tumblora, face_cells, wait_until
from test_leaks import REPORTS, sanitized_tumblora

LOST = "tumblora: lost the connection to the display; closing"
SANITIZED = bool(os.environ.get("TUMBLORA_SANITIZED"))
DARK = (17, 17, 17)


def the_prompt(desktop, app):
    desktop.find_window("How Many Dices")


def the_error_box(desktop, app):
    app.answer_prompt("9")
    desktop.find_window("Error")


def at_rest(desktop, app):
    app.start("3")


def mid_roll(desktop, app):
    app.start("6")
    app.click_launch()
    x, y, _, _ = desktop.inner_geometry(app.window)
    wait_until(lambda: (row := desktop.grab(x, y + 64, 768, 1)[0]) and row[64] != DARK and row[704] == DARK,
               timeout=5, step=0.05, what="the roll to be under way")


def the_count_change_prompt(desktop, app):
    app.start("3")
    app.click_change()
    desktop.find_window("How Many Dices")


def server_killed(desktop, app):
    desktop.xvfb.kill()


def connection_killed(desktop, app):
    """The server closes the program's connection (xdotool windowkill, XKillClient)."""
    window = app.window or desktop.find_window("How Many Dices")
    desktop.x("xdotool", "windowkill", window)


class XServerLossTest(unittest.TestCase):
    def setUp(self):
        if not BINARY:
            self.fail("TUMBLORA_BINARY is not set")

    def test_every_state_ends_with_status_1_and_one_line(self):
        null_output = {"ALSOFT_DRIVERS": "null", "ALSOFT_CONF": os.devnull}  # mixing while the sound plays
        cases = (
            ("the prompt", the_prompt, server_killed),
            ("the error box", the_error_box, server_killed),
            ("at rest", at_rest, server_killed),
            ("mid-roll, the sound playing", mid_roll, server_killed),
            ("the count-change prompt", the_count_change_prompt, server_killed),
            ("at rest, the connection killed", at_rest, connection_killed),
        )
        for state, reach, lose in cases:
            with self.subTest(state):
                desktop = Desktop()
                app = sanitized_tumblora(desktop, null_output) if SANITIZED else Tumblora(desktop, null_output)
                try:
                    reach(desktop, app)
                    self.assertIsNone(app.process.poll(), "running before the display went away")
                    lose(desktop, app)
                    try:
                        status = app.process.wait(2)
                    except subprocess.TimeoutExpired:
                        self.fail(f"still running 2 s after the display went away: {app.output()[-3000:]!r}")
                    output = app.output()
                    self.assertEqual(status, 1, output[-3000:])
                    self.assertEqual(output, LOST + "\n")
                    self.assertFalse(any(line.startswith(REPORTS) for line in output.splitlines()))
                finally:
                    app.stop()
                    desktop.close()


class WindowManagerLossTest(DesktopTest):
    def test_without_its_window_manager_it_still_rolls(self):
        app = self.launch()
        wid = app.start("2")
        self.desktop.wm.kill()
        self.desktop.wm.wait()
        app.click_launch()
        faces = face_cells()
        wait_until(lambda: all([row[k * 128:(k + 1) * 128] for row in app.tray()] in faces for k in range(2)),
                   timeout=5, step=0.1, what="both dice to show a whole face")
        self.assertIsNone(app.process.poll(), "still running")
        self.assertIn("IsViewable", self.desktop.x("xwininfo", "-id", wid))


if __name__ == "__main__":
    unittest.main()
