#include "nivora_ui/a11y_adapter.hpp"

namespace nivora_ui {

std::shared_ptr<A11yAdapter> A11yAdapter::create(const plat::window::Window& window, Post activation, Post action,
                                                 Post deactivation) {
  std::shared_ptr<A11yAdapter> adapter(new A11yAdapter());
  adapter->activation_ = std::move(activation);
  adapter->action_ = std::move(action);
  adapter->deactivation_ = std::move(deactivation);
  adapter->created_hidden_ = !window.visible();
  return adapter;
}

}  // namespace nivora_ui
