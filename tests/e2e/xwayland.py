"""Wayland compositors with XWayland, nested in the desktop's Xvfb display as a window of the screen's
size: GNOME's and KDE's. The program runs on their XWayland display, where the compositor's own X11
window manager frames the windows, as it does on those desktops."""
import os
import re
import shutil
import subprocess
import time

SOCKET = "wayland-tumblora"  # in the desktop's XDG_RUNTIME_DIR

COMPOSITORS = ("mutter_wayland", "kwin_wayland")


class CompositorUnavailable(Exception):
    """The compositor cannot run on this machine (it ended before its XWayland display came up)."""


def command(name, screen, tmp):
    """The compositor's command line: a window of the screen's size on the X display, XWayland on."""
    width, height = screen
    if name == "mutter_wayland":
        return ["dbus-run-session", "--", "mutter", "--nested", "--wayland", "--wayland-display", SOCKET]
    if name == "kwin_wayland":
        return ["dbus-run-session", "--", _kwin_wayland(tmp), "--xwayland", "--socket", SOCKET,
                "--width", str(width), "--height", str(height)]
    raise ValueError(name)


def _kwin_wayland(tmp):
    """kwin_wayland carries file capabilities, which a sandboxed root may be refused: a copy of the
    binary has none, and runs there."""
    binary = shutil.which("kwin_wayland") or "kwin_wayland"
    try:
        subprocess.run([binary, "--version"], capture_output=True, check=True)
        return binary
    except PermissionError:
        copy = os.path.join(tmp, "kwin_wayland")
        shutil.copyfile(binary, copy)
        os.chmod(copy, 0o755)
        return copy


def _xwayland_of(session):
    """(display, auth file or None) of the XWayland server in the process session, or None."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getsid(int(pid)) != session:
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().decode(errors="replace").split("\0")
        except (OSError, ProcessLookupError):
            continue
        if os.path.basename(args[0]) == "Xwayland" and len(args) > 1 and re.fullmatch(r":\d+", args[1]):
            auth = args[args.index("-auth") + 1] if "-auth" in args else None
            return args[1], auth
    return None


def environment(env, screen):
    """What the compositor needs beyond the desktop's environment: mutter's nested screen size."""
    return dict(env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{screen[0]}x{screen[1]}")


def wait_for_display(process, name, log_path, env, timeout=30.0):
    """(display, auth file or None) of the compositor's XWayland server, once it answers."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = _xwayland_of(process.pid)
        if found:
            probe = dict(env, DISPLAY=found[0], XAUTHORITY=found[1] or env.get("XAUTHORITY", ""))
            if subprocess.run(["xprop", "-root", "-len", "1", "_NET_SUPPORTED"], env=probe,
                              capture_output=True).returncode == 0:
                return found
        elif process.poll() is not None:
            with open(log_path, errors="replace") as log:
                tail = [line.strip() for line in log if line.strip()][-3:]
            raise CompositorUnavailable(f"{name} cannot start here (status {process.returncode}): "
                                        + " | ".join(tail))
        time.sleep(0.1)
    # A compositor that runs but never brings up its X server is a fault, not a machine that lacks it.
    raise RuntimeError(f"{name} runs, but its XWayland display did not come up within {timeout:.0f} s")
