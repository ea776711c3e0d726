"""LAUNCH on the real window: the tray turns dark at once, then every die shows one whole face."""
import time
import unittest

from desktop import DesktopTest, face_cells, wait_until

DARK = (17, 17, 17)


def slot(tray, k):
    return [row[k * 128:(k + 1) * 128] for row in tray]


class RollTest(DesktopTest):
    @classmethod
    def setUpClass(cls):
        cls.faces = face_cells()

    def face_in(self, tray, k):
        """The face value a slot shows exactly, or None."""
        square = slot(tray, k)
        for value, cell in enumerate(self.faces, start=1):
            if square == cell:
                return value
        return None

    def test_six_dice_fill_the_tray_edge_to_edge(self):
        app = self.launch()
        app.start("6")
        app.click_launch()
        # The first face may land at any moment within one tick of the click, so the slots after the
        # first are the ones to watch: they stay dark for at least a whole tick, however slow the
        # screen grabs are on a busy machine.
        tray = wait_until(lambda: (t := app.tray()) and all(px == DARK for px in t[64][128::16]) and t, timeout=2,
                          step=0.005, what="the tray to turn dark")
        self.assertTrue(all(px == DARK for row in tray[::8] for px in row[128::8]), "dark after the first slot")
        self.assertTrue(all(px == DARK for row in tray[::8] for px in row[:128:8]) or
                        self.face_in(tray, 0) is not None, "the first slot dark, or already showing its first face")
        # Six ticks of 300 ms; a loaded machine may take longer to show them.
        values = wait_until(lambda: (v := [self.face_in(app.tray(), k) for k in range(6)]) and None not in v and v,
                            timeout=6, step=0.2, what="every slot to show one whole face")
        self.assertEqual(len(values), 6)

    def test_one_die_shows_on_the_left_half_only(self):
        app = self.launch()
        app.start("1")
        app.click_launch()
        wait_until(lambda: self.face_in(app.tray(), 0) is not None, timeout=3, step=0.1, what="the face")
        tray = app.tray()
        self.assertTrue(all(px == DARK for row in tray for px in row[128:]))
        # Ticks after the roll change nothing.
        time.sleep(0.7)
        self.assertEqual(app.tray(), tray)


if __name__ == "__main__":
    unittest.main()
