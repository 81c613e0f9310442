/*
 * Creates the shared accessibility adapter of one window: the platform adapter gets the window's
 * title, and its handlers post events that carry the window's id.
 */
#include "nivora_ui/a11y_adapter.hpp"

namespace nivora_ui {

std::shared_ptr<A11yAdapter> A11yAdapter::create(const plat::window::Window& window, Post activation, Post action,
                                                 Post deactivation) {
  std::shared_ptr<A11yAdapter> adapter(new A11yAdapter());
  adapter->created_hidden_ = !window.visible();
  adapter->cell_.emplace(std::make_unique<plat::a11y::Adapter>(
      window.title(),
      a11y::posting_handlers(window.id(), std::move(activation), std::move(action), std::move(deactivation))));
  return adapter;
}

}  // namespace nivora_ui
