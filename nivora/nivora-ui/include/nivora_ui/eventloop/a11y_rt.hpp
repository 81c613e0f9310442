// Events of the primary window's accessibility adapter.
#pragma once

#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui {

template <App A>
void Runtime<A>::handle_a11y_event(A11yEvent event) {
  if (!state) return;
  // The next full frame publishes the tree the platform asks for.
  if (std::holds_alternative<A11yEvent::InitialTreeRequested>(event.kind)) state->window->request_redraw();
}

}  // namespace nivora_ui
