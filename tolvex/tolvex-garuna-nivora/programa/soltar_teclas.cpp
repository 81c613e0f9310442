// soltar-teclas: lets go of every key the X display holds down and prints the
// name of each, one a line. xdotool types into the focused window through
// XTEST, so a press whose release never came (the window closed in between)
// stays down in the display, repeating into every later window; the release
// here goes through XTEST as well. Exit status 0, 1 without a display or XTEST.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  int evento = 0, error = 0, mayor = 0, menor = 0;
  if (XTestQueryExtension(display, &evento, &error, &mayor, &menor) == False) {
    XCloseDisplay(display);
    return 1;
  }
  char abajo[32] = {};
  XQueryKeymap(display, abajo);
  for (int codigo = 0; codigo < 256; ++codigo) {
    if ((abajo[codigo / 8] & (1 << (codigo % 8))) == 0) continue;
    XTestFakeKeyEvent(display, static_cast<unsigned>(codigo), False, CurrentTime);
    const KeySym simbolo = XkbKeycodeToKeysym(display, static_cast<KeyCode>(codigo), 0, 0);
    const char* nombre = simbolo != NoSymbol ? XKeysymToString(simbolo) : nullptr;
    std::printf("%s (%d)\n", nombre != nullptr ? nombre : "?", codigo);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
