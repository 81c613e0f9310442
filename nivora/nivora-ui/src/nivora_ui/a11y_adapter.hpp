// The accessibility adapter of one window: publishes the window's tree to
// assistive technology and reports its requests back through three posting
// functions (activation, action, deactivation), each of which posts an
// `A11yEvent` tagged with the window's id through the event loop's proxy.
// The posting functions may be called on the adapter's own threads.
//
// It must be created before the window is first shown. The tree is served
// to screen readers over AT-SPI2 (nivora_ui::a11y, platform-a11y); clients
// know the application by the window's title.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "nivora_ui/a11y/adapter.hpp"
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

  // The adapter, one user at a time.
  [[nodiscard]] a11y::AdapterCell& cell() { return *cell_; }

 private:
  A11yAdapter() = default;
  std::optional<a11y::AdapterCell> cell_;
  bool created_hidden_ = false;
};

}  // namespace nivora_ui
