"""A whole session of the sanitizer build's executable on a real X server, under AddressSanitizer,
UndefinedBehaviorSanitizer and LeakSanitizer: the prompt, rolls, a LAUNCH during a roll, count changes
with valid, invalid and empty answers, pointer activity over the tray, and a close while the sound
plays. Nothing may be reported, no block of ours may be left unfreed at exit, and the exit status is 0.

Registered only in a build with TUMBLORA_SANITIZE on. The only suppressions (tests/lsan.supp) are for
memory the toolkit's and drivers' own libraries keep, each explained there.
"""
import os
import time
import unittest

from desktop import DesktopTest, Tumblora

SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan.supp")
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: ")


def sanitized_tumblora(desktop, extra_env):
    """The program with the sanitizers' settings; its reports end up in its log (a report can be long)."""
    env = dict(extra_env)
    # Dynamic TLS is not tracked, as in the sanitizer stage (see scripts/test.sh).
    env["ASAN_OPTIONS"] = "detect_leaks=1:intercept_tls_get_addr=0:abort_on_error=0:exitcode=86"
    # Whole stacks, also through libraries built without frame pointers, so that a suppression
    # can only ever match the library it names.
    env["LSAN_OPTIONS"] = f"suppressions={SUPPRESSIONS}:fast_unwind_on_malloc=0:print_suppressions=0"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    return Tumblora(desktop, env)


class LeakTest(DesktopTest):
    def session(self, app):
        app.start("3")
        app.click_launch()
        time.sleep(0.4)
        app.click_launch()  # during the roll
        time.sleep(1.2)
        for x, y in ((20, 20), (200, 100), (300, 60)):
            self.desktop.x("xdotool", "mousemove", "--window", app.window, str(x), str(y), "click", "1",
                           "click", "4")
        for answer, box in (("6", None), ("abc", "Error"), ("", "Erreur"), ("1", None)):
            app.click_change()
            app.answer_prompt(answer)
            if box:
                app.acknowledge_box(box)
            app.main_window()
            time.sleep(0.3)
            app.click_launch()
            time.sleep(0.9)
        app.click_launch()
        time.sleep(0.2)  # the sound is still playing and the roll going on
        self.desktop.close_through_wm(app.window)
        status = app.wait_exit(60)
        app.stop()
        return status, app.stderr

    def test_a_whole_session_reports_nothing_and_leaks_nothing_of_ours(self):
        wave = os.path.join(self.desktop.tmp, "alsoft.conf")
        with open(wave, "w") as config:
            config.write(f"[general]\ndrivers = wave\n[wave]\nfile = {self.desktop.tmp}/out.wav\n")
        null = os.path.join(self.desktop.tmp, "alsoft-null.conf")
        with open(null, "w") as config:
            config.write("[general]\ndrivers = null\n")  # an output that rests when quiet
        for output, env in (("wave output", {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": wave}),
                            ("null output", {"ALSOFT_DRIVERS": "null", "ALSOFT_CONF": null}),
                            ("no audio output", {"ALSOFT_DRIVERS": "tumblora-no-such-backend"})):
            with self.subTest(output=output):
                app = sanitized_tumblora(self.desktop, env)
                self.apps.append(app)
                status, report = self.session(app)
                found = [line for line in report.splitlines() if line.startswith(REPORTS) or "leak of" in line]
                self.assertEqual(found, [], report[-6000:])
                self.assertEqual(status, 0, report[-6000:])


if __name__ == "__main__":
    unittest.main()
