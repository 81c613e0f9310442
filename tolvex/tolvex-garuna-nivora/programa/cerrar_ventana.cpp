// cerrar-ventana <window id>: asks an X11 window to close as a window manager
// does, with a WM_PROTOCOLS / WM_DELETE_WINDOW client message (xdotool only
// destroys or kills). Exit status 0 when the message was sent.
#include <X11/Xlib.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XEvent evento{};
  evento.xclient.type = ClientMessage;
  evento.xclient.window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  evento.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  evento.xclient.format = 32;
  evento.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  evento.xclient.data.l[1] = CurrentTime;
  const Status enviado = XSendEvent(display, evento.xclient.window, False, NoEventMask, &evento);
  XSync(display, False);
  XCloseDisplay(display);
  return enviado != 0 ? 0 : 1;
}
