#include "clipboard_owner_watch.hpp"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <chrono>

namespace plat::window::testing {

struct ClipboardOwnerWatch::State {
  Display* display = nullptr;
  int event_base = 0;
  Atom selection = None;
  bool ready = false;
};

ClipboardOwnerWatch::ClipboardOwnerWatch() : state_(std::make_unique<State>()) {
  state_->display = XOpenDisplay(nullptr);
  if (state_->display == nullptr) return;
  int error_base = 0;
  if (!XFixesQueryExtension(state_->display, &state_->event_base, &error_base)) return;
  state_->selection = XInternAtom(state_->display, "CLIPBOARD", False);
  XFixesSelectSelectionInput(state_->display, DefaultRootWindow(state_->display), state_->selection,
                             XFixesSetSelectionOwnerNotifyMask);
  // The subscription is in place at the server before anyone is asked to claim.
  XSync(state_->display, False);
  state_->ready = true;
}

ClipboardOwnerWatch::~ClipboardOwnerWatch() {
  if (state_->display != nullptr) XCloseDisplay(state_->display);
}

bool ClipboardOwnerWatch::ready() const { return state_->ready; }

bool ClipboardOwnerWatch::wait_for_a_claim() {
  if (!state_->ready) return false;
  Display* display = state_->display;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != state_->event_base + XFixesSelectionNotify) continue;
      const auto* notice = reinterpret_cast<const XFixesSelectionNotifyEvent*>(&event);
      if (notice->selection == state_->selection && notice->owner != None) return true;
    }
    SDL_PumpEvents();
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    (void)poll(&fd, 1, 5);
  }
  return false;
}

}  // namespace plat::window::testing
