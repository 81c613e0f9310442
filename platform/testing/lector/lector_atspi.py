"""The screen reader's side of the end-to-end accessibility tests.

A scenario script runs inside a private session bus (dbus-run-session, which
the test starts through plat::testing::run_screen_reader) and uses the
platform's client library as a screen reader does, through python3-gi; its
cache is on unless the script turns it off. In order:

  start(on)          sets the accessibility switch IsEnabled, points the
                     client library at this session's accessibility bus and
                     loads it; returns the Atspi module
  launch(argv, cwd)  starts the application; it alone gets the display
                     (LECTOR_DISPLAY): the bus services run without one
  ...                find_app, wait_for, dump, find, do_action, ...
  finish(status)     ends the application, prints its standard output after
                     "--- salida" and its standard error after "--- errores",
                     and exits with `status`

fail(why) says why on standard error and finishes with status 1.
"""
import os
import subprocess
import sys
import time
import warnings

# The client library renamed some calls; the old names are what Debian 12 has.
warnings.filterwarnings("ignore", category=DeprecationWarning)

Atspi = None
GLib = None
app_proc = None


def fail(why):
    print("lector: " + why, file=sys.stderr)
    if app_proc is not None:
        finish(1)
    sys.exit(1)


def _bus_call(*args):
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                           "--method"] + list(args), check=True, capture_output=True, text=True).stdout


def start(on):
    global Atspi, GLib
    _bus_call("org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>" if on else "<false>")
    # The client library would otherwise take the accessibility bus named on
    # the X display, which other sessions on the same display overwrite.
    os.environ["AT_SPI_BUS_ADDRESS"] = _bus_call("org.a11y.Bus.GetAddress").split("'")[1]
    import gi  # after the switch: the client library reads it when it starts
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi as atspi, GLib as glib
    Atspi, GLib = atspi, glib
    return Atspi


def launch(argv, cwd=None):
    global app_proc
    env = dict(os.environ)
    if os.environ.get("LECTOR_DISPLAY"):
        env["DISPLAY"] = os.environ["LECTOR_DISPLAY"]
    app_proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env, cwd=cwd)


def pump(seconds):
    """Runs the client library's main context: its events, and the cache
    signals it applies, are handled only there."""
    end = time.monotonic() + seconds
    ctx = GLib.MainContext.default()
    while time.monotonic() < end:
        while ctx.iteration(False):
            pass
        time.sleep(0.01)


def find_app(name, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        pump(0.1)
    return None


def wait_for(pred, seconds, what):
    """Asks `pred` again until it answers something true, and returns that.
    An object it read may leave the tree meanwhile (the client library drops
    it when the application says so): the next round reads the tree again."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            answer = pred()
        except GLib.Error:
            answer = None
        if answer:
            return answer
        pump(0.05)
    fail("timed out waiting for " + what)


def states(acc):
    names = [t.value_nick for t in acc.get_state_set().get_states()]
    return " ".join(sorted(names))


def actions(acc):
    """The names of the object's actions; none when the client holds that it
    has no Action interface."""
    try:
        act = acc.get_action_iface()
    except Exception:
        act = None
    if act is None:
        return []
    return [act.get_action_name(i) for i in range(act.get_n_actions())]


def dump(acc, depth=0, out=None):
    """One line per object, indented by depth: role, name, states (not the
    application's), actions."""
    out = [] if out is None else out
    line = "  " * depth + '%s "%s"' % (acc.get_role_name(), acc.get_name())
    if depth > 0:
        line += " [" + states(acc) + "]"
    acts = actions(acc)
    if acts:
        line += " {" + " ".join(acts) + "}"
    out.append(line)
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            dump(child, depth + 1, out)
    return out


def find(acc, pred):
    """The first object from `acc` down, in tree order, for which `pred`
    holds; an object that left the tree while the walk went on is passed
    over with what was under it."""
    try:
        if pred(acc):
            return acc
        count = acc.get_child_count()
    except GLib.Error:
        return None
    for i in range(count):
        try:
            child = acc.get_child_at_index(i)
        except GLib.Error:
            continue
        hit = find(child, pred) if child is not None else None
        if hit is not None:
            return hit
    return None


def do_action(acc, name):
    act = acc.get_action_iface()
    for i in range(act.get_n_actions()):
        if act.get_action_name(i) == name:
            return act.do_action(i)
    fail("no action " + name)


def finish(status):
    app_proc.terminate()
    try:
        out, err = app_proc.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        app_proc.kill()
        out, err = app_proc.communicate()
    sys.stdout.write("--- salida\n" + out)
    sys.stdout.write("--- errores\n" + err)
    sys.exit(status)
