#!/usr/bin/python3
"""Plays a screen reader against an application of the toolkit.

Runs inside a private session bus (dbus-run-session). Sets the accessibility
switch IsEnabled, starts the application (the remaining arguments), and:

  activo    finds the application by name, prints its tree (role, name,
            states, actions: one line per node, indented by depth), clicks
            the button named BOTON through its Click action, waits for the
            tree to show the change, moves the focus to the button through
            its Focus action and waits for the focused-state event;
  inactivo  checks that the application never registers.

Then it ends the application and prints its standard output. Exit status 0
when every step held, 1 otherwise (the reason on standard error).
"""
import os
import subprocess
import sys
import time
import warnings

# The client library renamed some calls; the old names are what Debian 12 has.
warnings.filterwarnings("ignore", category=DeprecationWarning)

APP_NAME = sys.argv[2]
BOTON = "Sumar"


app_proc = None


def fail(why):
    print("lector: " + why, file=sys.stderr)
    if app_proc is not None:
        finish(1)
    sys.exit(1)


def set_enabled(on):
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                    "<true>" if on else "<false>"], check=True, stdout=subprocess.DEVNULL)


mode = sys.argv[1]
set_enabled(mode == "activo")
# The client library would otherwise take the accessibility bus named on the
# X display, which other sessions on the same display overwrite.
address = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                          "--method", "org.a11y.Bus.GetAddress"], check=True, capture_output=True, text=True).stdout
os.environ["AT_SPI_BUS_ADDRESS"] = address.split("'")[1]

import gi  # noqa: E402  (after the switch: the client library reads it at start)
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The bus services run without a display (the registry would otherwise share
# the X display with every other session on it); only the application gets it.
app_env = dict(os.environ)
if os.environ.get("LECTOR_DISPLAY"):
    app_env["DISPLAY"] = os.environ["LECTOR_DISPLAY"]
app_proc = subprocess.Popen(sys.argv[3:], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=app_env)
events = []


def on_event(event):
    events.append((event.type, event.detail1, event.source.get_name()))


listener = Atspi.EventListener.new(on_event)


def pump(seconds):
    end = time.monotonic() + seconds
    ctx = GLib.MainContext.default()
    while time.monotonic() < end:
        while ctx.iteration(False):
            pass
        time.sleep(0.01)


def find_app(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == APP_NAME:
                return app
        pump(0.1)
    return None


def states(acc):
    s = acc.get_state_set()
    names = [t.value_nick for t in s.get_states()]
    return " ".join(sorted(names))


def actions(acc):
    try:
        act = acc.get_action_iface()
    except Exception:
        act = None
    if act is None:
        return []
    return [act.get_action_name(i) for i in range(act.get_n_actions())]


def dump(acc, depth=0, out=None):
    out = [] if out is None else out
    line = "  " * depth + '%s "%s"' % (acc.get_role_name(), acc.get_name())
    if depth > 0:
        line += " [" + states(acc) + "]"
    acts = actions(acc)
    if acts:
        line += " {" + " ".join(acts) + "}"
    out.append(line)
    for i in range(acc.get_child_count()):
        dump(acc.get_child_at_index(i), depth + 1, out)
    return out


def find(acc, pred):
    if pred(acc):
        return acc
    for i in range(acc.get_child_count()):
        hit = find(acc.get_child_at_index(i), pred)
        if hit is not None:
            return hit
    return None


def do_action(acc, name):
    act = acc.get_action_iface()
    for i in range(act.get_n_actions()):
        if act.get_action_name(i) == name:
            return act.do_action(i)
    fail("no action " + name)


def wait_for(pred, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return
        pump(0.05)
    fail("timed out waiting for " + what)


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


if mode == "inactivo":
    if find_app(4) is not None:
        fail("registered while IsEnabled is false")
    print("sin registro")
    finish(0)

app = find_app(60)
if app is None:
    fail("the application never registered")
# Listeners are registered with the registry once it is up and answering
# (a registration racing its start-up can wait for the call's full timeout).
listener.register("object:state-changed:focused")
app.set_cache_mask(Atspi.Cache.NONE)


def frame_ready():
    return app.get_child_count() == 1 and app.get_child_at_index(0).get_child_count() > 0


wait_for(frame_ready, 60, "the first tree")
print("\n".join(dump(app)))

boton = find(app, lambda a: a.get_role() == Atspi.Role.PUSH_BUTTON and a.get_name() == BOTON)
if boton is None:
    fail("no button " + BOTON)
contador = find(app, lambda a: a.get_name().startswith("contador: "))
if contador is None:
    fail("no counter text")
antes = contador.get_name()
if not do_action(boton, "click"):
    fail("click refused")
wait_for(lambda: find(app, lambda a: a.get_name().startswith("contador: ")).get_name() != antes, 30,
         "the counter to change")
print("click: %s -> %s" % (antes, find(app, lambda a: a.get_name().startswith("contador: ")).get_name()))

if "focus" in actions(boton):
    if not do_action(boton, "focus"):
        fail("focus refused")
    wait_for(lambda: boton.get_state_set().contains(Atspi.StateType.FOCUSED), 30, "the button's focus")
    wait_for(lambda: any(e[0] == "object:state-changed:focused" and e[1] == 1 and e[2] == BOTON for e in events), 15,
             "the focus event")
    print("focus: %s focused" % BOTON)
finish(0)
