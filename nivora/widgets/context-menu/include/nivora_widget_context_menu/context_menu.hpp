// The context menu: a stateless builder that turns a list of rows into a
// pop-up layered over the window. The returned view is a translucent
// full-window backdrop (a click on it is `on_dismiss`) holding a rounded panel
// of rows near the anchor, kept at least 4 px inside the window, with an
// optional upper-cased header, and at most one open submenu panel beside its
// parent row.
//
// The caller owns all state: whether the menu is open, the active row, the
// open submenu and the opening progress, and rebuilds the view when they
// change. Every interaction comes back as the caller's message: `on_pick`
// (row index) for a top-level row, `on_pick_sub` (parent, row) for a submenu
// row, `on_hover` (has submenu, row) when the pointer enters an enabled
// top-level row. Disabled rows and separators react to nothing.
//
// No input is refused: an empty list gives a panel with only its header, an
// out-of-range `active` marks no row, an out-of-range `open_submenu` or one
// naming a row without submenu shows no submenu, and any anchor or window
// size (NaN included) yields finite rectangles (placement.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nivora_compositor/view/shared_fn.hpp"
#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_context_menu/glyph.hpp"
#include "nivora_widget_context_menu/item.hpp"
#include "nivora_widget_context_menu/placement.hpp"
#include "nivora_widget_context_menu/row.hpp"
#include "nivora_widget_panel/panel.hpp"

namespace nivora_widget_context_menu {

using nivora_compositor::view::SharedFn;
using nivora_compositor::view::View;

// The request: one per open menu, consumed by the builder.
template <class Msg>
struct ContextMenu {
  std::vector<ContextMenuItem> items;
  std::optional<std::string> title;      // header, shown upper-cased
  Msg on_dismiss;                        // click on the backdrop
  SharedFn<Msg(std::size_t)> on_pick;    // click on an enabled top-level row
  float x = 0;                           // anchor: wished top-left corner of the panel
  float y = 0;
  float window_w = 0;
  float window_h = 0;
  std::int64_t active = -1;              // row with the active background; out of range: none
  ContextMenuPalette palette{};
};

template <class Msg>
struct ContextMenuOptions {
  std::optional<std::size_t> open_submenu;                 // parent row of the open submenu
  SharedFn<Msg(std::size_t, std::size_t)> on_pick_sub;     // (parent, row); empty: no submenu is ever shown
  SharedFn<Msg(bool, std::size_t)> on_hover;               // (has submenu, row); empty: none
  float progress = 1;                                      // opening progress, clamped to 0..1
};

// The label of the backdrop, read by screen readers.
inline constexpr const char* kDismissLabel = "Cerrar el menú";

namespace detail {

namespace fg = plat::flexgrid;

template <class Msg>
View<Msg> text_leaf(std::string_view text, float size, Color colour, nivora_compositor::view::TextAlign align) {
  return View<Msg>{}.text_aligned(text, size, colour, align);
}

template <class Msg>
View<Msg> separator_view(const ContextMenuPalette& palette) {
  return View<Msg>{}
      .size(fg::percent(100), fg::px(kSeparatorHeight))
      .padding(0, 12, 0, 10)
      .align_items(fg::AlignItems::Center)
      .justify_content(fg::AlignContent::Center)
      .child(View<Msg>{}.size(fg::percent(100), fg::px(1)).background(palette.separator));
}

template <class Msg>
View<Msg> glyph_cell(const ContextMenuItem& item, Color colour) {
  using nivora_compositor::view::TextAlign;
  const std::string text = glyph_text(item);
  View<Msg> cell = View<Msg>{}
                       .size(fg::px(24), fg::auto_length)
                       .shrink(0)
                       .align_items(fg::AlignItems::Center)
                       .justify_content(fg::AlignContent::Center);
  if (auto icon = glyph_icon<Msg>(text, colour)) return std::move(cell).child(std::move(*icon));
  return std::move(cell).child(text_leaf<Msg>(text, 13, colour, TextAlign::Center));
}

// One row. `parent` is the submenu's parent row for submenu rows; `on_pick`
// is the row's click message (absent for submenu rows of a menu without
// `on_pick_sub`, which never happens: no submenu is shown then).
template <class Msg>
View<Msg> item_view(std::size_t index, std::optional<std::size_t> parent, const ContextMenuItem& item, bool active,
                    std::optional<Msg> pick, const SharedFn<Msg(bool, std::size_t)>& on_hover,
                    const ContextMenuPalette& palette) {
  using nivora_compositor::view::SemanticRole;
  using nivora_compositor::view::TextAlign;
  (void)parent;
  if (item.separator) return separator_view<Msg>(palette);
  const bool lit = active && item.enabled;
  const RowColours colours = row_colours(item, active, palette);

  View<Msg> bar = View<Msg>{}.size(fg::px(3), fg::percent(55)).shrink(0);
  if (lit) bar = std::move(bar).background(palette.accent).radius(2);

  std::vector<View<Msg>> children;
  children.reserve(4);
  children.push_back(std::move(bar));
  children.push_back(glyph_cell<Msg>(item, colours.glyph));
  children.push_back(text_leaf<Msg>(item.label, 12.5f, colours.label, TextAlign::Start).grow(1).shrink(1));
  const bool has_submenu = !item.submenu.empty();
  if (has_submenu || item.shortcut) {
    View<Msg> trailing = has_submenu ? text_leaf<Msg>("›", 11, colours.label, TextAlign::End)
                                     : text_leaf<Msg>(*item.shortcut, 11, colours.shortcut, TextAlign::End);
    children.push_back(std::move(trailing).size(fg::px(64), fg::auto_length).shrink(0));
  }

  View<Msg> row = View<Msg>{}
                      .row()
                      .size(fg::percent(100), fg::px(kRowHeight))
                      .padding(0, 12, 0, 10)
                      .gap(2, 0)
                      .align_items(fg::AlignItems::Center)
                      .radius(6)
                      .role(SemanticRole::MenuItem)
                      .aria_label(item.label)
                      .aria_disabled(!item.enabled)
                      .children(std::move(children));
  if (!item.enabled) return row;
  row = std::move(row).hover_background(palette.hover_bg);
  if (lit) row = std::move(row).background(palette.active_bg);
  if (pick) row = std::move(row).on_click(std::move(*pick));
  if (on_hover) row = std::move(row).on_pointer_enter(on_hover(has_submenu, index));
  return row;
}

template <class Msg>
View<Msg> header_view(std::string_view title, const ContextMenuPalette& palette) {
  return View<Msg>{}
      .row()
      .size(fg::percent(100), fg::px(kHeaderHeight))
      .shrink(0)
      .padding(2, 12, 0, 41)
      .align_items(fg::AlignItems::Center)
      .child(text_leaf<Msg>(header_text(title), 9.5f, palette.header, nivora_compositor::view::TextAlign::Start)
                 .grow(1)
                 .shrink(1));
}

// The positioned panel: a 1 px box in `panel_bg` with a drop shadow around a
// body painted with the panel surface.
template <class Msg>
View<Msg> panel_container(const PanelRect& at, std::vector<View<Msg>> rows, const ContextMenuPalette& palette) {
  using nivora_compositor::view::BoxShadow;
  View<Msg> body = View<Msg>{}
                       .column()
                       .size(fg::percent(100), fg::percent(100))
                       .grow(1)
                       .padding(6)
                       .radius(palette.radius - 1)
                       .paint_with(nivora_widget_panel::panel_signature_painter(palette.panel))
                       .children(std::move(rows));
  return View<Msg>{}
      .absolute(at.x, at.y)
      .size(fg::px(at.w), fg::px(at.h))
      .padding(1)
      .background(palette.panel_bg)
      .radius(palette.radius)
      .shadow(BoxShadow{Color{0, 0, 0, 56.0f / 255.0f}, 18, 0, 7, -2})
      .child(std::move(body));
}

}  // namespace detail

template <class Msg>
[[nodiscard]] View<Msg> context_menu_view_ex(ContextMenu<Msg> menu, ContextMenuOptions<Msg> options) {
  using nivora_compositor::view::SemanticRole;
  namespace fg = plat::flexgrid;
  const std::size_t count = menu.items.size();
  std::optional<std::size_t> submenu;
  if (options.on_pick_sub && options.open_submenu && *options.open_submenu < count &&
      !menu.items[*options.open_submenu].submenu.empty())
    submenu = options.open_submenu;

  const MenuPlacement placed = place_menu(menu.items, menu.title.has_value(), menu.x, menu.y, menu.window_w,
                                          menu.window_h, options.progress, submenu);

  std::vector<View<Msg>> rows;
  rows.reserve(count + 1);
  if (menu.title) rows.push_back(detail::header_view<Msg>(*menu.title, menu.palette));
  for (std::size_t i = 0; i < count; ++i) {
    const ContextMenuItem& item = menu.items[i];
    const bool active = menu.active >= 0 && static_cast<std::uint64_t>(menu.active) == i;
    std::optional<Msg> pick;
    if (item.enabled && !item.separator && menu.on_pick) pick.emplace(menu.on_pick(i));
    rows.push_back(detail::item_view<Msg>(i, std::nullopt, item, active, std::move(pick), options.on_hover, menu.palette));
  }

  View<Msg> backdrop = View<Msg>{}
                           .size(fg::percent(100), fg::percent(100))
                           .background(menu.palette.backdrop)
                           .alpha(placed.progress)
                           .role(SemanticRole::Button)
                           .aria_label(kDismissLabel)
                           .on_click(std::move(menu.on_dismiss))
                           .child(detail::panel_container<Msg>(placed.main, std::move(rows), menu.palette));
  if (submenu && placed.submenu) {
    const std::size_t parent = *submenu;
    const std::vector<ContextMenuItem>& sub = menu.items[parent].submenu;
    std::vector<View<Msg>> sub_rows;
    sub_rows.reserve(sub.size());
    for (std::size_t k = 0; k < sub.size(); ++k) {
      std::optional<Msg> pick;
      if (sub[k].enabled && !sub[k].separator) pick.emplace(options.on_pick_sub(parent, k));
      sub_rows.push_back(detail::item_view<Msg>(k, parent, sub[k], false, std::move(pick), {}, menu.palette));
    }
    backdrop = std::move(backdrop).child(detail::panel_container<Msg>(*placed.submenu, std::move(sub_rows), menu.palette));
  }
  return backdrop;
}

}  // namespace nivora_widget_context_menu
