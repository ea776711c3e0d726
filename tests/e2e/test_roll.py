"""LAUNCH on the real window: the tray turns dark at once, then every die shows one whole face, the
first on the tick of a timer that has kept its schedule since startup."""
import os
import shutil
import statistics
import subprocess
import time
import unittest

from desktop import DARK, DesktopTest, faces_in, wait_until
PERIOD = 0.3
XWATCH = os.environ.get("TUMBLORA_XWATCH", "")
# How far a face may land from its tick on a busy machine: the program's wake-up and the watcher's.
# A timer started by LAUNCH would put it half a period (150 ms) off.
NOISE = 0.06


class RollTest(DesktopTest):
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
                        faces_in(tray, 1)[0] is not None, "the first slot dark, or already showing its first face")
        # Six ticks of 300 ms; a loaded machine may take longer to show them.
        values = wait_until(lambda: (v := app.faces(6)) and None not in v and v,
                            timeout=6, step=0.2, what="every slot to show one whole face")
        self.assertEqual(len(values), 6)

    def test_one_die_shows_on_the_left_half_only(self):
        app = self.launch()
        app.start("1")
        app.click_launch()
        wait_until(lambda: app.faces(1)[0] is not None, timeout=3, step=0.1, what="the face")
        tray = app.tray()
        self.assertTrue(all(px == DARK for row in tray for px in row[128:]))
        # Nothing follows the roll: the program comes to rest with the tray as it was.
        app.wait_resting()
        self.assertEqual(app.tray(), tray)

    def watched_roll(self, inner):
        """Clicks LAUNCH through the benchmarks' watcher, which follows the drawing the server reports;
        returns (the click, the first face), on the monotonic clock."""
        x, y, _, _ = inner
        realtime = ["chrt", "-f", "10"] if shutil.which("chrt") and \
            subprocess.run(["chrt", "-f", "10", "true"]).returncode == 0 else []
        out = self.desktop.x(*realtime, XWATCH, "roll", str(x + 40), str(y + 141), str(y + 10), str(x + 64), "128",
                             "1", "111111", "-", "5")
        times = {line.split()[0]: float(line.split()[-2 if line.startswith(("dark", "face")) else 1])
                 for line in out.splitlines() if line.startswith(("click", "face"))}
        return times["click"], times["face"]

    def test_the_first_face_keeps_the_schedule_kept_since_startup(self):
        if not XWATCH:
            self.fail("TUMBLORA_XWATCH is not set")
        app = self.launch()
        wid = app.start("1")  # one die: every roll ends at its first face, and the timer can sleep
        inner = self.desktop.inner_geometry(wid)
        self.watched_roll(inner)  # a face in the slot, where the banner was; the roll is over with it
        first_click, first_face = self.watched_roll(inner)
        clicks, offsets = [], []
        # Rests of some seconds, each click half a period off the schedule of the first: a timer
        # started by LAUNCH would put the faces half a period off it too.
        for periods in (4.5, 12.5, 21.5):
            time.sleep(max(0.0, first_click + periods * PERIOD - time.monotonic()))
            click, face = self.watched_roll(inner)
            clicks.append((click - first_click) % PERIOD)
            offsets.append((face - first_face) % PERIOD)
        # Medians: one face or click held up by the machine alone must not decide.
        off_schedule = [min(o, PERIOD - o) for o in offsets]
        self.assertLessEqual(statistics.median(off_schedule), NOISE,
                             f"first faces off the startup schedule by {[round(o * 1000) for o in off_schedule]} ms")
        # The clicks themselves fell well off that schedule, or the test would prove nothing.
        clicks_off = [min(c, PERIOD - c) for c in clicks]
        self.assertGreater(statistics.median(clicks_off), PERIOD / 3,
                           f"clicks {[round(c * 1000) for c in clicks_off]} ms off the schedule")


if __name__ == "__main__":
    unittest.main()
