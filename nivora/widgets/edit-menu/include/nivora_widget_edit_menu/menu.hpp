// The edit context menu of text fields: nine fixed rows (undo, redo, cut,
// copy, paste, delete, select all, two separators), each enabled by the
// editor's state, turned into a context-menu request. Keeps no state: the
// caller computes the flags at each rebuild and owns whether the menu is
// open and where.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nivora_compositor/view/shared_fn.hpp"
#include "nivora_widget_context_menu/context_menu.hpp"
#include "nivora_widget_edit_menu/action.hpp"
#include "nivora_widget_edit_menu/tema.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_edit_menu {

using nivora_widget_context_menu::ContextMenu;
using nivora_widget_context_menu::ContextMenuItem;
using nivora_widget_context_menu::ContextMenuPalette;
using Color = plat::scene::Color;

struct EditFlags {
  bool has_selection = false;
  bool can_undo = false;
  bool can_redo = false;
  bool can_paste = true;
  bool has_text = false;
  bool read_only = false;  // cut and copy disabled

  [[nodiscard]] static EditFlags from_editor(const EditorState& editor, bool read_only);
  [[nodiscard]] static EditFlags from_editor_with_paste(const EditorState& editor, bool read_only, bool can_paste);
  // A masked input counts as read-only, so its text is never offered to the
  // clipboard.
  [[nodiscard]] static EditFlags from_text_input(const nivora_widget_text_input::TextInputState& input, bool read_only);
  friend bool operator==(const EditFlags&, const EditFlags&) = default;
};

inline constexpr std::size_t kEditMenuRows = 9;

// The rows and their actions, index for index.
[[nodiscard]] std::pair<std::vector<ContextMenuItem>, std::vector<EditAction>> entries(const EditFlags& flags);
[[nodiscard]] std::vector<ContextMenuItem> edit_menu_items(const EditFlags& flags);
// The action of an enabled, non-separator row; none otherwise.
[[nodiscard]] std::optional<EditAction> edit_menu_action_at(const EditFlags& flags, std::size_t row);
// The next enabled row in `direction` (+1 or −1), wrapping; none when no row
// is enabled.
[[nodiscard]] std::optional<std::size_t> edit_menu_step(const EditFlags& flags, std::optional<std::size_t> current,
                                                        int direction);
// The menu's colours from a theme's tones.
[[nodiscard]] ContextMenuPalette edit_menu_palette(const Tema& tema);

template <class Msg, class OnAction>
[[nodiscard]] ContextMenu<Msg> edit_context_menu(float x, float y, float window_w, float window_h, const Tema& tema,
                                                 const EditFlags& flags, Msg on_dismiss, OnAction on_action) {
  auto [items, actions] = entries(flags);
  const auto shared = std::make_shared<const std::vector<EditAction>>(std::move(actions));
  ContextMenu<Msg> menu{std::move(items), std::string("Edición"), std::move(on_dismiss), {}, x, y, window_w, window_h,
                        -1, edit_menu_palette(tema)};
  menu.on_pick = nivora_compositor::view::SharedFn<Msg(std::size_t)>(
      [shared, on_action = std::move(on_action)](std::size_t row) -> Msg {
        return on_action(row < shared->size() ? (*shared)[row] : EditAction::SelectAll);
      });
  return menu;
}

}  // namespace nivora_widget_edit_menu
