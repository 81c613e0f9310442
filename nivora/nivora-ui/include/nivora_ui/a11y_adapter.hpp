// The accessibility adapter of one window: publishes the window's tree to
// assistive technology and reports its requests back through three posting
// functions (activation, action, deactivation), each of which posts an
// `A11yEvent` tagged with the window's id through the event loop's proxy.
// The posting functions may be called on the adapter's own threads.
//
// It must be created before the window is first shown.
#pragma once

#include <functional>
#include <memory>

#include "nivora_ui/a11y_event.hpp"
#include "plat/window/toplevel.hpp"

namespace nivora_ui {

class A11yAdapter {
 public:
  using Post = std::function<void(A11yEvent)>;

  [[nodiscard]] static std::shared_ptr<A11yAdapter> create(const plat::window::Window& window, Post activation,
                                                           Post action, Post deactivation);

  // Whether the window was still hidden when the adapter was made.
  [[nodiscard]] bool created_hidden() const { return created_hidden_; }

 private:
  A11yAdapter() = default;
  Post activation_;
  Post action_;
  Post deactivation_;
  bool created_hidden_ = false;
};

}  // namespace nivora_ui
