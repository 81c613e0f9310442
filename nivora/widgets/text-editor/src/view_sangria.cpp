#include <algorithm>

#include "nivora_widget_text_editor/view/sangria.hpp"
#include "nivora_widget_text_editor_core/plegado.hpp"

namespace nivora_widget_text_editor::view {
namespace {

// How far up a blank line looks for the indentation it takes.
constexpr std::size_t kMirarArriba = 64;

}  // namespace

std::size_t sangria_efectiva(const state::EditorState& state, std::size_t linea) {
  const std::size_t tope = linea > kMirarArriba ? linea - kMirarArriba : 0;
  for (std::size_t n = linea;; --n) {
    if (const auto ancho = nivora_widget_text_editor_core::plegado::sangria(state.buffer.line(n))) return *ancho;
    if (n == tope) return 0;
  }
}

}  // namespace nivora_widget_text_editor::view
