// A test helper apart from the tests: Xlib's macros (None, Bool, Status...)
// clash with GoogleTest, so only clipboard_owner_watch.cpp includes Xlib.
#pragma once

#include <memory>

namespace plat::window::testing {

// A connection of our own to the display that hears every change of the
// CLIPBOARD owner from its construction on. xclip forks and its parent exits
// before the child's claim of the selection has reached the server; reading
// before then finds no owner, so the tests wait for the claim itself.
class ClipboardOwnerWatch {
 public:
  ClipboardOwnerWatch();
  ~ClipboardOwnerWatch();
  ClipboardOwnerWatch(const ClipboardOwnerWatch&) = delete;
  ClipboardOwnerWatch& operator=(const ClipboardOwnerWatch&) = delete;

  // Whether the display could be opened and has the XFIXES extension.
  [[nodiscard]] bool ready() const;

  // True once some client has claimed the clipboard since the watch began;
  // false when none did within ten seconds. SDL's events are pumped meanwhile,
  // so that a claim taken from our own window is acknowledged.
  [[nodiscard]] bool wait_for_a_claim();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace plat::window::testing
