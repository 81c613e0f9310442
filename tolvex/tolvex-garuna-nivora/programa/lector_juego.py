#!/usr/bin/python3
"""Plays a screen reader against the game.

Runs inside a private session bus (dbus-run-session). Arguments: the folder
the game runs in, the name of its match file there, then the game's command
line. Turns accessibility on, starts the game and, with the client library's
cache on (as every client has it):

  1. reads the whole tree, every object's interfaces and actions with it (the
     client caches them), and prints the seed box's line: role, states,
     actions;
  2. asks the seed box to grab the focus, which it refuses: it takes the keys
     the way it offers, its Click action, as a mouse click gives them, and
     never reports a focus of its own, so a reader is never told of a focus
     the keys do not follow;
  3. clicks the seed box through its Click action, types "7" and a space into
     the window (xdotool) and waits for the box's value to hold them; no move
     is played meanwhile (no match file);
  4. presses Escape, types "8" and finds the box's value as it was, the game
     still running; then clicks the box with the mouse, types "7" into it,
     presses Escape again and finds the same; the box never reports the
     focus, a fresh read agreeing;
  5. presses the "como se juega" tab through its Click action, waits for the
     pad's up arrow to offer an action (the client must hear that the object
     its id named before is gone) and prints the arrow's line;
  6. presses the arrow through its Click action and waits for the match file.

Then it ends the game and prints its standard output. Exit status 0 when every
step held, 1 otherwise (the reason on standard error).
"""
import os
import subprocess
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
valor_inicial = caja.get_attributes().get("value", "")


def enfocada(fresca=False):
    """Whether the box reports the focus; `fresca` asks the game again instead
    of the client's cache."""
    if fresca:
        caja.clear_cache()
    return caja.get_state_set().contains(Atspi.StateType.FOCUSED)


def xdotool(*args):
    env = dict(os.environ, DISPLAY=os.environ.get("LECTOR_DISPLAY", ""))
    r = subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True)
    if r.returncode != 0:
        fail("xdotool " + " ".join(args) + ": " + r.stderr)
    return r.stdout


ventana = xdotool("search", "--all", "--onlyvisible", "--pid", str(lector.app_proc.pid), "--name", "garuna").split()[0]


def teclas(*nombres):
    for nombre in nombres:
        xdotool("key", "--window", ventana, nombre)


def valor_de_la_caja():
    caja.clear_cache()
    return caja.get_attributes().get("value", "")


def escrito(antes, teclas_escritas):
    """Waits until the box's value holds `teclas_escritas` more characters than `antes`."""
    return wait_for(lambda: (lambda v: v if len(v) == len(antes) + teclas_escritas else None)(valor_de_la_caja()),
                    30, "the typed keys in the seed box")


def sin_foco(como):
    lector.pump(1)
    if enfocada(fresca=True):
        fail("the seed box reports a focus the keys do not follow (" + como + ")")


def sin_teclas_y_el_juego_sigue(como):
    teclas("Escape")
    antes = valor_de_la_caja()
    teclas("8")
    lector.pump(1)
    if valor_de_la_caja() != antes:
        fail("the seed box still takes the keys after Escape (" + como + ")")
    sin_foco(como)
    if lector.app_proc.poll() is not None:
        fail("the game ended on Escape (" + como + ")")
    print("caja: sin las teclas, el juego sigue (" + como + ")")


if caja.get_component_iface().grab_focus() or enfocada(fresca=True):
    fail("the seed box took the focus it does not offer")
print("caja: no toma el foco que no ofrece")

if not do_action(caja, "click"):
    fail("click refused")
teclas("7", "space")
print("caja: valor " + valor_inicial + " -> " + escrito(valor_inicial, 2))
sin_foco("accion")
if os.path.exists(partida):
    fail("a key typed into the seed box played a move")
sin_teclas_y_el_juego_sigue("accion")

sitio = caja.get_extents(Atspi.CoordType.WINDOW)
xdotool("windowraise", ventana)
xdotool("mousemove", "--window", ventana, str(sitio.x + sitio.width // 2), str(sitio.y + sitio.height // 2),
        "click", "1")
antes = valor_de_la_caja()
teclas("7")
escrito(antes, 1)
print("caja: con las teclas (raton)")
sin_teclas_y_el_juego_sigue("raton")
if os.path.exists(partida):
    fail("a move was played")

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
