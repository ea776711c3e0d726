"""The windows' place and stacking under each window manager people use (TUMBLORA_WM picks it): the
prompt and the main window centred, count changes keeping the frame's corner and the window in the
window manager's hands, the window above an ordinary window just activated, the close box."""
import re
import unittest

from desktop import DARK, DesktopTest, ProbeWindow, wait_until

PROMPT = "How Many Dices"

# (answer typed, key that ends the prompt, rejection box that follows, inner width after): other
# widths, the same width again and again, and Escape's rejection box ending on the previous width's
# neighbour.
CHANGES = (
    ("3", "Return", None, 384),
    ("3", "Return", None, 384),
    ("3", "Return", None, 384),
    ("3", "Return", None, 384),
    ("1", "Return", None, 256),
    ("2", "Return", None, 256),
    ("", "Escape", "Erreur", 640),
    ("5", "Return", None, 640),
    ("6", "Return", None, 768),
)


class WindowManagerTest(DesktopTest):
    def assert_centred(self, wid, what):
        """The frame centred within a pixel: at once, or moved there once the window manager framed it."""
        sw, sh = self.desktop.screen

        seen = []

        def centred():
            seen[:] = [x, y, w, h] = self.desktop.outer_geometry(wid)
            return abs(x - (sw - w) / 2) <= 1 and abs(y - (sh - h) / 2) <= 1
        try:
            wait_until(centred, timeout=3)
        except AssertionError:
            self.fail(f"{what}: frame {tuple(seen)} not centred on {self.desktop.screen}")

    def assert_managed(self, wid, what):
        """Mapped, framed and listed by the window manager: within the user's reach."""
        self.assertIn("IsViewable", self.desktop.x("xwininfo", "-id", wid), what)
        self.assertNotEqual(int(self.desktop.frame_window(wid), 0), int(wid, 0), f"{what}: not in a frame")
        listed = re.findall(r"0x[0-9a-f]+", self.desktop.x("xprop", "-root", "_NET_CLIENT_LIST"))
        self.assertIn(int(wid, 0), [int(w, 16) for w in listed], f"{what}: not in the client list")

    def offers_above(self):
        return "_NET_WM_STATE_ABOVE" in self.desktop.x("xprop", "-root", "_NET_SUPPORTED")

    def stacked_above(self, upper, lower):
        """The upper window's frame comes before the lower one's among the root's children (xwininfo
        lists them top first), and its pixels show."""
        children = re.findall(r"^\s+(0x[0-9a-f]+)", self.desktop.x("xwininfo", "-root", "-children"), re.M)
        order = [int(w, 16) for w in children]
        if order.index(int(self.desktop.frame_window(upper), 0)) > order.index(int(self.desktop.frame_window(lower), 0)):
            return False
        x, y, _, _ = self.desktop.inner_geometry(upper)
        return self.desktop.grab(x + 2, y + 2, 1, 1)[0][0] == DARK

    def answer_when_centred(self, app, typed, key="Return"):
        prompt = self.desktop.find_window(PROMPT)
        wait_until(lambda: self.desktop.managed(prompt), what="the prompt to be framed")
        self.assert_centred(prompt, "the prompt")
        app.answer_prompt(typed, key)

    def test_placed_kept_and_above_on_this_window_manager(self):
        wm = self.desktop.wm_name
        app = self.launch()
        self.answer_when_centred(app, "2")
        wid = app.main_window()
        app.wait_settled()
        self.assert_centred(wid, "the main window")
        self.assert_managed(wid, "the main window")
        if self.offers_above():
            self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.prop(wid, "_NET_WM_STATE"))
        corner = self.desktop.outer_geometry(wid)[:2]

        for typed, key, box, width in CHANGES:
            what = f"{wm}, after {key} on {typed!r}"
            app.click_change()
            self.answer_when_centred(app, typed, key)
            if box:
                wait_until(lambda: self.desktop.managed(self.desktop.find_window(box)), what="the box to be framed")
                self.assert_centred(self.desktop.find_window(box), f"{what}: the {box} box")
                app.acknowledge_box(box)
            wait_until(lambda: self.desktop.window_gone(PROMPT), what="the prompt to close")
            self.assertEqual(app.main_window(), wid, f"{what}: the same window")
            wait_until(lambda: self.desktop.inner_geometry(wid)[2] == width, what=f"{what}: the width {width}")
            app.wait_settled()
            try:
                wait_until(lambda: self.desktop.outer_geometry(wid)[:2] == corner, timeout=3)
            except AssertionError:
                self.fail(f"{what}: the frame's corner at {self.desktop.outer_geometry(wid)[:2]}, not {corner}")
            self.assert_managed(wid, what)

        ordinary = ProbeWindow(self.desktop.display, "tumblora-e2e-ordinary", (900, 700))
        try:
            wait_until(lambda: self.desktop.managed(hex(ordinary.id)), what="the ordinary window to be framed")
            self.desktop.x("xdotool", "windowactivate", hex(ordinary.id))
            wait_until(lambda: int(self.desktop.active_window() or 0) == ordinary.id,
                       what="the ordinary window to be active")
            if self.offers_above():
                self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.prop(wid, "_NET_WM_STATE"))
            wait_until(lambda: self.stacked_above(wid, hex(ordinary.id)), timeout=3,
                       what="the main window to stay above the active ordinary window")
        finally:
            ordinary.close()

        self.desktop.close_through_wm(wid)
        self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
