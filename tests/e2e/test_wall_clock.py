"""The wall clock standing still or jumping under the program, as libfaketime makes it for anyone who
tests a program at another date: rolls still reveal their faces on the reveal timer, which runs on
the steady clock, the faces follow the wall clock's second, and the window keeps answering."""
import os
import tempfile
import time
import unittest

from desktop import DesktopTest, face_cells, wait_until

LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
DARK = (17, 17, 17)


class WallClockTest(DesktopTest):
    @classmethod
    def setUpClass(cls):
        cls.faces = face_cells()

    def faked(self, faketime, **more):
        env = {"LD_PRELOAD": LIBFAKETIME, "FAKETIME_DONT_FAKE_MONOTONIC": "1", **more}
        if faketime is not None:
            env["FAKETIME"] = faketime
        return self.launch(env)

    def shown(self, app, count):
        """The face value in each of the first `count` slots, None where a slot shows no whole face."""
        tray = app.tray()
        values = []
        for k in range(count):
            square = [row[k * 128:(k + 1) * 128] for row in tray]
            values.append(next((v for v, cell in enumerate(self.faces, start=1) if square == cell), None))
        return values

    def roll(self, app, count):
        """LAUNCH, then the faces once the roll has shown them all."""
        app.click_launch()
        wait_until(lambda: app.tray()[64][(count - 1) * 128 + 64] == DARK, timeout=3, step=0.01,
                   what="the tray to turn dark")
        return wait_until(lambda: None not in (v := self.shown(app, count)) and v, timeout=8, step=0.1,
                          what=f"all {count} dice to show a face")

    def close_and_expect_status_0(self, app):
        self.desktop.close_through_wm(app.window)
        self.assertEqual(app.wait_exit(5), 0, app.output()[-2000:])

    def test_a_frozen_wall_clock_gives_faces_and_the_same_faces_every_roll(self):
        app = self.faked("2024-05-01 12:00:00")
        app.start("6")
        first = self.roll(app, 6)
        self.assertEqual(self.roll(app, 6), first, "the same second of the wall clock, the same faces")
        self.close_and_expect_status_0(app)

    def test_a_wall_clock_step_at_rest_or_mid_roll_stops_nothing(self):
        for moment in ("at rest", "mid-roll"):
            for step in ("+3h", "-3h"):
                with self.subTest(moment=moment, step=step):
                    with tempfile.NamedTemporaryFile("w", dir=self.desktop.tmp, delete=False) as clock:
                        clock.write("+0\n")
                    # Read again at every look at the wall clock, so the step takes effect at once.
                    app = self.faked(None, FAKETIME_TIMESTAMP_FILE=clock.name, FAKETIME_NO_CACHE="1")
                    try:
                        self.step_and_roll(app, clock.name, moment, step)
                    finally:
                        app.stop()

    def step_and_roll(self, app, clock, moment, step):
        app.start("3")
        if moment == "at rest":
            with open(clock, "w") as out:
                out.write(step + "\n")
            time.sleep(0.4)
            self.roll(app, 3)
        else:
            app.click_launch()
            time.sleep(0.35)
            with open(clock, "w") as out:
                out.write(step + "\n")
            wait_until(lambda: None not in self.shown(app, 3), timeout=8, step=0.1,
                       what="the roll under way to show all its faces")
        self.roll(app, 3)
        self.close_and_expect_status_0(app)


if __name__ == "__main__":
    unittest.main()
