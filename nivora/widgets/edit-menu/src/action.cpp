/*
 * Builds a key event for the requested action and hands it to the editor or the text input, whose
 * own key handling changes the text and the clipboard. Select all takes no keystroke: both
 * overloads end in the editor's select_all. For the other actions the caller gets back whatever
 * result the key handling reports.
 */
#include "nivora_widget_edit_menu/action.hpp"

#include <string>

namespace nivora_widget_edit_menu {
namespace {

nivora_entrada::KeyEvent keystroke(EditAction action) {
  switch (action) {
    case EditAction::Undo: return ctrl_char('z');
    case EditAction::Redo: return ctrl_char('y');
    case EditAction::Cut: return ctrl_char('x');
    case EditAction::Copy: return ctrl_char('c');
    case EditAction::Paste: return ctrl_char('v');
    case EditAction::Delete:
    case EditAction::SelectAll: break;
  }
  // Both apply overloads must divert SelectAll before calling keystroke, since here it would come
  // out as the Delete key.
  return nivora_entrada::KeyEvent{.key = nivora_entrada::TeclaNombrada::Delete};
}

}  // namespace

nivora_entrada::KeyEvent ctrl_char(char character) {
  const std::string text(1, character);
  return nivora_entrada::KeyEvent{.key = nivora_entrada::Tecla::caracter_de(text), .text = text,
                                  .modifiers = {.ctrl = true}};
}

DispatchResult apply(EditorState& editor, EditAction action, Clipboard& clipboard) {
  if (action == EditAction::SelectAll) {
    editor.select_all();
    return DispatchResult::Handled;
  }
  return editor.apply_key_with_clipboard(keystroke(action), clipboard);
}

DispatchResult apply(nivora_widget_text_input::TextInputState& input, EditAction action, Clipboard& clipboard) {
  if (action == EditAction::SelectAll) return apply(input.editor, action, clipboard);
  return input.dispatch_key(keystroke(action), clipboard);
}

}  // namespace nivora_widget_edit_menu
