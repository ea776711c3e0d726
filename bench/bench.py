#!/usr/bin/env python3
"""Tumblora's figures, measured from outside the real executable on a private Xvfb + openbox desktop,
beside the same figures of a bare Qt Widgets program (a window with one button), printed as one table.

bench/run.sh builds what this needs and runs it; see the README's Benchmarks section for the method.
"""
import argparse
import contextlib
import os
import platform
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, wait_until  # noqa: E402
from sound_servers import SERVERS, MonitorRecorder  # noqa: E402

TICK_MS = 300
CLIP_SECONDS = 2.09
PROMPT_REST_SECONDS = 10.0  # the caret of a field left alone stops blinking after this long
DARK = "111111"
CLK_TCK = os.sysconf("SC_CLK_TCK")


# --- reading a process from /proc ------------------------------------------------------------------
def cpu_seconds(pid):
    """User + system CPU time of the whole process (every thread), in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmHWM")


def context_switches(pid):
    """Per thread, how often it has been switched out, voluntarily (it slept) or not: every wake-up of
    a thread ends in one."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                counts[tid] = sum(int(line.split()[1]) for line in status if "ctxt_switches" in line)
        except FileNotFoundError:  # the thread ended meanwhile
            pass
    return counts


def wake_ups_per_second(pid, seconds):
    """Wake-ups of all the process's threads per second; a thread started meanwhile counts whole."""
    before, start = context_switches(pid), time.monotonic()
    time.sleep(seconds)
    after, end = context_switches(pid), time.monotonic()
    return sum(count - before.get(tid, 0) for tid, count in after.items()) / (end - start)


def idle_cpu_percent(pid, seconds):
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    after, end = cpu_seconds(pid), time.monotonic()
    return 100.0 * (after - before) / (end - start)


# --- the watcher --------------------------------------------------------------------------------
class Watcher:
    def __init__(self, path, desktop):
        self.path = path
        self.desktop = desktop
        # On a real-time schedule the watcher runs the moment the server reports a change, however
        # busy the machine is; it sleeps in between, so the programs measured (at their ordinary
        # priority) lose nothing to it.
        self.prefix = []
        if shutil.which("chrt") and subprocess.run(["chrt", "-f", "10", "true"]).returncode == 0:
            self.prefix = ["chrt", "-f", "10"]

    def start_until_mapped(self, command, title, env):
        """Starts `command`; returns (process, seconds from the start to its window `title` mapped)."""
        watch = subprocess.Popen([*self.prefix, self.path, "map", title], env=self.desktop.env, stdout=subprocess.PIPE, text=True)
        if watch.stdout.readline().strip() != "ready":
            raise RuntimeError("xwatch did not start")
        started = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        line = watch.stdout.readline().split()
        watch.wait()
        if not line or line[0] != "mapped":
            process.kill()
            raise RuntimeError(f"{title!r} never appeared")
        return process, float(line[1]) - started

    def stall(self, seconds):
        """The longest time, in seconds, that the machine kept a spinning process from running. At the
        programs' own priority: a real-time spinner would only meet the kernel's real-time throttling."""
        return float(self.desktop.x(self.path, "stall", str(seconds)).split()[1]) / 1000

    def tick_lateness(self, count, period_ms):
        """The latest, in seconds, that a process sleeping to drift-free ticks woke after one. At the
        programs' own priority, like the program's own timer."""
        return float(self.desktop.x(self.path, "ticks", str(count), str(period_ms)).split()[1]) / 1000

    def key_until_mapped(self, key, title):
        out = self.desktop.x(*self.prefix, self.path, "key", key, title).split("\n")
        times = dict(line.split() for line in out if line)
        return float(times["mapped"]) - float(times["key"])

    def roll(self, inner, recording):
        """Clicks LAUNCH and follows the tray until every slot shows a face again."""
        x, y, w, _ = inner
        out = self.desktop.x(*self.prefix, self.path, "roll", str(x + 40), str(y + 141), str(y + 10), str(x + 64), "128",
                             str(w // 128), DARK, recording, "5")
        result = {"before": {}, "dark": {}, "face": {}, "sizes": [], "lag": []}
        for line in out.splitlines():
            word, *rest = line.split()
            if word == "click":
                result["click"] = float(rest[0])
            elif word == "before":
                result["before"][int(rest[0])] = rest[1]
            elif word in ("dark", "face"):
                # When the report of the drawing reached the watcher, and the server's time in it.
                result[word][int(rest[0])] = float(rest[1])
                result["lag"].append(float(rest[1]) - float(rest[2]))
            elif word == "size":
                result["sizes"].append((int(rest[0]), float(rest[1])))
        return result


# --- the recorded output ----------------------------------------------------------------------------
def read_wave(path):
    """(byte offset of the first sample, channels, interleaved 16-bit samples) of a RIFF WAVE file."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise RuntimeError(f"{path} is not a WAVE file")
    at, channels, bits = 12, 0, 0
    while at + 8 <= len(data):
        name, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if name == b"fmt ":
            channels, _, _, _, bits = struct.unpack_from("<HIIHH", data, at + 10)
        elif name == b"data":
            body = data[at + 8:at + 8 + size] if size else data[at + 8:]
            if bits != 16:
                raise RuntimeError("the recording is not 16-bit")
            body = body[:len(body) - len(body) % (2 * channels)]
            return at + 8, channels, struct.unpack(f"<{len(body) // 2}h", body)
        at += 8 + size + (size & 1)
    raise RuntimeError(f"{path} has no data")


def clip_onset_frame(path):
    """The first frame of the roll sound that is not silent, counted from the clip's first frame."""
    return int(subprocess.run([path], check=True, capture_output=True, text=True).stdout.split()[0])


def clip_delays(recording, rolls, onset):
    """Seconds from each LAUNCH click until the clip's first frame was written to the output.

    The wave writer mixes one period at a time and appends it to the file as soon as it is mixed, so
    the file's growth, which the watcher is told of as it happens, tells when each frame left the mixer.
    The clip's first frame is found as the recording's first non-zero frame after the click, less the
    clip's own silent lead-in (`onset` frames, from decoding the embedded stream)."""
    start, channels, samples = read_wave(recording)
    frame_bytes = 2 * channels
    delays = []
    for roll in rolls:
        sizes = roll["sizes"]
        at_click = max(0, (sizes[0][0] - start) // frame_bytes - 4096)
        first = next((f for f in range(at_click, len(samples) // channels)
                      if any(samples[f * channels + c] for c in range(channels))), None)
        if first is None or first - onset < 0:
            raise RuntimeError("the clip is not in the recording")
        clip_start_byte = start + (first - onset) * frame_bytes
        written = next((t for size, t in sizes if size > clip_start_byte), None)
        if written is None:
            raise RuntimeError("the clip was written after the watch ended")
        delays.append(written - roll["click"])
    return delays


# --- one session of each program -------------------------------------------------------------------
@contextlib.contextmanager
def started(watcher, command, title, env):
    """Starts `command` and yields (process, seconds from the start to its window `title` on screen);
    whatever happens meanwhile, the process does not outlive the block."""
    process, seconds = watcher.start_until_mapped(command, title, env)
    try:
        yield process, seconds
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def answer_prompt(desktop, watcher):
    """Answers the prompt with six dice; returns (seconds from Return to the main window on screen, its id)."""
    prompt = desktop.find_window("How Many Dices")
    wait_until(lambda: desktop.active_window() == prompt, what="the prompt to take the focus")
    desktop.type_text("6")
    seconds = watcher.key_until_mapped("Return", "Tumblora")
    return seconds, desktop.find_window("Tumblora")


def close_cleanly(desktop, wid, process, name):
    desktop.close_through_wm(wid)
    status = process.wait(10)
    if status != 0:
        raise RuntimeError(f"{name} exited with status {status}")


def tumblora_session(args, desktop, watcher, workdir, run):
    recording = os.path.join(workdir, f"output-{run}.wav")
    config = os.path.join(workdir, f"alsoft-{run}.conf")
    with open(config, "w") as f:
        # A sound card stand-in: OpenAL's wave writer, in 16-bit, without dither or limiter, so that
        # the recorded clip is the decoded clip sample for sample. Period and rate stay OpenAL's own.
        f.write(f"[general]\ndrivers = wave\nsample-type = int16\ndither = false\noutput-limiter = false\n"
                f"[wave]\nfile = {recording}\n")
    env = dict(desktop.env, ALSOFT_CONF=config)
    figures = {}
    with started(watcher, [args.tumblora], "How Many Dices", env) as (process, figures["start_to_prompt"]):
        figures["ok_to_window"], wid = answer_prompt(desktop, watcher)
        time.sleep(1.0)
        inner = desktop.inner_geometry(wid)
        figures["idle_cpu"] = idle_cpu_percent(process.pid, args.idle_seconds)

        watcher.roll(inner, "-")  # the first roll leaves faces in every slot, to turn dark from
        time.sleep(CLIP_SECONDS + 0.3)
        rolls, roll_cpu = [], []
        for _ in range(args.rolls):
            before_cpu, before = cpu_seconds(process.pid), time.monotonic()
            roll = watcher.roll(inner, recording)
            roll_cpu.append(100.0 * (cpu_seconds(process.pid) - before_cpu) / (time.monotonic() - before))
            if len(roll["face"]) != 6 or any(roll["before"][k] == DARK for k in range(6)):
                raise RuntimeError(f"a roll did not go as expected: {roll}")
            rolls.append(roll)
            time.sleep(max(0.0, roll["click"] + CLIP_SECONDS + 0.3 - time.monotonic()))
        figures["roll_cpu"] = roll_cpu
        figures["watch_lag"] = [max(r["lag"]) for r in rolls]
        figures["dark"] = [min(r["dark"].values()) - r["click"] for r in rolls]
        figures["tick"] = []
        for r in rolls:
            first = r["face"][0]
            figures["tick"].append([abs(r["face"][k] - (first + k * TICK_MS / 1000)) for k in range(1, 6)])
        figures["stall"] = watcher.stall(3)
        figures["sleeper"] = watcher.tick_lateness(5 * args.rolls, TICK_MS)
        figures["peak_rss"] = peak_rss_mib(process.pid)
        close_cleanly(desktop, wid, process, "Tumblora")
    figures["clip"] = clip_delays(recording, rolls, args.onset)
    return figures


def quiet_session(args, desktop, watcher, env, after_roll=False):
    """Tumblora without a recording: with no audio output at all (what the audio library costs, by
    difference), or with OpenAL's null output, which mixes in real time like a sound card and can rest.
    With `after_roll`, idle CPU is measured again once a roll and its sound are over."""
    figures = {}
    with started(watcher, [args.tumblora], "How Many Dices", env) as (process, figures["start_to_prompt"]):
        _, wid = answer_prompt(desktop, watcher)
        time.sleep(1.0)
        figures["idle_cpu"] = idle_cpu_percent(process.pid, args.idle_seconds)
        roll = watcher.roll(desktop.inner_geometry(wid), "-")
        if after_roll:
            time.sleep(max(0.0, roll["click"] + CLIP_SECONDS + 1.0 - time.monotonic()))
            figures["idle_after_roll"] = idle_cpu_percent(process.pid, args.idle_seconds)
        figures["peak_rss"] = peak_rss_mib(process.pid)
        close_cleanly(desktop, wid, process, "Tumblora")
    return figures


def start_only(watcher, command, title, env):
    """Seconds from the start to the window `title` on screen; the program is stopped at once."""
    with started(watcher, command, title, env) as (_, seconds):
        return seconds


def bare_session(args, desktop, watcher, options=(), env=None, idle=True):
    """The bare program; `options` add the set-up work (bare_qt/main.cpp), `env` its audio output."""
    figures = {}
    with started(watcher, [args.bare, *options], "Bare Qt", env or desktop.env) as (process, figures["start_to_window"]):
        wid = desktop.find_window("Bare Qt")
        time.sleep(1.0)
        if idle:
            figures["idle_cpu"] = idle_cpu_percent(process.pid, args.idle_seconds)
        figures["peak_rss"] = peak_rss_mib(process.pid)
        close_cleanly(desktop, wid, process, "The bare program")
    return figures


def wake_up_sessions(args, desktop, watcher, env):
    """Wake-ups at rest: Tumblora with an output that rests (after the start, and once a roll and its
    sound are over and the output has rested again), and the bare program, each over --wake-seconds."""
    figures = {}
    with started(watcher, [args.tumblora], "How Many Dices", env) as (process, _):
        _, wid = answer_prompt(desktop, watcher)
        time.sleep(1.5)  # the output has rested a second after it opened
        figures["after_start"] = wake_ups_per_second(process.pid, args.wake_seconds)
        roll = watcher.roll(desktop.inner_geometry(wid), "-")
        time.sleep(max(0.0, roll["click"] + CLIP_SECONDS + 1.5 - time.monotonic()))
        figures["after_roll"] = wake_ups_per_second(process.pid, args.wake_seconds)
        close_cleanly(desktop, wid, process, "Tumblora")
    with started(watcher, [args.bare], "Bare Qt", desktop.env) as (process, _):
        wid = desktop.find_window("Bare Qt")
        time.sleep(1.0)
        figures["bare"] = wake_ups_per_second(process.pid, args.wake_seconds)
        close_cleanly(desktop, wid, process, "The bare program")
    # The prompt left alone: its caret rests PROMPT_REST_SECONDS after the last input.
    with started(watcher, [args.tumblora], "How Many Dices", env) as (process, _):
        desktop.find_window("How Many Dices")
        time.sleep(PROMPT_REST_SECONDS + 1.0)
        figures["prompt"] = wake_ups_per_second(process.pid, args.wake_seconds)
    with started(watcher, [args.bare, "--prompt"], "Bare Qt", desktop.env) as (process, _):
        desktop.find_window("Bare Qt")
        time.sleep(PROMPT_REST_SECONDS + 1.0)
        figures["bare_prompt"] = wake_ups_per_second(process.pid, args.wake_seconds)
    return figures


def server_session(args, desktop, watcher, name):
    """Tumblora on a private sound server with a recorded null sink: from each LAUNCH click to the first
    sound at the sink's monitor (the clip's own lead-in included), and wake-ups at rest after the start
    and once a roll and its sound are over; beside it, a bare client (paplay) playing the committed
    clip, from its start to its first sound there: the floor."""
    server = SERVERS[name](desktop.env)
    recorder = None
    figures = {"launch": [], "floor": []}
    try:
        recorder = MonitorRecorder(server)
        env = dict(desktop.env, **server.client_env())
        env.pop("ALSOFT_CONF", None)
        with started(watcher, [args.tumblora], "How Many Dices", env) as (process, _):
            _, wid = answer_prompt(desktop, watcher)
            time.sleep(1.5)
            figures["after_start"] = wake_ups_per_second(process.pid, args.wake_seconds)
            inner = desktop.inner_geometry(wid)
            for _ in range(args.rolls):
                roll = watcher.roll(inner, "-")
                time.sleep(max(0.0, roll["click"] + CLIP_SECONDS + 0.3 - time.monotonic()))
                heard = recorder.first_sound_after(roll["click"])
                if heard is None:
                    raise RuntimeError(f"a LAUNCH was not heard on {name}: {roll} {recorder.frames()} "
                                       f"{server.pactl('list', 'short', 'clients')} {server.pactl('list', 'short', 'samples')}")
                figures["launch"].append(heard - roll["click"])
            time.sleep(1.5)
            figures["after_roll"] = wake_ups_per_second(process.pid, args.wake_seconds)
            close_cleanly(desktop, wid, process, "Tumblora")
        clip = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "media", "assets", "roll_sound.ogg")
        for _ in range(args.rolls):
            started_at = time.monotonic()
            subprocess.run(["paplay", clip], env=server.env, check=True)
            heard = recorder.first_sound_after(started_at)
            if heard is None:
                raise RuntimeError(f"paplay was not heard on {name}")
            figures["floor"].append(heard - started_at)
            time.sleep(0.3)
    finally:
        if recorder:
            recorder.close()
        server.close()
    return figures


def server_rows(args, figures):
    rows = []
    for name, f in figures.items():
        rows += [
            Row(f"{name}: LAUNCH click to the first sound at the sink (bare: paplay's start to its first sound)",
                "ms", f["launch"], f["floor"], "<= 30 ms", below(30), scale=1000, digits=1),
            Row(f"{name}: wake-ups per second over {args.wake_seconds:.0f} s at rest, after start", "1/s",
                [f["after_start"]], None, "0 (<= 0.05)", below(0.05), digits=2),
            Row(f"{name}:   the same, once a roll and its sound are over", "1/s", [f["after_roll"]], None,
                "0 (<= 0.05)", below(0.05), digits=2),
        ]
    return rows


def servers_only(args):
    desktop = Desktop()
    try:
        watcher = Watcher(os.path.join(args.build, "bench", "xwatch"), desktop)
        figures = {name: server_session(args, desktop, watcher, name) for name in ("pulseaudio", "pipewire")}
    finally:
        desktop.close()
    print(f"Machine: {machine()}")
    print(f"{args.rolls} LAUNCHes on each server; median (min-max).")
    print_table(server_rows(args, figures))


def startup_work(args):
    runs = []
    for _ in range(args.startup_runs):
        out = subprocess.run([args.startup_bench], check=True, capture_output=True, text=True).stdout
        runs.append({k: float(v) for k, v in (item.split("=") for item in out.split())})
    return runs


# --- the table ----------------------------------------------------------------------------------
class Row:
    def __init__(self, name, unit, ours, bare=None, target=None, limit=None, scale=1.0, digits=1):
        self.name, self.unit, self.target = name, unit, target
        self.ours = [v * scale for v in ours]
        self.bare = [v * scale for v in bare] if bare else None
        self.limit, self.digits = limit, digits

    @staticmethod
    def spread(values, digits):
        if not values:
            return "-"
        f = f"{{:.{digits}f}}"
        return f"{f.format(statistics.median(values))} ({f.format(min(values))}-{f.format(max(values))})"

    def cells(self):
        ours = statistics.median(self.ours)
        ratio = "-"
        if self.bare:
            bare = statistics.median(self.bare)
            ratio = f"{ours / bare:.2f}" if bare > 0 else "-"
        verdict = ""
        if self.limit is not None:
            verdict = "met" if self.limit(self) else "MISSED"
        return [self.name, self.unit, self.spread(self.ours, self.digits),
                self.spread(self.bare, self.digits) if self.bare else "-", ratio, self.target or "", verdict]


def below(limit):
    """A row's check: its median at most `limit`."""
    return lambda row: statistics.median(row.ours) <= limit


def print_table(rows):
    header = ["figure", "unit", "Tumblora median (min-max)", "bare Qt median (min-max)", "ratio", "target", ""]
    table = [header] + [row.cells() for row in rows]
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(c.ljust(widths[i]) for i, c in enumerate(r)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in table[1:]:
        print(line(r))


def machine():
    model = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    memory = next((int(l.split()[1]) // 1024 for l in open("/proc/meminfo") if l.startswith("MemTotal")), 0)
    return f"{model}, {os.cpu_count()} cores, {memory} MiB, Linux {platform.release()}"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(here, "..", "build-bench"))
    parser.add_argument("--runs", type=int, default=5, help="sessions of each program")
    parser.add_argument("--rolls", type=int, default=4, help="measured rolls of six dice per session")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--startup-runs", type=int, default=31)
    parser.add_argument("--start-runs", type=int, default=15, help="extra starts of each program, alternated")
    parser.add_argument("--wake-seconds", type=float, default=60.0, help="how long wake-ups at rest are counted")
    parser.add_argument("--a11y-bus", action="store_true",
                        help="run every program on a private D-Bus session with the accessibility bus on, as a "
                             "screen reader leaves it")
    parser.add_argument("--servers-only", action="store_true",
                        help="only the rows measured on private PulseAudio and PipeWire servers")
    parser.add_argument("--tumblora", help="the executable to measure (default: the build's)")
    args = parser.parse_args()
    args.tumblora = args.tumblora or os.path.join(args.build, "app", "tumblora")
    if args.servers_only:
        return servers_only(args)
    args.bare = os.path.join(args.build, "bench", "bare_qt", "bare_qt")
    args.startup_bench = os.path.join(args.build, "bench", "startup_bench")
    args.onset = clip_onset_frame(os.path.join(args.build, "bench", "clip_onset"))

    ours, silent, resting, bare, bare_audio = [], [], [], [], []
    starts = {"bare": [], "bare_text": [], "bare_audio": [], "ours": [], "silent": []}
    desktop = Desktop()
    session = None
    if args.a11y_bus:
        from a11y_session import A11ySession
        session = A11ySession(desktop.env)
        desktop.env = session.env
    workdir = tempfile.mkdtemp(prefix="tumblora-bench-")
    null_config = os.path.join(workdir, "alsoft-null.conf")
    with open(null_config, "w") as f:
        f.write("[general]\ndrivers = null\n")
    silent_env = dict(desktop.env, ALSOFT_DRIVERS="tumblora-no-such-backend")
    resting_env = dict(desktop.env, ALSOFT_DRIVERS="null", ALSOFT_CONF=null_config)
    # The audio rows' floor: the bare program opening the same kind of output as Tumblora's session.
    bare_wave_config = os.path.join(workdir, "alsoft-bare.conf")
    with open(bare_wave_config, "w") as f:
        f.write(f"[general]\ndrivers = wave\nsample-type = int16\ndither = false\noutput-limiter = false\n"
                f"[wave]\nfile = {workdir}/bare.wav\n")
    bare_audio_env = dict(desktop.env, ALSOFT_CONF=bare_wave_config)
    set_up = ["--measure-text", "--open-audio"]
    try:
        watcher = Watcher(os.path.join(args.build, "bench", "xwatch"), desktop)
        for run in range(args.runs):
            # Alternated, so that anything else the machine does weighs on all alike.
            bare.append(bare_session(args, desktop, watcher))
            bare_audio.append(bare_session(args, desktop, watcher, set_up, bare_audio_env, idle=False))
            ours.append(tumblora_session(args, desktop, watcher, workdir, run))
            silent.append(quiet_session(args, desktop, watcher, silent_env))
            resting.append(quiet_session(args, desktop, watcher, resting_env, after_roll=True))
            print(f"session {run + 1}/{args.runs} done", file=sys.stderr)
        # Starts alone, alternated: the start figures are the noisiest, so they get more samples.
        wave_config = os.path.join(workdir, "alsoft-start.conf")
        with open(wave_config, "w") as f:
            f.write(f"[general]\ndrivers = wave\n[wave]\nfile = {workdir}/start.wav\n")
        for _ in range(args.start_runs):
            starts["bare"].append(start_only(watcher, [args.bare], "Bare Qt", desktop.env))
            starts["bare_text"].append(start_only(watcher, [args.bare, "--measure-text"], "Bare Qt", desktop.env))
            starts["bare_audio"].append(start_only(watcher, [args.bare, *set_up], "Bare Qt", bare_audio_env))
            starts["ours"].append(start_only(watcher, [args.tumblora], "How Many Dices",
                                             dict(desktop.env, ALSOFT_CONF=wave_config)))
            starts["silent"].append(start_only(watcher, [args.tumblora], "How Many Dices", silent_env))
        wake = wake_up_sessions(args, desktop, watcher, resting_env)
        on_servers = {name: server_session(args, desktop, watcher, name) for name in ("pulseaudio", "pipewire")}
    finally:
        if session:
            session.close()
        desktop.close()
        subprocess.run(["rm", "-rf", workdir])
    work = startup_work(args)

    pick = lambda runs, key: [r[key] for r in runs]
    pooled = lambda runs, key: [v for r in runs for v in r[key]]
    bare_start = pick(bare, "start_to_window") + starts["bare"]
    bare_audio_start = pick(bare_audio, "start_to_window") + starts["bare_audio"]
    ours_start = pick(ours, "start_to_prompt") + starts["ours"]
    silent_start = pick(silent, "start_to_prompt") + starts["silent"]
    ticks = [per_roll for r in ours for per_roll in r["tick"]]
    within_bare = lambda factor: (lambda row: statistics.median(row.ours) <= factor * statistics.median(row.bare))
    rows = [
        Row("idle CPU over 10 s, window open (audio output open, resting)", "% of a core", pick(resting, "idle_cpu"),
            pick(bare, "idle_cpu"), "<= 0.2 %", below(0.2), digits=2),
        Row("  the same, once a roll and its sound are over", "% of a core", pick(resting, "idle_after_roll"),
            pick(bare, "idle_cpu"), "<= 0.2 %", below(0.2), digits=2),
        Row("idle CPU over 10 s, no audio output", "% of a core", pick(silent, "idle_cpu"), pick(bare, "idle_cpu"),
            "<= 0.2 %", below(0.2), digits=2),
        Row("(idle CPU with the wave writer, which never rests)", "% of a core", pick(ours, "idle_cpu"),
            pick(bare, "idle_cpu"), digits=2),
        Row("CPU during a six-dice roll", "% of a core", pooled(ours, "roll_cpu")),
        Row(f"wake-ups per second over {args.wake_seconds:.0f} s at rest, after start (output resting)", "1/s",
            [wake["after_start"]], [wake["bare"]], "0 (<= 0.05)", below(0.05), digits=2),
        Row("  the same, once a roll and its sound are over and the output rests", "1/s", [wake["after_roll"]],
            [wake["bare"]], "0 (<= 0.05)", below(0.05), digits=2),
        Row(f"  the same, the prompt left alone from {PROMPT_REST_SECONDS + 1:.0f} s on (bare: a dialog with a field)",
            "1/s", [wake["prompt"]], [wake["bare_prompt"]], "0 (<= 0.05)", below(0.05), digits=2),
        Row("start to the prompt on screen, audio output (bare: text laid out, audio opened, window)", "ms",
            ours_start, bare_audio_start, "<= 1.15 x bare", within_bare(1.15), scale=1000),
        Row("start to the prompt, no audio output (bare: text laid out, window)", "ms", silent_start,
            starts["bare_text"], "<= 1.15 x bare", within_bare(1.15), scale=1000),
        Row("(start to the prompt, audio output, beside the bare window alone)", "ms", ours_start, bare_start,
            scale=1000),
        Row("(start to the prompt, no audio output, beside the bare window alone)", "ms", silent_start, bare_start,
            scale=1000),
        Row("OK to the main window on screen (bare: start to its window)", "ms", pick(ours, "ok_to_window"),
            bare_start, "<= 1.15 x bare", within_bare(1.15), scale=1000),
        Row("peak resident memory, VmHWM, audio output (bare: text laid out, audio opened)", "MiB",
            pick(ours, "peak_rss"), pick(bare_audio, "peak_rss"), "<= 1.15 x bare", within_bare(1.15)),
        Row("peak resident memory, no audio output (bare: the window alone)", "MiB", pick(silent, "peak_rss"),
            pick(bare, "peak_rss"), "<= 1.15 x bare", within_bare(1.15)),
        Row("LAUNCH click to the tray dark on screen", "ms", pooled(ours, "dark"), None, "<= 17 ms", below(17),
            scale=1000, digits=2),
        Row("face vs its 300 ms tick, all faces", "ms", [v for roll in ticks for v in roll], None, "", None,
            scale=1000, digits=2),
        Row("face vs its 300 ms tick, worst of each roll", "ms", [max(roll) for roll in ticks], None,
            "worst <= 20 ms", lambda row: max(row.ours) <= 20, scale=1000, digits=2),
        Row("LAUNCH click to the clip's first sample written", "ms", pooled(ours, "clip"), None, "<= 30 ms",
            below(30), scale=1000, digits=1),
        Row("(the watcher behind the server's report, worst of a roll)", "ms", pooled(ours, "watch_lag"), None,
            scale=1000, digits=2),
        Row("(this machine: longest stall of a spinning process in 3 s)", "ms", pick(ours, "stall"), None,
            scale=1000, digits=2),
        Row(f"(this machine: a sleeper's latest wake-up in {5 * args.rolls} ticks)", "ms", pick(ours, "sleeper"), None,
            scale=1000, digits=2),
        *server_rows(args, on_servers),
        Row("startup work: strip decoding", "ms", pick(work, "strip_decode_ms"), digits=2),
        Row("startup work: sound decoding", "ms", pick(work, "sound_decode_ms"), digits=2),
        Row("startup work: slicing the faces", "ms", pick(work, "slice_ms"), digits=2),
        Row("startup work: first banner (font included)", "ms",
            [r["banner_ms"] + r["font_load_ms"] for r in work], digits=2),
        Row("startup work, together", "ms", pick(work, "total_ms"), None, "<= 10 ms", below(10), digits=2),
    ]
    print(f"Machine: {machine()}")
    print("Accessibility bus: on, no screen reader listening." if args.a11y_bus else "Accessibility bus: off.")
    print(f"{args.runs} sessions of each program, {args.runs * args.rolls} measured rolls of six dice, "
          f"{args.startup_runs} startup-work runs; median (min-max).")
    print_table(rows)


if __name__ == "__main__":
    main()
