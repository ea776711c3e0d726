"""The wall clock standing still or jumping under the program, as libfaketime makes it for anyone who
tests a program at another date: rolls still reveal their faces on the reveal timer, which runs on
the steady clock, the faces follow the wall clock's second, and the window keeps answering, with the
sound on, whichever output plays it: OpenAL's null output (whose mixer keeps time by the wall clock)
or a real PulseAudio daemon, which must still play the next LAUNCH's rattle."""
import glob
import os
import tempfile
import time
import unittest

from desktop import DARK, DesktopTest, wait_until
from sound_servers import MonitorRecorder, PulseAudio

LIBFAKETIME = "/usr/lib/*/faketime/libfaketimeMT.so.1"  # Debian's faketime, in its multiarch folder


class WallClockTest(DesktopTest):
    def faked(self, faketime, **more):
        found = glob.glob(LIBFAKETIME)
        if not found:
            raise RuntimeError(f"no {LIBFAKETIME}: the faketime package is not installed")
        env = {"LD_PRELOAD": found[0], "FAKETIME_DONT_FAKE_MONOTONIC": "1", **more}
        if faketime is not None:
            env["FAKETIME"] = faketime
        return self.launch(env)

    def roll(self, app, count):
        """LAUNCH, then the faces once the roll has shown them all."""
        app.click_launch()
        wait_until(lambda: app.tray()[64][(count - 1) * 128 + 64] == DARK, timeout=3, step=0.01,
                   what="the tray to turn dark")
        return wait_until(lambda: None not in (v := app.faces(count)) and v, timeout=8, step=0.1,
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

    def null_output(self):
        """OpenAL's null output: it mixes in real time like a sound card, and no server takes its place."""
        return {"ALSOFT_DRIVERS": "null", "ALSOFT_CONF": os.devnull}, None

    def pulseaudio(self):
        try:
            server = PulseAudio()
        except (RuntimeError, FileNotFoundError) as error:
            self.skipTest(f"pulseaudio does not start here: {error}")
        self.addCleanup(server.close)
        recorder = MonitorRecorder(server)
        self.addCleanup(recorder.close)
        return server.client_env(), recorder

    def test_a_wall_clock_step_at_rest_or_mid_roll_stops_nothing(self):
        for output in (self.null_output, self.pulseaudio):
            sound_env, recorder = output()
            for moment in ("at rest", "mid-roll"):
                for step in ("+3h", "-3h"):
                    with self.subTest(output=output.__name__, moment=moment, step=step):
                        with tempfile.NamedTemporaryFile("w", dir=self.desktop.tmp, delete=False) as clock:
                            clock.write("+0\n")
                        # Read again at every look at the wall clock, so the step takes effect at once.
                        app = self.faked(None, FAKETIME_TIMESTAMP_FILE=clock.name, FAKETIME_NO_CACHE="1",
                                         **sound_env)
                        try:
                            self.step_and_roll(app, clock.name, moment, step, recorder)
                        finally:
                            app.stop()

    def step_and_roll(self, app, clock, moment, step, recorder):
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
            wait_until(lambda: None not in app.faces(3), timeout=8, step=0.1,
                       what="the roll under way to show all its faces")
        if recorder is not None:  # the rattle before has ended, so that what follows is the next one
            wait_until(lambda: recorder.first_sound_after(time.monotonic() - 0.2) is None, timeout=5,
                       step=0.05, what="the rattle before to end")
        clicked = time.monotonic()
        self.roll(app, 3)
        if recorder is not None:
            wait_until(lambda: recorder.first_sound_after(clicked) is not None, timeout=3, step=0.05,
                       what="the rattle of the LAUNCH after the step")
        # The close box is answered at once: nothing waits on the sound on the way out.
        self.desktop.close_through_wm(app.window)
        self.assertEqual(app.wait_exit(3), 0, app.output()[-2000:])

if __name__ == "__main__":
    unittest.main()
