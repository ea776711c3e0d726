"""The second button on the real window: asked again, refitted where the user left it, on top again."""
import unittest

from desktop import DARK, DesktopTest, wait_until


class CountChangeTest(DesktopTest):
    def test_from_six_dice_to_two_where_the_user_moved_the_window(self):
        app = self.launch()
        wid = app.start("6")
        centred = self.desktop.outer_geometry(wid)[:2]
        self.desktop.x("xdotool", "windowmove", wid, "120", "90")
        wait_until(lambda: self.desktop.outer_geometry(wid)[0] < 200, timeout=3, what="the move")
        x0, y0, w0, h0 = self.desktop.outer_geometry(wid)

        app.click_change()
        app.answer_prompt("2")
        wait_until(lambda: self.desktop.window_gone("How Many Dices"), what="the prompt to close")
        wid = app.main_window()
        wait_until(lambda: self.desktop.inner_geometry(wid)[2] == 256, what="the window to narrow")
        app.wait_settled()
        # The frame may reach its place a moment after the narrowing; it must get there.
        wait_until(lambda: self.desktop.outer_geometry(wid)[:2] == (x0, y0), timeout=3,
                   what=f"the outer frame to keep its top-left corner {(x0, y0)}")
        x1, y1, w1, h1 = self.desktop.outer_geometry(wid)
        self.assertEqual(w0 - w1, 512)
        self.assertEqual(h1, h0)
        self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.prop(wid, "_NET_WM_STATE"))
        self.assertEqual(self.desktop.size_hints(wid)[1], (256, 178))

        # The banner fits the narrower tray, and the buttons follow: LAUNCH at its new width still rolls.
        tray = app.tray()
        self.assertEqual(len(tray[0]), 256)
        self.assertEqual(tray[2][2], DARK)
        self.assertTrue(any(px == (255, 255, 255) for row in tray[40:90] for px in row))
        self.desktop.click_inner(wid, 250, 141)
        wait_until(lambda: all(px == DARK for px in app.tray()[64][140:250]), timeout=3,
                   what="LAUNCH at the right end to darken the right half")
        self.desktop.close_through_wm(wid)
        self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
