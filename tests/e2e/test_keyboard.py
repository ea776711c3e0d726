"""The keyboard alone: LAUNCH holds the focus whenever the window appears, so Space or Enter rolls at
once, once however long the key is held; Tab and Shift+Tab go between the two buttons and nowhere
else."""
import time
import unittest

from desktop import DARK, DesktopTest, faces_in, wait_until


class KeyboardTest(DesktopTest):
    def slots(self, app):
        """What each slot shows: a face value, 0 when dark, None for anything else (the banner)."""
        tray = app.tray()
        dark = lambda k: all(px == DARK for row in tray[::8] for px in row[k * 128:(k + 1) * 128:8])
        return [value if value else 0 if dark(k) else None for k, value in enumerate(faces_in(tray))]

    def assert_rolls(self, app, *keys):
        """The keys start a roll: the tray turns dark, then every die shows a face."""
        self.desktop.key(*keys)
        # The last slot stays dark for a whole tick at least: a roll has begun once it is dark.
        wait_until(lambda: self.slots(app)[-1] == 0, timeout=3, step=0.01, what=f"{keys} to start a roll")
        wait_until(lambda: all(self.slots(app)), timeout=4, step=0.1, what="every die to show a face")

    def assert_changes_the_count(self, app, keys, answer, width):
        """The keys press the second button; the window comes back `width` wide (a new count)."""
        self.desktop.key(*keys)
        app.answer_prompt(answer)
        wid = app.main_window()
        wait_until(lambda: self.desktop.inner_geometry(wid)[2] == width and self.desktop.active_window() == wid
                   and "IsViewable" in self.desktop.x("xwininfo", "-id", wid), what="the window back, resized")

    def test_space_and_enter_roll_as_soon_as_the_window_appears(self):
        for key in ("space", "Return"):
            with self.subTest(key=key):
                app = self.launch()
                app.answer_prompt("3")
                wid = app.main_window()
                wait_until(lambda: self.desktop.active_window() == wid, what="the window to take the focus")
                self.assert_rolls(app, key)
                app.stop()

    def test_a_held_key_rolls_once(self):
        """Held past the server's repeat delay, a key sends repeats; a second roll started by one of
        them would cut the first short and leave its first slots dark."""
        app = self.launch()
        app.start("4")
        self.desktop.x("xset", "r", "rate", "200", "30")
        for key in ("Return", "space", "Return", "space"):
            with self.subTest(key):
                self.desktop.x("xdotool", "keydown", key)
                time.sleep(1.0)
                self.desktop.x("xdotool", "keyup", key)
                time.sleep(1.6)  # four ticks after the last repeat: any roll started is over
                self.assertTrue(all(self.slots(app)), f"every die shows a face: {self.slots(app)}")

    def test_tab_and_shift_tab_go_between_the_buttons_only(self):
        app = self.launch()
        app.start("3")
        # Tab from LAUNCH reaches the second button; after the count change LAUNCH has the focus again.
        self.assert_changes_the_count(app, ("Tab", "space"), "2", 256)
        self.assert_rolls(app, "Return")
        # Shift+Tab from LAUNCH wraps round to the second button: the tray is no stop on the way.
        self.assert_changes_the_count(app, ("shift+Tab", "Return"), "3", 384)
        # Two Tabs come back to LAUNCH.
        self.assert_rolls(app, "Tab", "Tab", "space")
        # And Shift+Tab twice as well.
        self.assert_rolls(app, "shift+Tab", "shift+Tab", "Return")


if __name__ == "__main__":
    unittest.main()
