// The indentation an editor view draws guides for.
#pragma once

#include <cstddef>

#include "nivora_widget_text_editor/state.hpp"

namespace nivora_widget_text_editor::view {

// The indentation width of line `linea` in columns (a space counts 1, a tab
// advances to the next multiple of 4). A blank line takes the width of the
// nearest non-blank line above it, looking at most 64 lines up; 0 when there
// is none within reach. Reads at most 65 lines.
[[nodiscard]] std::size_t sangria_efectiva(const state::EditorState& state, std::size_t linea);

}  // namespace nivora_widget_text_editor::view
