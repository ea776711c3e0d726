"""A private D-Bus session with the accessibility bus on a test desktop, and what a screen reader reads.

The session bus, the accessibility bus and its registry are started for the test alone; settings go to
memory, so turning accessibility on leaves nothing behind in the user's settings. The reading side uses
the AT-SPI client library through Debian's own python3 (python3-gi and gir1.2-atspi-2.0).
"""
import os
import signal
import subprocess
import time

from desktop import wait_until

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class A11ySession:
    """A session bus with the accessibility bus on it, for everything started with `env`."""

    def __init__(self, base_env):
        self.env = dict(base_env, GSETTINGS_BACKEND="memory")
        self.env.pop("AT_SPI_BUS_ADDRESS", None)  # it would turn the toolkit's bridge off
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    text=True, start_new_session=True)
        address = self.bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("the private session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # Its own process group: the accessibility bus and the registry it starts go down with it.
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
        wait_until(lambda: self._bus_answers(), what="the accessibility bus")
        self.set_enabled(True)

    def _bus_answers(self):
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                               "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True).returncode == 0

    def set_enabled(self, enabled):
        """What a screen reader does when it starts: tells every toolkit to join the accessibility bus."""
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                        f"variant:boolean:{'true' if enabled else 'false'}"], env=self.env, check=True,
                       capture_output=True)

    def close(self):
        for process in (self.launcher, self.bus):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self.bus.stdout.close()


class Reader:
    """The AT-SPI client side in this process: the accessible tree and the events a screen reader gets.
    The client library reads the bus address once, so a process has one session to read."""

    def __init__(self, session):
        os.environ.update({k: session.env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "GSETTINGS_BACKEND")})
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.Atspi, self.GLib = Atspi, GLib
        Atspi.init()
        self.events = []  # (kind, role, text, detail1) in the order they came
        # The toolkit sends events only while someone listens: register before the program starts.
        self._listener = Atspi.EventListener.new(self._on_event)
        for kind in ("object:property-change:accessible-name", "object:property-change:accessible-description",
                     "object:state-changed:showing", "object:state-changed:focused"):
            self._listener.register(kind)

    def _on_event(self, event):
        # A name change carries the object, not its new name: the name is read as the event is
        # delivered, so a reader that keeps pumping sees each name the object took.
        try:
            role, text = event.source.get_role_name(), event.source.get_name()
        except Exception:  # an object gone before its event was read
            role, text = "gone", None
        self.events.append((event.type, role, text, event.detail1))

    def pump(self, seconds=0.0):
        """Delivers the events that have arrived, for at least `seconds`."""
        context = self.GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.005)

    def wait_for(self, condition, timeout=10.0, what="condition"):
        return wait_until(lambda: (self.pump(), condition())[1], timeout, step=0.005, what=what)

    def application(self, name):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        return None

    def describe(self, node):
        """(role, name, description, actions) of one object."""
        actions = ()
        action = node.get_action_iface()
        if action is not None:
            actions = tuple(action.get_action_name(i) for i in range(action.get_n_actions()))
        return node.get_role_name(), node.get_name(), node.get_description(), actions

    def walk(self, node, depth=0):
        """Every object under `node` as (depth, object), in tree order."""
        yield depth, node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                yield from self.walk(child, depth + 1)

    def table(self, app):
        """The tree as text, one object per line: role, name, description, actions, state notes."""
        lines = []
        for depth, node in self.walk(app):
            role, name, description, actions = self.describe(node)
            states = node.get_state_set()
            notes = [s for s, flag in (("focusable", self.Atspi.StateType.FOCUSABLE),
                                       ("focused", self.Atspi.StateType.FOCUSED),
                                       ("showing", self.Atspi.StateType.SHOWING)) if states.contains(flag)]
            relations = [r.get_relation_type().value_nick + ":" + r.get_target(0).get_name()
                         for r in node.get_relation_set() if r.get_n_targets() > 0]
            lines.append(f"{'  ' * depth}{role} {name!r} description={description!r} actions={list(actions)} "
                         f"{' '.join(notes)} {' '.join(relations)}".rstrip())
        return "\n".join(lines)

    def find(self, app, role, name=None):
        for _, node in self.walk(app):
            if node.get_role_name() == role and (name is None or node.get_name() == name):
                return node
        return None

    def press(self, node, action_name="Press"):
        """Runs an object's action by name, as a screen reader's activate command does."""
        action = node.get_action_iface()
        names = [action.get_action_name(i) for i in range(action.get_n_actions())]
        action.do_action(names.index(action_name))
