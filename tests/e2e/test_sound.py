"""The roll sound from the real program, heard through OpenAL's wave-file output.

The program's output is pointed at a WAV file instead of a sound card. What it recorded is read back
once the program has closed it and compared sample by sample with the clip as vorbisfile decodes it.
The recorder writes in step with real time, so the size of the file while the program runs says how
far the output has got: that places each click in the recording.
"""
import os
import struct
import subprocess
import unittest

from desktop import DesktopTest, wait_until

PCM_TOOL = os.environ.get("TUMBLORA_ROLL_SOUND_PCM", "")
RATE = 44100
FRAME = 4  # bytes: two channels of 16 bits
PERIOD = 1024  # frames the recorder mixes at a time (set in its configuration below)
# From a click to the program's LAUNCH handler: the X server, the toolkit and one pass of the event
# loop. Generous, since the machine may be busy; what the output itself adds is one period at most.
CLICK_TO_HANDLER = RATE // 4


def read_clip():
    pcm = subprocess.run([PCM_TOOL], check=True, capture_output=True).stdout
    assert pcm and len(pcm) % FRAME == 0, "the reference decoding gave no whole frames"
    return pcm


def samples(pcm):
    return struct.unpack(f"<{len(pcm) // 2}h", pcm)


class Recording:
    """The recorder's file: its header, and how many frames are in it so far."""

    def __init__(self, path):
        self.path = path

    def _data_chunk(self, data):
        at = 12
        while at + 8 <= len(data):
            kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
            if kind == b"data":
                return at + 8, size
            at += 8 + size + (size & 1)
        return None

    def frames_so_far(self):
        try:
            with open(self.path, "rb") as f:
                head = f.read(256)
                size = os.fstat(f.fileno()).st_size
        except FileNotFoundError:
            return 0
        chunk = self._data_chunk(head)
        return 0 if chunk is None else (size - chunk[0]) // FRAME

    def read(self):
        """The recorded samples as bytes; fails unless the header was completed when the output closed."""
        with open(self.path, "rb") as f:
            data = f.read()
        assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
        assert struct.unpack("<I", data[4:8])[0] == len(data) - 8, "the RIFF size was never filled in"
        fmt = data.index(b"fmt ")
        channels, rate = struct.unpack("<HI", data[fmt + 10:fmt + 16])
        bits = struct.unpack("<H", data[fmt + 22:fmt + 24])[0]
        assert (channels, rate, bits) == (2, RATE, 16), f"recorded as {channels} ch, {rate} Hz, {bits} bits"
        start, size = self._data_chunk(data)
        assert start + size == len(data), "the data size was never filled in"
        return data[start:start + size]


class SoundTest(DesktopTest):
    @classmethod
    def setUpClass(cls):
        if not PCM_TOOL:
            raise RuntimeError("TUMBLORA_ROLL_SOUND_PCM is not set")
        cls.clip = read_clip()
        cls.clip_frames = len(cls.clip) // FRAME
        values = samples(cls.clip)
        cls.clip_peak = max(abs(v) for v in values)
        loud = next(i for i, v in enumerate(values) if abs(v) > cls.clip_peak // 4)
        cls.transient = loud // 2  # the frame of the clip's first loud click
        # Enough of the opening to recognise the clip's beginning anywhere: past its first click.
        cls.opening = cls.clip[:(cls.transient + RATE // 20) * FRAME]

    def launch_recorded(self):
        config = os.path.join(self.desktop.tmp, "alsoft.conf")
        self.recording = Recording(os.path.join(self.desktop.tmp, "out.wav"))
        with open(config, "w") as f:
            f.write("[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                    f"frequency = {RATE}\nperiod_size = {PERIOD}\ndither = false\noutput-limiter = false\n"
                    f"[wave]\nfile = {self.recording.path}\n")
        return self.launch({"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": config})

    def click_launch(self, app):
        """Clicks LAUNCH; returns the span of recorded frames the click fell in."""
        before = self.recording.frames_so_far()
        app.click_launch()
        return before, self.recording.frames_so_far()

    def wait_played(self, click, seconds):
        """Until the recording has gone `seconds` past the click: the output writes in step with real time."""
        wait_until(lambda: self.recording.frames_so_far() >= click[1] + int(seconds * RATE), timeout=10,
                   step=0.005, what=f"{seconds} s of recording after the click")

    def close_and_read(self, app):
        self.desktop.close_through_wm(app.window)
        self.assertEqual(app.wait_exit(), 0)
        return self.recording.read()

    def read_after_clip(self, app, click):
        """The whole recording, once it has gone half a second past a clip started by `click`."""
        wait_until(lambda: self.recording.frames_so_far() > click[1] + self.clip_frames + RATE // 2,
                   timeout=10, what="the clip's length of recording")
        return self.close_and_read(app)

    def assert_one_clip(self, recorded, click, what):
        """The recording is silence, the clip once from its beginning after `click`, then silence."""
        starts = self.starts(recorded)
        self.assertEqual(len(starts), 1, f"the clip began at frames {starts}")
        self.assert_starts_after(starts[0], click)
        self.assertIsNone(self.first_difference(recorded, self.expected(starts, len(recorded) // FRAME)), what)
        return starts[0]

    def starts(self, recorded):
        """Every frame at which the recording begins the clip anew."""
        found, at = [], recorded.find(self.opening)
        while at >= 0:
            if at % FRAME == 0:
                found.append(at // FRAME)
            at = recorded.find(self.opening, at + 1)
        return found

    def expected(self, starts, frames):
        """Silence, then the clip from its beginning at every start, each start cutting off the copy before."""
        out = bytearray(frames * FRAME)
        for k, start in enumerate(starts):
            end = min(starts[k + 1] if k + 1 < len(starts) else frames, start + self.clip_frames, frames)
            out[start * FRAME:end * FRAME] = self.clip[:(end - start) * FRAME]
        return bytes(out)

    def first_difference(self, recorded, expected):
        for at in range(0, len(expected), FRAME * 512):
            if recorded[at:at + FRAME * 512] != expected[at:at + FRAME * 512]:
                block = recorded[at:at + FRAME * 512]
                return (at + next(i for i in range(len(block)) if block[i] != expected[at + i])) // FRAME
        return None

    def assert_starts_after(self, start, click):
        before, after = click
        self.assertGreaterEqual(start, before, "the clip started before its click")
        self.assertLessEqual(start, after + CLICK_TO_HANDLER + PERIOD,
                             f"the clip started {(start - after) / RATE:.3f} s after its click")

    def test_launch_plays_the_clip_once_from_its_beginning(self):
        app = self.launch_recorded()
        app.start("3")
        click = self.click_launch(app)
        self.assert_one_clip(self.read_after_clip(app, click), click,
                             "the recording is silence, the clip once, unchanged, then silence")

    def test_launch_while_playing_starts_it_over_without_overlap(self):
        app = self.launch_recorded()
        app.start("6")
        clicks = [self.click_launch(app)]
        for pause in (0.4, 0.25):  # into the first burst of clicks, then into the restarted clip's own
            self.wait_played(clicks[-1], pause)
            clicks.append(self.click_launch(app))
        recorded = self.read_after_clip(app, clicks[-1])

        starts = self.starts(recorded)
        self.assertEqual(len(starts), len(clicks), f"the clip began at frames {starts} for clicks {clicks}")
        for start, click in zip(starts, clicks):
            self.assert_starts_after(start, click)
        for earlier, later in zip(starts, starts[1:]):
            self.assertLess(earlier + self.transient, later, "each LAUNCH cut into a clip that was sounding")
        self.assertIsNone(self.first_difference(recorded, self.expected(starts, len(recorded) // FRAME)),
                          "each LAUNCH cuts the clip off and starts it from its beginning")
        self.assertLessEqual(max(abs(v) for v in samples(recorded)), self.clip_peak,
                             "two copies sounded together")

    def test_changing_the_count_neither_starts_nor_stops_it(self):
        app = self.launch_recorded()
        app.start("5")
        click = self.click_launch(app)
        self.wait_played(click, 0.2)
        app.click_change()
        app.answer_prompt("2")
        wid = app.main_window()
        wait_until(lambda: self.desktop.inner_geometry(wid)[2] == 256, what="the window to narrow")
        changed = self.recording.frames_so_far()
        start = self.assert_one_clip(self.read_after_clip(app, click), click,
                                     "the clip plays through the count change to its end, once")
        self.assertLess(changed, start + self.clip_frames, "the count changed while the clip was sounding")

    def test_closing_while_it_plays_ends_it_with_the_program(self):
        app = self.launch_recorded()
        app.start("4")
        click = self.click_launch(app)
        self.wait_played(click, 0.5)
        recorded = self.close_and_read(app)

        starts = self.starts(recorded)
        self.assertEqual(len(starts), 1, f"the clip began at frames {starts}")
        self.assert_starts_after(starts[0], click)
        frames = len(recorded) // FRAME
        self.assertLess(frames, starts[0] + self.clip_frames, "the clip sounded on to its end after the close")
        # The last mixing period is the one the output was shut down in: it may be cut or faded.
        whole = max(0, frames - PERIOD)
        self.assertIsNone(self.first_difference(recorded[:whole * FRAME], self.expected(starts, whole)),
                          "the clip sounded unchanged until the program ended")

    def test_without_an_output_rolls_in_silence_and_says_nothing(self):
        # OpenAL's complaint about the missing device, and ALSA's about a card it cannot find, stay off
        # the terminal; a log the user asked for is still written.
        alsa_without_card = os.path.join(self.desktop.tmp, "asound.conf")
        with open(alsa_without_card, "w") as f:
            f.write('pcm.!default { type plug slave.pcm "tumblora-no-such-card" }\n')
        alsa = {"ALSOFT_DRIVERS": "alsa", "ALSA_CONFIG_PATH": alsa_without_card}
        for what, env, printed in (
                ("no audio backend", {"ALSOFT_DRIVERS": "tumblora-no-such-backend"}, None),
                ("ALSA without a card", alsa, None),
                ("ALSA without a card, OpenAL's errors asked for", dict(alsa, ALSOFT_LOGLEVEL="1"), "AL lib: (EE)")):
            with self.subTest(what):
                app = self.launch(env)
                app.start("2")
                app.click_launch()

                wait_until(lambda: None not in app.faces(2), timeout=5, step=0.1, what="both dice to show a whole face")
                visible = self.desktop.x("xdotool", "search", "--onlyvisible", "--name", ".", check=False).split()
                titles = {self.desktop.x("xdotool", "getwindowname", w, check=False).strip() for w in visible}
                self.assertEqual(titles - {""}, {"Tumblora"}, "no other window, no message")
                self.desktop.close_through_wm(app.window)
                self.assertEqual(app.wait_exit(), 0)
                output = app.output()
                self.assertNotIn("ALSA lib", output)
                if printed is None:
                    self.assertEqual(output, "", "nothing printed")
                else:
                    self.assertEqual([line for line in output.splitlines() if not line.startswith(printed)], [],
                                     "only the log asked for")
                    self.assertIn(printed, output)

if __name__ == "__main__":
    unittest.main()
