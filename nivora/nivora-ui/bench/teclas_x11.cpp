/*
 * Drives a window of this same process with synthetic 'a' key events over a separate X connection.
 * Opening walks the window tree from the root for a viewable window carrying this process id, then
 * raises and focuses it. The resulting object owns the connection until destruction, and each send
 * addresses the window found at opening.
 */
#include "teclas_x11.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

namespace {

// This process's visible window under `w`, found by its _NET_WM_PID; 0 when
// there is none.
::Window ventana_propia(Display* display, Atom pid_atom, ::Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    // Xlib returns format-32 items as C longs, 8 bytes each on 64-bit Linux, hence the unsigned
    // long read.
    const bool ours =
        count == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == getpid();
    XFree(data);
    XWindowAttributes attributes;
    // An unmapped match doesn't end the search; its children are still tried. XSetInputFocus later
    // needs a viewable window, or the server answers BadMatch.
    if (ours && XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable) return w;
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (XQueryTree(display, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && found == 0; ++i) found = ventana_propia(display, pid_atom, children[i]);
    if (children != nullptr) XFree(children);
  }
  return found;
}

}  // namespace

std::expected<TecladoX11, std::string> TecladoX11::abrir() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::unexpected(std::string("no X display"));
  // True means look up only: None says no client has interned the name, so no window can carry it.
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  const ::Window w = pid_atom == None ? 0 : ventana_propia(display, pid_atom, DefaultRootWindow(display));
  if (w == 0) {
    XCloseDisplay(display);
    return std::unexpected(std::string("the window is not on the display"));
  }
  XRaiseWindow(display, w);
  XSetInputFocus(display, w, RevertToParent, CurrentTime);
  // Waits until the server has processed the raise and focus requests.
  XSync(display, False);
  return TecladoX11(display, w);
}

TecladoX11::TecladoX11(TecladoX11&& other) noexcept : display_(other.display_), window_(other.window_) {
  // The null keeps the moved-from destructor from closing the connection now owned here.
  other.display_ = nullptr;
}

TecladoX11::~TecladoX11() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

void TecladoX11::enviar(bool press) {
  Display* display = static_cast<Display*>(display_);
  XKeyEvent e{};
  e.type = press ? KeyPress : KeyRelease;
  e.display = display;
  e.window = window_;
  e.root = DefaultRootWindow(display);
  e.subwindow = None;
  e.time = CurrentTime;
  e.x = e.y = e.x_root = e.y_root = 1;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(display, XK_a);
  XEvent event;
  event.xkey = e;
  XSendEvent(display, window_, True, press ? KeyPressMask : KeyReleaseMask, &event);
  // Without the flush the event could stay in Xlib's output buffer.
  XFlush(display);
}
