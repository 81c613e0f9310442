/*
 * Lends an unused key of the X display to a keysym for the lifetime of an object. Construction
 * looks for an empty keycode and maps the keysym to it; destruction empties it and closes the
 * connection.
 */
#include "tecla_prestada.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace prueba {
namespace {

Display* como_display(void* display) { return static_cast<Display*>(display); }

// The highest keycode with no symbol at all, or 0.
int keycode_vacio(Display* display) {
  int min = 0, max = 0, per_code = 0;
  XDisplayKeycodes(display, &min, &max);
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &per_code);
  if (map == nullptr) return 0;
  int found = 0;
  for (int code = max; code >= min && found == 0; --code) {
    bool empty = true;
    // The map is one flat array with per_code entries for each keycode: with min 8 and per_code 7,
    // entry 1 of code 10 is at 2 * 7 + 1 = 15.
    for (int i = 0; i < per_code; ++i) empty = empty && map[(code - min) * per_code + i] == NoSymbol;
    if (empty) found = code;
  }
  XFree(map);
  return found;
}

}  // namespace

TeclaPrestada::TeclaPrestada(const std::string& keysym) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  // Stored before the early returns, so the destructor closes the connection even when nothing was
  // bound.
  display_ = display;
  KeySym sym = XStringToKeysym(keysym.c_str());
  if (sym == NoSymbol) return;
  keycode_ = keycode_vacio(display);
  if (keycode_ == 0) return;
  // Lower and upper case on the one key, as a keyboard that has it does.
  KeySym lower = NoSymbol, upper = NoSymbol;
  XConvertCase(sym, &lower, &upper);
  KeySym syms[] = {lower, upper};
  XChangeKeyboardMapping(display, keycode_, 2, syms, 1);
  // Xlib buffers requests; this makes the server process the change before the constructor
  // returns.
  XSync(display, False);
}

TeclaPrestada::~TeclaPrestada() {
  if (display_ == nullptr) return;
  Display* display = como_display(display_);
  if (keycode_ != 0) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(display, keycode_, 1, &none, 1);
    XSync(display, False);
  }
  XCloseDisplay(display);
}

}  // namespace prueba
