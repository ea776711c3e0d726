"""What a screen reader finds and hears: the accessible tree, the tray's words through rolls and count
changes, the one announcement of each roll, and a real screen reader (Orca) speaking it; and a session
or accessibility bus that hangs, which must not keep the prompt away.

Run with Debian's own python3: it has the AT-SPI client library (python3-gi, gir1.2-atspi-2.0).
"""
import os
import re
import signal
import subprocess
import unittest

from a11y_session import A11ySession, Reader
from desktop import BINARY, DARK, Desktop, Tumblora, faces_in, wait_until
NAME = "object:property-change:accessible-name"
SHOWING = "object:state-changed:showing"

PROMPT_TREE = [
    # role, name, description, actions
    ("dialog", "How Many Dices", "", ()),
    ("label", "How many dices do you want (1 to 6)", "", ()),
    ("text", "How many dices do you want (1 to 6)", "", ("SetFocus",)),
    ("panel", "", "", ()),
    ("push button", "OK", "", ("Press", "SetFocus")),
]
MAIN_TREE = [
    ("frame", "Tumblora", "", ()),
    ("image", "3 dice, ready to roll", "", ()),
    ("push button", "LAUNCH", "", ("Press", "SetFocus")),
    ("push button", "CHANGE NUMBER OF DICES", "", ("Press", "SetFocus")),
]


class AccessibilityTest(unittest.TestCase):
    """One desktop and one accessibility session for the whole class: the client library reads its
    bus once per process."""

    @classmethod
    def setUpClass(cls):
        if not BINARY:
            raise AssertionError("TUMBLORA_BINARY is not set")
        cls.desktop = Desktop()
        cls.session = A11ySession(cls.desktop.env)
        cls.desktop.env = cls.session.env
        cls.reader = Reader(cls.session)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        cls.desktop.close()

    def setUp(self):
        self.app = Tumblora(self.desktop)

    def tearDown(self):
        self.app.stop()

    # --- helpers -----------------------------------------------------------------------------------
    def tumblora(self):
        return self.reader.wait_for(lambda: self.reader.application("Tumblora"), what="Tumblora on the bus")

    def rows(self, root):
        return [self.reader.describe(node) for _, node in self.reader.walk(root)]

    def node(self, role, name=None):
        return self.reader.wait_for(lambda: self.reader.find(self.tumblora(), role, name), what=f"{role} {name!r}")

    def tray_name(self):
        return self.node("image").get_name()

    def announcements(self, since=0):
        return [text for kind, role, text, shown in self.reader.events[since:]
                if kind == SHOWING and role == "notification" and shown == 1]

    def tray_names(self, since=0):
        """The tray's names as read on each name change, repeats dropped, and how many changes came."""
        names, changes = [], 0
        for kind, role, text, _ in self.reader.events[since:]:
            if kind == NAME and role == "image":
                changes += 1
                if not names or names[-1] != text:
                    names.append(text)
        return names, changes

    def focused(self, node):
        return node.get_state_set().contains(self.reader.Atspi.StateType.FOCUSED)

    def change_count(self, answer):
        """CHANGE NUMBER OF DICES through its action, the answer typed into the real prompt."""
        self.reader.press(self.node("push button", "CHANGE NUMBER OF DICES"))
        self.app.answer_prompt(answer)
        self.app.main_window()
        self.reader.wait_for(lambda: self.focused(self.node("push button", "LAUNCH")), what="LAUNCH to take the focus")

    def faces_on_screen(self):
        """What each slot of the tray shows on screen: a face value, or 'blank' for a dark slot."""
        tray = self.app.tray()
        shown = []
        for k, value in enumerate(faces_in(tray)):
            square = [row[k * 128:(k + 1) * 128] for row in tray]
            if value is None:
                self.assertTrue(all(px == DARK for row in square for px in row), f"slot {k}: neither a face nor dark")
            shown.append(str(value) if value else "blank")
        while shown and shown[-1] == "blank":
            shown.pop()
        return shown

    def roll(self, press_again_after=None):
        """LAUNCH through its action; with `press_again_after`, LAUNCH again once that many faces show.
        Returns (tray names seen, announcements) once the roll has ended and one more tick has passed."""
        start = len(self.reader.events)
        launch = self.node("push button", "LAUNCH")
        self.reader.press(launch)
        if press_again_after is not None:
            self.reader.wait_for(lambda: any(n.startswith(f"Rolling: {press_again_after} of") for n in self.tray_names(start)[0]),
                                 what=f"{press_again_after} faces")
            self.reader.press(launch)
        self.reader.wait_for(lambda: self.announcements(start), timeout=6, what="the roll's announcement")
        self.reader.pump(0.7)  # more ticks: nothing else may be said
        return self.tray_names(start), self.announcements(start)

    def check_result(self, names, spoken):
        faces = self.faces_on_screen()
        total = sum(int(f) for f in faces if f != "blank")
        self.assertEqual(spoken, [f"Dice: {', '.join(faces)}. Total {total}."], "one announcement, of the faces on screen")
        self.assertEqual(names[-1], f"Dice: {', '.join(faces)}")
        self.assertEqual(self.node("image").get_description(), f"Total {total}")
        return faces

    # --- tests -------------------------------------------------------------------------------------
    def test_tree_and_one_announcement_per_roll_for_one_three_and_six_dice(self):
        prompt = self.reader.wait_for(lambda: self.reader.find(self.tumblora(), "dialog", "How Many Dices"),
                                      what="the prompt on the bus")
        self.assertEqual(self.rows(prompt), PROMPT_TREE)
        field = self.reader.find(prompt, "text")
        labels = [r for r in field.get_relation_set()
                  if r.get_relation_type() == self.reader.Atspi.RelationType.LABELLED_BY]
        self.assertEqual([r.get_target(0).get_role_name() for r in labels], ["label"])

        self.app.start("3")
        frame = self.node("frame", "Tumblora")
        self.assertEqual(self.rows(frame), MAIN_TREE)
        self.assertTrue(self.focused(self.node("push button", "LAUNCH")), "LAUNCH holds the focus")
        self.assertFalse(self.node("image").get_state_set().contains(self.reader.Atspi.StateType.FOCUSABLE))

        for count in (1, 3, 6):
            with self.subTest(dice=count):
                self.change_count(str(count))
                self.assertEqual(self.tray_name(), "1 die, ready to roll" if count == 1 else f"{count} dice, ready to roll")
                (names, changes), spoken = self.roll()
                faces = self.check_result(names, spoken)
                self.assertEqual(len(faces), count)
                # One name per step: none shown, then one more face each tick, then the result. A name
                # is read when its event arrives: on a busy machine the next may already have replaced
                # it, so the names read must be these in order, and the changes as many.
                expected = [f"Rolling: 0 of {count} shown"]
                expected += [f"Rolling: {k} of {count} shown: {', '.join(faces[:k])}" for k in range(1, count)]
                expected += [f"Dice: {', '.join(faces)}"]
                self.assertEqual(changes, len(expected), names)
                self.assertEqual([n for n in expected if n in names], names, "names in order, none unexpected")

    def test_cut_rolls_leave_no_stale_announcement(self):
        self.app.start("6")
        # LAUNCH again during a roll: the first roll is never announced; the second announces what it
        # shows, the slots the cut roll had filled now dark.
        (names, _), spoken = self.roll(press_again_after=2)
        faces = self.check_result(names, spoken)
        self.assertGreaterEqual(faces.count("blank"), 2)
        self.assertIn("Rolling: 0 of 6 shown", names[1:], "the second LAUNCH cleared the tray's words too")

        # A count change that ends a roll: the banner, no announcement, and the last one taken back.
        start = len(self.reader.events)
        self.reader.press(self.node("push button", "LAUNCH"))
        self.reader.wait_for(lambda: any(n.startswith("Rolling: 3 of") for n in self.tray_names(start)[0]), what="3 faces")
        self.change_count("2")
        self.reader.pump(1.0)
        self.assertEqual(self.announcements(start), [])
        self.assertEqual(self.tray_name(), "2 dice, ready to roll")
        note = self.reader.find(self.tumblora(), "notification")
        self.assertFalse(note is not None and note.get_state_set().contains(self.reader.Atspi.StateType.SHOWING),
                         "no announcement left showing")

    def test_orca_speaks_the_result_of_a_roll(self):
        self.app.start("3")
        self.node("image", "3 dice, ready to roll")
        log = os.path.join(self.desktop.tmp, "orca-debug.log")
        orca = subprocess.Popen(["orca", "--user-prefs", os.path.join(self.desktop.tmp, "orca"), "--debug-file", log,
                                 "--disable", "braille", "--disable", "sound"],
                                env=dict(self.session.env, HOME=self.desktop.tmp), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            # Orca has started once it speaks: say something it must react to, until it has.
            self.reader.wait_for(lambda: self.reader.application("orca"), timeout=20, what="Orca on the bus")
            self.reader.pump(1.0)
            _, spoken = self.roll()
        finally:
            os.killpg(orca.pid, signal.SIGTERM)
            try:
                orca.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(orca.pid, signal.SIGKILL)
                orca.wait()
        # The debug log is written in blocks: read once Orca has gone.
        with open(log, errors="replace") as f:
            said = re.findall(r"SPEECH OUTPUT: '([^']*)'", f.read())
        self.assertEqual(len(spoken), 1)
        self.assertEqual([s for s in said if "Dice" in s], [f"notification {spoken[0]}"])


class HungBusTest(unittest.TestCase):
    """A stopped bus daemon accepts connections and never answers them."""

    def setUp(self):
        if not BINARY:
            self.fail("TUMBLORA_BINARY is not set")

    def test_a_hung_bus_does_not_keep_the_prompt_away(self):
        for which in ("session bus", "accessibility bus"):
            with self.subTest(which):
                desktop = Desktop()
                session = A11ySession(desktop.env)
                stopped = [session.bus.pid]
                if which == "accessibility bus":
                    stopped = wait_until(lambda: [int(pid) for pid in subprocess.run(
                        ["pgrep", "-g", str(session.launcher.pid), "-x", "dbus-daemon"],
                        capture_output=True, text=True).stdout.split()], what="the accessibility bus's daemon")
                for pid in stopped:
                    os.kill(pid, signal.SIGSTOP)
                app = Tumblora(desktop, session.env)
                try:
                    desktop.find_window("How Many Dices", timeout=15)
                    app.start("2")
                    app.click_launch()
                    self.assertIsNone(app.process.poll())
                finally:
                    app.stop()
                    for pid in stopped:
                        os.kill(pid, signal.SIGCONT)
                    session.close()
                    desktop.close()


if __name__ == "__main__":
    unittest.main()
