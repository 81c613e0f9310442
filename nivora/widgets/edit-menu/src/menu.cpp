/*
 * Turns the state of an editor into flags, and the flags into a fixed list of rows with a parallel
 * list of actions. Every query rebuilds those rows from the flags it is given, so a row index
 * keeps its meaning while only the enabled marks vary. Callers therefore need to pass the flags
 * the menu was drawn with, or a row may answer differently from what is on screen.
 */
#include "nivora_widget_edit_menu/menu.hpp"

namespace nivora_widget_edit_menu {
namespace {

struct Row {
  const char* label;
  const char* shortcut;
  const char* glyph;
  EditAction action;
  bool danger;
};

ContextMenuItem item(const Row& row, bool enabled) {
  return ContextMenuItem{row.label, {}, std::string(row.shortcut), std::string(row.glyph), enabled, false, row.danger,
                         std::nullopt};
}

ContextMenuItem separator() {
  ContextMenuItem s;
  s.separator = true;
  s.enabled = false;
  return s;
}

}  // namespace

EditFlags EditFlags::from_editor(const EditorState& editor, bool read_only) {
  // Paste is offered without looking at the clipboard; from_editor_with_paste is for a caller that
  // knows whether there is something to paste.
  return from_editor_with_paste(editor, read_only, true);
}

EditFlags EditFlags::from_editor_with_paste(const EditorState& editor, bool read_only, bool can_paste) {
  return EditFlags{editor.has_selection(), !editor.undo.undo_entries().empty(), !editor.undo.redo_entries().empty(),
                   can_paste, !editor.is_empty(), read_only};
}

EditFlags EditFlags::from_text_input(const nivora_widget_text_input::TextInputState& input, bool read_only) {
  return from_editor(input.editor, read_only || input.mask);
}

std::pair<std::vector<ContextMenuItem>, std::vector<EditAction>> entries(const EditFlags& f) {
  const bool cut_copy = f.has_selection && !f.read_only;
  std::vector<ContextMenuItem> items{
      item({"Deshacer", "Ctrl+Z", "\u21A9", EditAction::Undo, false}, f.can_undo),
      item({"Rehacer", "Ctrl+Y", "\u21AA", EditAction::Redo, false}, f.can_redo),
      separator(),
      item({"Cortar", "Ctrl+X", "\u2702", EditAction::Cut, false}, cut_copy),
      item({"Copiar", "Ctrl+C", "\u29C9", EditAction::Copy, false}, cut_copy),
      item({"Pegar", "Ctrl+V", "\u2398", EditAction::Paste, false}, f.can_paste),
      item({"Eliminar", "Supr", "\u2717", EditAction::Delete, true}, f.has_selection),
      separator(),
      item({"Seleccionar todo", "Ctrl+A", "\u2750", EditAction::SelectAll, false}, f.has_text),
  };
  // Index i belongs to items[i], so both lists must be edited together. Rows 2 and 7 are
  // separators and hold SelectAll only as filler to keep the indexes aligned.
  std::vector<EditAction> actions{EditAction::Undo,  EditAction::Redo,   EditAction::SelectAll,
                                  EditAction::Cut,   EditAction::Copy,   EditAction::Paste,
                                  EditAction::Delete, EditAction::SelectAll, EditAction::SelectAll};
  return {std::move(items), std::move(actions)};
}

std::vector<ContextMenuItem> edit_menu_items(const EditFlags& flags) { return entries(flags).first; }

std::optional<EditAction> edit_menu_action_at(const EditFlags& flags, std::size_t row) {
  // The bound is checked first because the row indexes both vectors below.
  if (row >= kEditMenuRows) return std::nullopt;
  auto [items, actions] = entries(flags);
  if (items[row].separator || !items[row].enabled) return std::nullopt;
  return actions[row];
}

std::optional<std::size_t> edit_menu_step(const EditFlags& flags, std::optional<std::size_t> current, int direction) {
  const auto items = edit_menu_items(flags);
  const auto n = static_cast<std::int64_t>(items.size());
  const std::int64_t step = direction < 0 ? -1 : 1;
  // The start lies one step outside the list when there is no current row: -1 going forward, so
  // row 0 is tried first, or 9 going back, so row 8 is. An index past the end is clamped to 9.
  std::int64_t at = current ? static_cast<std::int64_t>(std::min<std::size_t>(*current, items.size()))
                            : (step < 0 ? n : -1);
  // At most n steps visit each row once, ending on the current row, so a sole enabled row returns
  // itself and a menu with none ends the loop.
  for (std::int64_t k = 0; k < n; ++k) {
    at += step;
    if (at < 0) at = n - 1;
    if (at >= n) at = 0;
    const ContextMenuItem& row = items[static_cast<std::size_t>(at)];
    if (!row.separator && row.enabled) return static_cast<std::size_t>(at);
  }
  return std::nullopt;
}

ContextMenuPalette edit_menu_palette(const Tema& tema) {
  const auto& t = tema.tonos;
  ContextMenuPalette p;
  p.hover_bg = t[8];
  p.active_bg = t[7];
  p.text = t[9];
  p.text_active = t[9];
  p.shortcut = t[10];
  p.disabled = t[10];
  p.header = t[10];
  p.glyph = t[10];
  p.danger = t[12];
  p.accent = t[15];
  p.panel_bg = t[13];
  p.separator = t[13];
  p.backdrop = Color{0, 0, 0, 64.0F / 255.0F};
  p.panel = nivora_widget_panel::PanelStyle{.base = t[1], .highlight = t[15], .radius = 10.0, .highlight_strength = 0.0F,
                                            .lift = 0.03F};
  p.radius = 10.0;
  return p;
}

}  // namespace nivora_widget_edit_menu
