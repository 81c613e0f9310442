// The scroll position of an editor view, kept in the editor state.
#pragma once

#include <cstddef>

namespace nivora_widget_text_editor::viewport {

struct Desplazamiento {
  std::size_t fila = 0;  // the visible row at the top of the view
  float offset = 0.0F;   // px of that row scrolled out above the view, >= 0
  float x = 0.0F;        // horizontal scroll in px
  friend bool operator==(const Desplazamiento&, const Desplazamiento&) = default;
};

}  // namespace nivora_widget_text_editor::viewport
