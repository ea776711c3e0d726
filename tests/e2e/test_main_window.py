"""The prompt, the main window and closing it, on a real X server with a real window manager."""
import unittest

from desktop import DARK, DesktopTest, wait_until


class MainWindowTest(DesktopTest):
    def centred_origin(self, outer_w, outer_h):
        sw, sh = self.desktop.screen
        return (sw - min(sw, outer_w)) // 2, (sh - min(sh, outer_h)) // 2

    def test_the_prompt_comes_first_centred_and_in_front(self):
        app = self.launch()
        prompt = self.desktop.find_window("How Many Dices")
        self.assertTrue(self.desktop.window_gone("Tumblora"), "no main window before the answer")
        wait_until(lambda: self.desktop.active_window() == prompt, what="the prompt to be active")
        x, y, w, h = self.desktop.outer_geometry(prompt)
        self.assertLessEqual(abs(x - self.centred_origin(w, h)[0]), 1)
        self.assertLessEqual(abs(y - self.centred_origin(w, h)[1]), 1)
        app.answer_prompt("2")
        app.main_window()

    def test_the_window_is_sized_centred_on_top_and_fixed(self):
        for answer, width in (("4", 512), ("1", 256)):
            with self.subTest(answer=answer):
                app = self.launch()
                wid = app.start(answer)
                _, _, inner_w, inner_h = self.desktop.inner_geometry(wid)
                self.assertEqual((inner_w, inner_h), (width, 178))
                wait_until(lambda: (g := self.desktop.outer_geometry(wid))[:2] == self.centred_origin(*g[2:]),
                           timeout=3, what="the window to sit centred")
                self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.prop(wid, "_NET_WM_STATE"))
                self.assertEqual(self.desktop.size_hints(wid), ((width, 178), (width, 178)))
                self.assertEqual(self.desktop.prop(wid, "WM_NAME").split("=", 1)[1].strip(), '"Tumblora"')
                # Motif hints: functions move and close only; decorations border, title and menu only.
                # Motif hints: no minimise or maximise, in what the window allows or what it shows.
                motif = [int(v, 0) for v in self.desktop.prop(wid, "_MOTIF_WM_HINTS").split("=", 1)[1].split(",")]
                flags, functions, decorations = motif[0], motif[1], motif[2]
                self.assertTrue(flags & 1 and flags & 2)
                self.assertEqual(functions & (0x08 | 0x10), 0)
                self.assertTrue(functions & 0x20, "close allowed")
                self.assertEqual(decorations & (0x20 | 0x40), 0)
                self.desktop.close_through_wm(wid)
                self.assertEqual(app.wait_exit(), 0)

    def test_a_rejected_answer_shows_its_box_then_five_dice(self):
        for typed, title in (("9", "Error"), ("", "Erreur")):
            with self.subTest(typed=typed):
                app = self.launch()
                app.answer_prompt(typed)
                box = self.desktop.find_window(title)
                self.assertTrue(self.desktop.window_gone("Tumblora"))
                app.acknowledge_box(title)
                wid = app.main_window()
                self.assertEqual(self.desktop.inner_geometry(wid)[2:], (640, 178))
                self.desktop.close_through_wm(wid)
                self.assertEqual(app.wait_exit(), 0)

    def test_the_close_box_ends_the_program_with_status_0(self):
        app = self.launch()
        wid = app.start("3")
        x, y, w, _ = self.desktop.outer_geometry(wid)
        left, right, top, _ = self.desktop.frame_extents(wid)
        # openbox puts the close box at the right end of the title bar
        self.desktop.x("xdotool", "mousemove", str(x + w - right - 9), str(y + top // 2), "click", "1")
        self.assertEqual(app.wait_exit(), 0)

    def test_closing_in_the_middle_of_a_roll(self):
        app = self.launch()
        wid = app.start("6")
        app.click_launch()
        x, y, _, _ = self.desktop.inner_geometry(wid)
        # Some faces shown, the last slot still dark: the roll is going on.
        wait_until(lambda: (row := self.desktop.grab(x, y + 64, 768, 1)[0]) and row[64] != DARK and row[704] == DARK,
                   timeout=5, step=0.05, what="the roll to be under way")
        self.desktop.close_through_wm(wid)
        self.assertEqual(app.wait_exit(), 0)

    def test_pointer_activity_over_the_tray_changes_nothing(self):
        app = self.launch()
        wid = app.start("3")
        before = app.tray()
        for x, y in ((10, 10), (200, 60), (370, 120)):
            self.desktop.move_pointer_inner(wid, x, y)
        for button in (1, 3, 4, 5):
            self.desktop.click_inner(wid, 150, 64, button)
        self.desktop.x("xdotool", "click", "--repeat", "2", "1")
        self.assertTrue(self.desktop.window_gone("How Many Dices"))
        app.handled_all_input()
        self.assertEqual(app.tray(), before)
        self.assertIsNone(app.process.poll())

    def test_a_prompt_from_the_window_suspends_it_and_gives_it_back(self):
        app = self.launch()
        wid = app.start("3")
        banner = app.tray()
        app.click_change()
        self.desktop.find_window("How Many Dices")
        self.assertNotIn("_NET_WM_STATE_ABOVE", self.desktop.prop(wid, "_NET_WM_STATE"))
        self.assertIn("IsViewable", self.desktop.x("xwininfo", "-id", wid))
        app.click_launch()  # the window takes no input while the prompt is open
        app.answer_prompt("3")
        wait_until(lambda: self.desktop.window_gone("How Many Dices"), what="the prompt to close")
        wid_after = app.main_window()
        self.assertEqual(wid_after, wid, "the same window, not a new one")
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.prop(wid, "_NET_WM_STATE"),
                   what="stay-on-top to come back")
        # Had the click come through, a roll would have followed: the banner would be gone.
        app.handled_all_input()
        self.assertEqual(app.tray(), banner)


if __name__ == "__main__":
    unittest.main()
