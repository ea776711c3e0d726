"""A soak of the real executable: many LAUNCH clicks at random moments, during rolls and between them,
count changes with valid and invalid answers, pointer activity over the tray, then a close.

The process must never die, its resident memory after warm-up must grow by less than 1 MB, and it must
exit with status 0. The short run is part of the test command; the long one is

    TUMBLORA_SOAK=long TUMBLORA_BINARY=build/app/tumblora python3 tests/e2e/test_soak.py -v
"""
import os
import random
import unittest

from desktop import DesktopTest, Tumblora, wait_until

SCALES = {
    # LAUNCH clicks, count changes
    "short": (200, 12),
    "long": (5000, 300),
}
ANSWERS = ["1", "2", "3", "4", "5", "6", "0", "9", "", "abc", "-3", "300", " 6x", "$2"]
DIGITS = set("123456")


def box_for(answer):
    """The error box an answer brings up: "Erreur" when empty, "Error" without a digit 1 to 6."""
    if answer == "":
        return "Erreur"
    return None if DIGITS & set(answer) else "Error"


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


class SoakTest(DesktopTest):
    def setUp(self):
        super().setUp()
        self.random = random.Random(int(os.environ.get("TUMBLORA_SOAK_SEED", "1")))

    def burst(self, app, clicks):
        """One xdotool call: LAUNCH clicks at random intervals, pointer moves, clicks and wheel turns over
        the tray in between. Short gaps land inside rolls, long ones between them."""
        wid = app.window
        width = self.desktop.inner_geometry(wid)[2]
        actions = []
        for _ in range(clicks):
            actions += ["mousemove", "--window", wid, str(self.random.randint(4, 250)), str(self.random.randint(131, 152)),
                        "click", "--delay", "0", "1"]
            gap = self.random.choice([0.01, 0.05, 0.1, 0.2]) if self.random.random() < 0.9 else \
                self.random.uniform(0.3, 1.5)
            if self.random.random() < 0.4:
                for _ in range(self.random.randint(1, 4)):
                    actions += ["mousemove", "--window", wid, str(self.random.randrange(width)),
                                str(self.random.randrange(128))]
                actions += ["click", "--delay", "0", str(self.random.choice([1, 3, 4, 5]))]
            actions += ["sleep", f"{gap:.3f}"]
        self.desktop.x("xdotool", *actions)

    def change_count(self, app, answer):
        app.click_change()
        app.answer_prompt(answer)
        title = box_for(answer)
        if title:
            app.acknowledge_box(title)
        wait_until(lambda: not self.desktop.window_gone("Tumblora"), what="the main window to come back")
        wait_until(lambda: self.desktop.active_window() == app.window, what="the main window to take the focus")

    def alive(self, app):
        self.assertIsNone(app.process.poll(), "Tumblora died during the soak")

    def settled_resident_kib(self, app):
        app.wait_resting()  # the last roll is over and its input handled
        return resident_kib(app.process.pid)

    def test_clicks_and_count_changes_never_kill_it_nor_grow_it(self):
        clicks, changes = SCALES[os.environ.get("TUMBLORA_SOAK", "short")]
        app = Tumblora(self.desktop, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": self.wave_config()})
        self.apps.append(app)
        app.start("6")

        # Warm-up: every kind of work at every tray width, both boxes included, so that the toolkit's
        # caches (its style caches button faces per size and state) and the allocator's pools have
        # their size before the baseline is taken.
        for answer in ("1", "2", "3", "4", "5", "6", "x", ""):
            self.change_count(app, answer)
            self.burst(app, 6)
        self.change_count(app, "6")
        self.burst(app, 20)
        self.alive(app)
        baseline = self.settled_resident_kib(app)

        bursts = max(1, changes)
        per_burst = max(1, clicks // bursts)
        for n in range(bursts):
            self.burst(app, per_burst)
            self.alive(app)
            self.change_count(app, self.random.choice(ANSWERS))
            self.alive(app)
            if (n + 1) % 25 == 0:
                print(f"\nsoak: {n + 1} of {bursts} rounds, resident {resident_kib(app.process.pid)} KiB", flush=True)
        # End on six dice, as it began, so that the window's size is the warm-up's.
        self.change_count(app, "6")
        self.burst(app, 10)
        grown = self.settled_resident_kib(app) - baseline
        # The bursts' clicks do reach LAUNCH: one alone, on a quiet tray, gives a whole roll of six faces.
        self.desktop.x("xdotool", "mousemove", "--window", app.window, "40", "141", "click", "--delay", "0", "1")
        x, y, _, _ = self.desktop.inner_geometry(app.window)
        wait_until(lambda: all(pixel != (17, 17, 17) for pixel in self.desktop.grab(x, y + 10, 6 * 128, 1)[0][64::128]),
                   timeout=10, step=0.1, what="all six slots to show a face after a lone roll")
        print(f"\nsoak: {clicks} clicks, {changes} count changes; resident {baseline} KiB after warm-up, "
              f"{grown:+d} KiB at the end", flush=True)
        self.assertLess(grown, 1024, f"resident memory grew by {grown} KiB after warm-up")

        self.desktop.close_through_wm(app.window)
        self.assertEqual(app.wait_exit(20), 0)

    def wave_config(self):
        """OpenAL's wave output, writing nowhere: the sound is started and restarted as with a sound card."""
        path = os.path.join(self.desktop.tmp, "alsoft.conf")
        with open(path, "w") as config:
            config.write("[general]\ndrivers = wave\n[wave]\nfile = /dev/null\n")
        return path


if __name__ == "__main__":
    unittest.main()
