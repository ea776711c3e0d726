"""Private sound servers for tests and benchmarks: a PulseAudio daemon, or PipeWire with its PulseAudio
service and WirePlumber on a D-Bus session of their own, each in its own runtime folder with a null
sink, and a recorder of that sink's monitor.

A program started with `server.env` meets only that server. The recorder asks for 1 ms of latency, so
the sink renders in small steps and what it plays reaches the recording within a few milliseconds;
each chunk is kept with the monotonic time it arrived.
"""
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time

from desktop import end_process

SINK = "tumblora_test"
RATE = 44100
FRAME = 4  # two channels of 16 bits


def _wait(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise RuntimeError(f"timed out waiting for {what}")


class SoundServer:
    """Common to both servers: the runtime folder, the environment, pactl, stop and continue."""
    name = ""

    def __init__(self, env=None):
        self.tmp = tempfile.mkdtemp(prefix=f"tumblora-{self.name}-")
        self.runtime = os.path.join(self.tmp, "run")
        os.mkdir(self.runtime, 0o700)
        self.env = dict(env or os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.tmp)
        for key in ("PULSE_SERVER", "PULSE_RUNTIME_PATH", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(key, None)
        self.processes = []
        try:
            self.start()
        except BaseException:
            self.close()
            raise

    def client_env(self):
        """What a client started in another environment takes from this one to meet this server alone:
        the runtime folder with its socket, the home, and PipeWire's session bus."""
        return {k: v for k, v in self.env.items() if k in ("XDG_RUNTIME_DIR", "HOME", "DBUS_SESSION_BUS_ADDRESS")}

    def _spawn(self, *command):
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def pactl(self, *args, check=True):
        return subprocess.run(["pactl", *args], env=self.env, check=check, capture_output=True, text=True,
                              timeout=10).stdout

    def answers(self):
        try:
            return subprocess.run(["pactl", "info"], env=self.env, capture_output=True, timeout=2).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def wait_sink(self):
        _wait(lambda: self.answers() and SINK in self.pactl("list", "short", "sinks", check=False), 15,
              f"{self.name} and its null sink")

    def stall(self):
        """Stops the process that serves the clients (SIGSTOP): it still accepts, but answers nothing."""
        os.kill(self.server.pid, signal.SIGSTOP)

    def resume(self):
        os.kill(self.server.pid, signal.SIGCONT)

    def kill(self):
        """Kills the process that serves the clients, as a crash would."""
        self.server.kill()
        self.server.wait()

    def cached_samples(self):
        """The names of the samples the server holds in its cache."""
        listing = self.pactl("list", "short", "samples", check=False)
        return [line.split("\t")[1] for line in listing.splitlines() if "\t" in line]

    def sink_inputs(self):
        """The properties of every stream playing into the server, as dictionaries."""
        streams, current = [], None
        for line in self.pactl("list", "sink-inputs").splitlines():
            if line.startswith("Sink Input #"):
                current = {}
                streams.append(current)
            elif current is not None and " = " in line:
                key, value = line.strip().split(" = ", 1)
                current[key] = value.strip('"')
        return streams

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.kill(process.pid, signal.SIGCONT)
                except ProcessLookupError:
                    pass
                end_process(process)
        shutil.rmtree(self.tmp, ignore_errors=True)


class PulseAudio(SoundServer):
    """A PulseAudio daemon with only the native protocol and a 44.1 kHz 16-bit null sink: what a client
    plays reaches the monitor sample for sample."""
    name = "pulseaudio"

    def start(self):
        self.server = self._spawn(
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
            "-L", "module-native-protocol-unix",
            "-L", f"module-null-sink sink_name={SINK} rate={RATE} format=s16le channels=2")
        self.wait_sink()

    def restart(self):
        self.start()


class PipeWire(SoundServer):
    """PipeWire, WirePlumber and PipeWire's PulseAudio service, as a Debian 12 desktop runs them, on a
    private D-Bus session; the null sink is made through the PulseAudio service."""
    name = "pipewire"

    def start(self):
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, check=True, capture_output=True, text=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"], self.bus_pid = bus[0], int(bus[1])
        self._spawn("pipewire")
        _wait(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), 10, "pipewire")
        self._spawn("wireplumber")
        self.restart()

    def restart(self):
        self.server = self._spawn("pipewire-pulse")
        _wait(self.answers, 15, "pipewire-pulse")
        self.pactl("load-module", "module-null-sink", f"sink_name={SINK}")
        self.pactl("set-default-sink", SINK)
        self.wait_sink()

    def close(self):
        super().close()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass


SERVERS = {"pulseaudio": PulseAudio, "pipewire": PipeWire}


class MonitorRecorder:
    """Records the null sink's monitor as 44.1 kHz 16-bit stereo, keeping when each chunk arrived."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "--latency-msec=1", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2",
             "-d", f"{SINK}.monitor"], env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.chunks = []  # (monotonic seconds of arrival, bytes)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # The sink renders ahead by its latency before a recorder asks for less; wait until what it
        # rendered then has drained, so that the recording follows the sink closely.
        _wait(lambda: self.frames() > RATE * 2.5, 10, "the monitor's recording to start")
        self.mark()

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            data = os.read(fd, 1 << 16)
            if not data:
                return
            with self.lock:
                self.chunks.append((time.monotonic(), data))

    def frames(self):
        with self.lock:
            return sum(len(d) for _, d in self.chunks) // FRAME

    def mark(self):
        """Forgets what was recorded so far: the recording starts now."""
        with self.lock:
            self.chunks = []

    def samples(self):
        with self.lock:
            data = b"".join(d for _, d in self.chunks)
        data = data[:len(data) - len(data) % FRAME]
        return struct.unpack(f"<{len(data) // 2}h", data)

    def first_sound_after(self, since, threshold=64):
        """The monotonic time of the first sample louder than `threshold` that arrived after `since`,
        placed within its chunk: the chunk's arrival less the frames after that sample."""
        with self.lock:
            chunks = list(self.chunks)
        for arrived, data in chunks:
            if arrived < since:
                continue
            values = struct.unpack(f"<{len(data) // 2}h", data[:len(data) - len(data) % 2])
            for i, v in enumerate(values):
                if abs(v) > threshold:
                    return arrived - (len(values) - i) / 2 / RATE
        return None

    def close(self):
        self.process.kill()
        self.process.wait()
