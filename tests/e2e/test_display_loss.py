"""The display going away under the program, as at a logout, a restarted X server or a dropped ssh -X
link: in every state the program can be in it ends at once with status 1 and one line of its own,
never by a signal; so too with its standard error a pipe nobody reads any more or closed, and when
the display dies while the program is still connecting to it. (A Wayland compositor going away:
test_desktop.py.) Only the window manager going away is no reason to stop: the program goes on rolling.

With TUMBLORA_SANITIZED set (the sanitizer build's run), the program carries the sanitizers' settings
and no report of theirs may come out on the way down.
"""
import os
import subprocess
import time
import unittest

from desktop import BINARY, DARK, Desktop, DesktopTest, Tumblora, wait_until
from test_desktop import CANNOT_OPEN
from test_leaks import REPORTS, sanitized_tumblora

LOST = "tumblora: lost the connection to the display; closing"
SANITIZED = bool(os.environ.get("TUMBLORA_SANITIZED"))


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
            # Logging rules that silence the toolkit's warnings silence the one about the lost connection.
            ("mid-roll, the toolkit's warnings silenced", mid_roll, server_killed, {"QT_LOGGING_RULES": "*.warning=false"}),
        )
        for state, reach, lose, *more in cases:
            with self.subTest(state):
                desktop = Desktop()
                env = dict(null_output, **(more[0] if more else {}))
                app = sanitized_tumblora(desktop, env) if SANITIZED else Tumblora(desktop, env)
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


def started_with(desktop, redirection, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
    """The program started through the shell with a redirection of its own ("2>&-" closes standard
    error); exec keeps the program's own process and status."""
    env = dict(desktop.env if env is None else env)
    env.setdefault("ALSOFT_DRIVERS", "tumblora-no-such-backend")
    return subprocess.Popen(["sh", "-c", f'exec "$0" {redirection}', BINARY], env=env, stdout=stdout, stderr=stderr)


class BrokenStandardErrorTest(unittest.TestCase):
    """A dropped ssh -X link takes the terminal with it: standard output and error are a pipe whose
    reader is gone, or were closed by whoever started the program."""

    def setUp(self):
        if not BINARY:
            self.fail("TUMBLORA_BINARY is not set")

    def start(self, desktop, how):
        if how == "a pipe nobody reads":
            read_end, write_end = os.pipe()
            process = started_with(desktop, "", stdout=write_end, stderr=write_end)
            os.close(write_end)
            os.close(read_end)
            return process
        return started_with(desktop, ">&- 2>&-")

    def test_the_display_going_away_ends_it_with_status_1_not_a_signal(self):
        for how in ("a pipe nobody reads", "closed"):
            with self.subTest(how):
                desktop = Desktop()
                process = self.start(desktop, how)
                try:
                    desktop.find_window("How Many Dices")
                    desktop.xvfb.kill()
                    self.assertEqual(process.wait(5), 1)
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                    desktop.close()

    def test_without_a_display_it_ends_with_status_1_not_a_signal(self):
        # Without the audio library's JACK backend, which blocks SIGPIPE as a side effect of loading.
        env = dict(os.environ, DISPLAY=":9999", ALSOFT_DRIVERS="-jack")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        read_end, write_end = os.pipe()
        process = subprocess.Popen([BINARY], env=env, stdout=write_end, stderr=write_end)
        os.close(write_end)
        os.close(read_end)
        self.assertEqual(process.wait(10), 1)

    def test_with_standard_error_closed_and_no_runtime_folder_the_prompt_still_comes(self):
        """The connection to the display must not land on the closed descriptor, where the toolkit's
        warnings would go into the X socket."""
        desktop = Desktop()
        env = dict(desktop.env)
        env.pop("XDG_RUNTIME_DIR")
        process = started_with(desktop, "2>&-", env=env)
        try:
            desktop.find_window("How Many Dices")
            self.assertIsNone(process.poll())
        finally:
            process.kill()
            process.wait()
            desktop.close()


class LossWhileConnectingTest(unittest.TestCase):
    """The server dies in the first moments, between the program's own look at the display and the
    toolkit's connection, or while the toolkit sets itself up: one line, status 1, never a core."""

    def setUp(self):
        if not BINARY:
            self.fail("TUMBLORA_BINARY is not set")

    def test_the_server_killed_at_each_moment_of_the_start(self):
        for delay in (0.0, 0.005, 0.012, 0.02, 0.03, 0.045, 0.08):
            with self.subTest(delay=delay):
                desktop = Desktop()
                app = Tumblora(desktop)
                try:
                    time.sleep(delay)
                    desktop.xvfb.kill()
                    try:
                        status = app.process.wait(10)
                    except subprocess.TimeoutExpired:
                        self.fail(f"still running after the server died {delay} s into the start")
                    output = app.output()
                    self.assertEqual(status, 1, output[-3000:])
                    lines = output.splitlines()
                    self.assertEqual(len(lines), 1, output[-3000:])
                    self.assertTrue(lines[0] == LOST or lines[0].startswith(CANNOT_OPEN), output)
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
        wait_until(lambda: None not in app.faces(2),
                   timeout=5, step=0.1, what="both dice to show a whole face")
        self.assertIsNone(app.process.poll(), "still running")
        self.assertIn("IsViewable", self.desktop.x("xwininfo", "-id", wid))


if __name__ == "__main__":
    unittest.main()
