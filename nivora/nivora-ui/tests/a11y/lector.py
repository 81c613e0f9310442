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
import sys

import lector_atspi as lector
from lector_atspi import do_action, dump, fail, find, wait_for

APP_NAME = sys.argv[2]
BOTON = "Sumar"

mode = sys.argv[1]
Atspi = lector.start(mode == "activo")
lector.launch(sys.argv[3:])
events = []


def on_event(event):
    events.append((event.type, event.detail1, event.source.get_name()))


listener = Atspi.EventListener.new(on_event)

if mode == "inactivo":
    if lector.find_app(APP_NAME, 4) is not None:
        fail("registered while IsEnabled is false")
    print("sin registro")
    lector.finish(0)

app = lector.find_app(APP_NAME, 60)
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


def contador():
    texto = find(app, lambda a: a.get_name().startswith("contador: "))
    return texto.get_name() if texto is not None else None


antes = contador()
if antes is None:
    fail("no counter text")
if not do_action(boton, "click"):
    fail("click refused")


def contador_cambiado():
    ahora = contador()
    return ahora if ahora not in (None, antes) else None


despues = wait_for(contador_cambiado, 30, "the counter to change")
print("click: %s -> %s" % (antes, despues))

if "focus" in lector.actions(boton):
    if not do_action(boton, "focus"):
        fail("focus refused")
    wait_for(lambda: boton.get_state_set().contains(Atspi.StateType.FOCUSED), 30, "the button's focus")
    wait_for(lambda: any(e[0] == "object:state-changed:focused" and e[1] == 1 and e[2] == BOTON for e in events), 15,
             "the focus event")
    print("focus: %s focused" % BOTON)
lector.finish(0)
