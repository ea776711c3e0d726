"""The roll sound on the desktop's real sound servers: a PulseAudio daemon, and PipeWire with its
PulseAudio service, each started privately with a null sink whose monitor is recorded.

Clips are found in the recording by their loudness envelope (energy per 5 ms, at 1 ms steps), which
holds through PipeWire's resampling: a start is where the recording follows the clip's opening, and
a stretch where two copies sounded together carries more energy than the clip has there.
"""
import os
import time
import unittest
from array import array

from desktop import DARK, DesktopTest, wait_until
from sound_servers import RATE, SERVERS, MonitorRecorder
from test_sound import read_clip, samples

PCM_TOOL = os.environ.get("TUMBLORA_ROLL_SOUND_PCM", "")
APP_ID = "io.github.tumblora.tumblora"
MS = RATE // 1000  # frames per envelope step (44: a step is 0.998 ms)
WINDOW = 5  # steps per envelope window
# How closely a stretch of recording must follow the clip: the summed envelope difference over the
# clip's summed envelope. One copy scores a few hundredths (up to about 0.2 when a start falls across
# a step on PipeWire); a second copy on top scores well above 0.5.
MATCH = 0.3
OPENING_MS = 300  # how much of the opening identifies a start
# A server kept off the processor for a moment plays silence where the clip should go on: the rest of
# that copy comes later than the clip has it, never earlier (seen on PipeWire on a busy machine: 5 ms,
# and once 5 then 37 ms). A whole copy is compared in pieces, each at most SLIP_MS later than the clip
# has it and no earlier than the piece before; sound added or missing still counts in full.
PIECE_MS = 100
SLIP_MS = 50
# After a server is lost the program tries it again for about 3 s; from then on only the server's new
# socket brings it back.
RETRIES_OVER_S = 4


def step_energies(samples):
    """Energy of each 1 ms step of interleaved stereo samples."""
    out = array("d")
    step = MS * 2
    for at in range(0, len(samples) - step + 1, step):
        out.append(float(sum(v * v for v in samples[at:at + step])))
    return out


def window_energies(steps):
    """Energy of the WINDOW steps starting at each step."""
    prefix = [0.0]
    for e in steps:
        prefix.append(prefix[-1] + e)
    return [prefix[i + WINDOW] - prefix[i] for i in range(len(steps) - WINDOW + 1)]


class ServerSoundTest(DesktopTest):
    server_class = None

    @classmethod
    def setUpClass(cls):
        if not PCM_TOOL:
            raise RuntimeError("TUMBLORA_ROLL_SOUND_PCM is not set")
        clip = samples(read_clip())
        cls.clip_ms = len(clip) // 2 // MS
        cls.clip = window_energies(step_energies(clip))[::WINDOW]  # the clip's windows, back to back

    def setUp(self):
        # The server first: it needs no desktop, and a skip from setUp leaves no tearDown to close one.
        # Its cleanup comes after tearDown, once the program on it has stopped.
        try:
            self.server = self.server_class()
        except (RuntimeError, FileNotFoundError) as error:
            self.skipTest(f"{self.server_class.name} does not start here: {error}")
        self.addCleanup(self.server.close)
        super().setUp()
        self.recorder = None
        self.record()

    def record(self):
        if self.recorder:
            self.recorder.close()
        self.recorder = MonitorRecorder(self.server)
        self.addCleanup(self.recorder.close)

    def launch_on_server(self, answer="2"):
        app = self.launch(self.server.client_env())
        app.start(answer)
        return app

    def wait_clip_cached(self):
        """Until the program has handed the server its clip: from then on a LAUNCH is heard at once.
        A LAUNCH before that waits for the clip only briefly, and a busy machine may take longer."""
        wait_until(lambda: any(name.startswith("tumblora-") for name in self.server.cached_samples()),
                   timeout=10, step=0.05, what="the clip in the server's cache")

    def click(self, app):
        """Clicks LAUNCH; returns the recorded step the click came after."""
        at = self.recorder.frames() // MS
        app.click_launch()
        return at

    def recorded(self, past_ms):
        """The recording's envelope, once it runs `past_ms` beyond the last clip's expected end."""
        wait_until(lambda: self.recorder.frames() // MS > past_ms, timeout=15, what="the recording")
        return window_energies(step_energies(self.recorder.samples()))

    def difference(self, windows, start, length_ms, slip_ms=0):
        """How far the recording from `start` strays from the clip's first `length_ms` (see MATCH),
        with the server's slips of up to `slip_ms` allowed for (see SLIP_MS)."""
        count = min(length_ms // WINDOW, len(self.clip), (len(windows) - start) // WINDOW)
        if count <= 0:
            return float("inf")
        ours = sum(self.clip[:count])
        # least[s]: the least strayed so far with the latest piece s steps late.
        least = None
        for first in range(0, count, PIECE_MS // WINDOW):
            piece = range(first, min(first + PIECE_MS // WINDOW, count))
            strayed = [sum(abs(windows[start + late + i * WINDOW] - self.clip[i]) for i in piece)
                       if start + late + piece[-1] * WINDOW < len(windows) else float("inf")
                       for late in range(slip_ms + 1)]
            if least is None:
                least = [strayed[0]] + [float("inf")] * slip_ms
            else:
                best_before = float("inf")
                for late in range(slip_ms + 1):
                    best_before = min(best_before, least[late])
                    least[late] = best_before + strayed[late]
        return min(least) / ours

    def find_start(self, windows, after, within_ms=3000):
        """The first step after `after` from which the recording follows the clip's opening, if any:
        where it follows it best among the steps close by. The window is wide: a sink that was held
        up (a stalled server) catches up with silence before anything new reaches the recording."""
        for at in range(after, min(after + within_ms, len(windows))):
            if self.difference(windows, at, OPENING_MS) <= MATCH:
                return min(range(at, at + WINDOW), key=lambda s: self.difference(windows, s, OPENING_MS))
        return None

    def assert_heard(self, windows, clicks, what):
        """Each click started the clip from its beginning, each start cutting off the copy before, and
        nothing else sounded: the whole recording from the first start is those copies in turn."""
        starts = []
        for k, click in enumerate(clicks):
            start = self.find_start(windows, max(click, starts[-1] + WINDOW if starts else 0))
            self.assertIsNotNone(start, f"{what}: LAUNCH {k + 1} was not heard")
            starts.append(start)
        for k, start in enumerate(starts):
            end = starts[k + 1] if k + 1 < len(starts) else len(windows)
            length = min(end - start, self.clip_ms)
            self.assertLess(self.difference(windows, start, length, SLIP_MS), MATCH,
                            f"{what}: copy {k + 1} does not sound as the clip alone, from its beginning")
        after = starts[-1] + self.clip_ms + SLIP_MS + 50
        quiet = sum(windows[:max(0, starts[0] - WINDOW):WINDOW]) + sum(windows[after::WINDOW])
        self.assertLess(quiet, 0.01 * sum(self.clip), f"{what}: sound outside the clips")
        return starts

    def wait_dark(self, app):
        wait_until(lambda: all(px == DARK for px in app.tray()[64][128::16]), timeout=5, step=0.01,
                   what="the tray to turn dark")

    def wait_faces(self, app):
        wait_until(lambda: None not in app.faces(2),
                   timeout=5, step=0.1, what="both dice to show a whole face")

    def close(self, app):
        self.desktop.close_through_wm(app.window)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(app.output(), "", "nothing printed")

    def test_each_launch_plays_the_clip_named_in_the_mixer_and_restarts_it(self):
        app = self.launch_on_server()
        clicks = [self.click(app)]
        streams = []
        wait_until(lambda: streams.extend(self.server.sink_inputs()) or streams, timeout=5, step=0.05,
                   what="the clip's stream in the server")
        self.assertEqual({(s.get("application.name"), s.get("application.id"), s.get("application.icon_name"),
                           s.get("media.role")) for s in streams}, {("Tumblora", APP_ID, "tumblora", "game")})
        time.sleep(self.clip_ms / 1000 + 0.3)
        clicks.append(self.click(app))
        for pause in (0.35, 0.2):  # into the first burst, then into the restarted clip's own
            time.sleep(pause)
            clicks.append(self.click(app))
        windows = self.recorded(clicks[-1] + self.clip_ms + 400)
        starts = self.assert_heard(windows, clicks, "four LAUNCHes")
        self.assertGreater(starts[1], starts[0] + self.clip_ms, "the first clip played to its end")
        self.close(app)

    def test_a_server_that_comes_late_or_restarts_is_heard_again(self):
        self.recorder.close()
        self.server.kill()
        app = self.launch_on_server()
        app.click_launch()
        self.wait_faces(app)  # no server: the roll goes on in silence

        self.server.restart()
        self.record()
        self.wait_clip_cached()
        clicks = [self.click(app)]
        time.sleep(0.4)
        self.server.kill()  # mid-roll, as the clip plays
        self.wait_faces(app)  # the roll goes on
        self.assert_heard(self.recorded(0), clicks, "the server that came after the program")

        time.sleep(RETRIES_OVER_S)  # back only after the program stopped trying on its own
        self.server.restart()
        self.record()
        self.wait_clip_cached()
        clicks = [self.click(app)]
        self.assert_heard(self.recorded(clicks[0] + self.clip_ms + 400), clicks, "the restarted server")
        self.close(app)

    def test_a_stalled_server_holds_up_neither_the_window_nor_the_tray(self):
        self.server.stall()  # from before the start: the program's connection cannot complete
        app = self.launch_on_server()
        app.click_launch()
        self.wait_dark(app)
        self.wait_faces(app)
        self.server.resume()
        self.wait_clip_cached()
        clicks = [self.click(app)]
        self.assert_heard(self.recorded(clicks[0] + self.clip_ms + 400), clicks, "once the server answered")

        self.record()
        self.server.stall()  # with the program connected
        app.click_launch()
        self.wait_dark(app)
        self.wait_faces(app)
        self.server.resume()
        self.close(app)


class PulseAudioTest(ServerSoundTest):
    server_class = SERVERS["pulseaudio"]


class PipeWireTest(ServerSoundTest):
    server_class = SERVERS["pipewire"]


def load_tests(loader, tests, pattern):
    """The two servers' tests, not the base class's: a skip is reported only for a server that does not
    start (CTest counts such a run as skipped)."""
    suite = unittest.TestSuite()
    for case in (PulseAudioTest, PipeWireTest):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main()
