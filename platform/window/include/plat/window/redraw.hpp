// Pending redraw requests of one event loop: a window asks once, however
// often it asks, until the loop delivers its RedrawRequested. UI thread only.
#pragma once

#include <algorithm>
#include <vector>

#include "plat/window/event.hpp"

namespace plat::window {

class RedrawRequests {
 public:
  void request(WindowId id) {
    if (std::find(ids_.begin(), ids_.end(), id) == ids_.end()) ids_.push_back(id);
  }
  // The windows that asked, in the order of their first request; the set is
  // empty afterwards.
  [[nodiscard]] std::vector<WindowId> take() { return std::exchange(ids_, {}); }
  [[nodiscard]] bool pending() const { return !ids_.empty(); }

 private:
  std::vector<WindowId> ids_;
};

}  // namespace plat::window
