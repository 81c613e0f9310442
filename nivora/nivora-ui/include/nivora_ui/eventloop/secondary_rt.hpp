// Secondary windows as the runtime handles their commands and events.
#pragma once

#include <algorithm>

#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui {

// Only an id already in `secondaries` has an effect here: its window is focused, and the list is
// left as it was.
template <App A>
void Runtime<A>::open_secondary(Loop&, evento::OpenWindow command) {
  const auto open = std::find_if(secondaries.begin(), secondaries.end(),
                                 [&](const SecondaryState& s) { return s.id == command.id; });
  if (open != secondaries.end()) open->window->focus_window();
}

template <App A>
void Runtime<A>::close_secondary(std::uint64_t id) {
  const auto open =
      std::find_if(secondaries.begin(), secondaries.end(), [id](const SecondaryState& s) { return s.id == id; });
  // An id without an entry, such as that of a window already closed, changes nothing; `erase` must
  // not be given `end()`.
  if (open != secondaries.end()) secondaries.erase(open);
}

// `index` must be a current position in `secondaries`: erasing entry 0 turns index 2 into 1.
template <App A>
void Runtime<A>::handle_secondary_event(Loop&, std::size_t index, plat::window::WindowEvent event) {
  if (std::holds_alternative<plat::window::ev::CloseRequested>(event)) {
    if (state) INVARIANT(state->model.has_value(), "model");
    secondaries.erase(secondaries.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

}  // namespace nivora_ui
