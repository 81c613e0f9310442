// The seven actions of a text field's edit menu, carried out by feeding the
// editor the keystroke a user would type, so that undo, selection and
// clipboard rules are exactly those of typing.
#pragma once

#include <cstdint>
#include <optional>

#include "nivora_entrada/key_event.hpp"
#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor_core/clipboard.hpp"
#include "nivora_widget_text_input/state.hpp"

namespace nivora_widget_edit_menu {

using nivora_widget_text_editor::state::DispatchResult;
using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor_core::clipboard::Clipboard;

enum class EditAction : std::uint8_t {
  Undo = 0,
  Redo = 1,
  Cut = 2,
  Copy = 3,
  Paste = 4,
  Delete = 5,
  SelectAll = 6,
};
// The byte of an optional action: 7 for none.
inline constexpr std::uint8_t kNoAction = 7;
[[nodiscard]] constexpr std::uint8_t action_byte(std::optional<EditAction> action) {
  return action ? static_cast<std::uint8_t>(*action) : kNoAction;
}

// Ctrl with one character: key and text that character, no other modifier.
[[nodiscard]] nivora_entrada::KeyEvent ctrl_char(char character);

// Carries the action out on the editor: SelectAll directly (result 1), every
// other action as its keystroke (Ctrl+Z, Y, X, C, V; the Delete key).
DispatchResult apply(EditorState& editor, EditAction action, Clipboard& clipboard);
// The same through a text input's key handling, which refuses copy and cut
// when the input is masked.
DispatchResult apply(nivora_widget_text_input::TextInputState& input, EditAction action, Clipboard& clipboard);

}  // namespace nivora_widget_edit_menu
