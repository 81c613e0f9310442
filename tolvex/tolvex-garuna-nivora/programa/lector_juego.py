#!/usr/bin/python3
"""Plays a screen reader against the game.

Runs inside a private session bus (dbus-run-session). Arguments: the folder
the game runs in, the name of its match file there, then the game's command
line. Turns accessibility on, starts the game and, with the client library's
cache on (as every client has it):

  1. reads the whole tree, every object's interfaces and actions with it (the
     client caches them), and prints the seed box's line: role, states,
     actions;
  2. moves the focus to the seed box through its Focus action and waits for
     its focused state;
  3. presses the "como se juega" tab through its Click action, waits for the
     pad's up arrow to offer an action (the client must hear that the object
     its id named before is gone) and prints the arrow's line;
  4. presses the arrow through its Click action and waits for the match file.

Then it ends the game and prints its standard output. Exit status 0 when every
step held, 1 otherwise (the reason on standard error).
"""
import os
import sys

import lector_atspi as lector
from lector_atspi import actions, do_action, dump, fail, find, states, wait_for

APP_NAME = "tolvex · garuna"
PESTANA = "como se juega"
FLECHA = "↑"

carpeta = sys.argv[1]
partida = os.path.join(carpeta, sys.argv[2])
Atspi = lector.start(True)
lector.launch(sys.argv[3:], cwd=carpeta)

app = lector.find_app(APP_NAME, 60)
if app is None:
    fail("the game never registered")


def arbol_listo():
    return app.get_child_count() == 1 and app.get_child_at_index(0).get_child_count() > 0


def linea(acc):
    return '%s "%s" [%s] {%s}' % (acc.get_role_name(), acc.get_name(), states(acc), " ".join(actions(acc)))


wait_for(arbol_listo, 60, "the first tree")
dump(app)

caja = find(app, lambda a: a.get_role() == Atspi.Role.ENTRY)
if caja is None:
    fail("no seed box")
print("caja: " + linea(caja))
if not do_action(caja, "focus"):
    fail("focus refused")
wait_for(lambda: caja.get_state_set().contains(Atspi.StateType.FOCUSED), 30, "the seed box's focus")
print("caja: con el foco")

pestana = find(app, lambda a: a.get_role() == Atspi.Role.PAGE_TAB and a.get_name() == PESTANA)
if pestana is None:
    fail("no tab " + PESTANA)
if not do_action(pestana, "click"):
    fail("click refused")


def flecha_con_accion():
    flecha = find(app, lambda a: a.get_name() == FLECHA)
    return (flecha, linea(flecha)) if flecha is not None and actions(flecha) else None


flecha, texto = wait_for(flecha_con_accion, 30, "the arrow " + FLECHA + " to offer an action")
print("flecha: " + texto)
if not do_action(flecha, "click"):
    fail("click refused")
wait_for(lambda: os.path.exists(partida), 30, "the match file")
# A second move, were the press taken twice, would follow at once.
lector.pump(1)
print("partida: escrita")
lector.finish(0)
