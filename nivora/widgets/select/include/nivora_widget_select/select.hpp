// The select field: two stateless builders. `select_trigger_view` is the
// closed field, a bordered button showing the current option (or a
// placeholder) and an arrow; a click yields the caller's open message with the
// field's bottom-left corner and width, so the list opens right under it.
// `select_menu_view` is the open list: a full-window backdrop (a click on it
// is `on_dismiss`) holding a panel of option rows, or a loading, error or
// empty row, with an optional search line at the top.
//
// The caller owns whether the list is open, the selection, the order in which
// options are listed (it filters and sorts), the active row, the search text
// and the opening progress. `active` and `on_hover` count positions in
// `order`; `on_pick` gets the option's index into the option list. Entries of
// `order` out of range show no row but keep their position. No input is
// refused; placement.hpp says how anchors and sizes are kept finite.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_compositor/view/shared_fn.hpp"
#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_select/item.hpp"
#include "nivora_widget_select/placement.hpp"

namespace nivora_widget_select {

using nivora_compositor::view::SharedFn;
using nivora_compositor::view::View;

// The request of the open list; borrows the caller's options and index lists.
template <class Msg>
struct SelectMenu {
  SelectStatus status;
  Msg on_dismiss;                            // click on the backdrop
  std::optional<Msg> on_retry;               // present: the error row shows a retry button
  std::span<const std::size_t> order;        // option indices, in display order
  std::span<const std::size_t> selected;     // options shown with a check mark
  std::string query;                         // text of the search line
  std::string empty_text;                    // text of the empty row
  SharedFn<Msg(std::size_t)> on_pick;        // click on an enabled option: its index
  SelectPalette palette{};
  float x = 0;                               // anchor: wished top-left corner of the panel
  float y = 0;
  float window_w = 0;
  float window_h = 0;
  std::int64_t active = -1;                  // position in `order` of the active row; −1 none
  SharedFn<Msg(std::size_t)> on_hover;       // pointer enters an enabled option: its position; empty none
  float width = 0;                           // panel width (the trigger's)
  float progress = 1;                        // opening progress, clamped to 0..1
  bool searchable = false;                   // show the search line
};

namespace detail {

namespace fg = plat::flexgrid;
using nivora_compositor::view::TextAlign;

template <class Msg>
View<Msg> text_leaf(std::string_view text, float size, Color colour, TextAlign align) {
  return View<Msg>{}.text_aligned(text, size, colour, align);
}

// A fixed-width cell with its content centred both ways.
template <class Msg>
View<Msg> centred_cell(float width, View<Msg> content) {
  return View<Msg>{}
      .size(fg::px(width), fg::auto_length)
      .shrink(0)
      .align_items(fg::AlignItems::Center)
      .justify_content(fg::AlignContent::Center)
      .child(std::move(content));
}

// The option's picture or glyph, or nothing.
template <class Msg>
std::optional<View<Msg>> gutter_view(const SelectItem& item, Color colour) {
  if (item.image)
    return View<Msg>{}.size(fg::px(22), fg::px(22)).shrink(0).radius(4).clip().image(*item.image);
  if (item.glyph)
    return text_leaf<Msg>(*item.glyph, 13, colour, TextAlign::Center).size(fg::px(22), fg::auto_length).shrink(0);
  return std::nullopt;
}

template <class Msg>
View<Msg> status_row_view(std::string_view symbol, std::string_view text, Color colour, const SelectPalette& palette) {
  return View<Msg>{}
      .row()
      .size(fg::percent(100), fg::px(kStatusHeight))
      .padding(0, 10, 0, 8)
      .gap(8, 0)
      .align_items(fg::AlignItems::Center)
      .background(palette.status_bg)
      .radius(6)
      .children(centred_cell<Msg>(22, text_leaf<Msg>(symbol, 14, colour, TextAlign::Center)),
                text_leaf<Msg>(text, 12.5f, colour, TextAlign::Start).grow(1));
}

template <class Msg>
View<Msg> search_line_view(std::string_view query, const SelectPalette& palette) {
  View<Msg> text = query.empty() ? text_leaf<Msg>("Buscar…", 12.5f, palette.placeholder, TextAlign::Start)
                                 : text_leaf<Msg>(query, 12.5f, palette.text, TextAlign::Start);
  return View<Msg>{}
      .row()
      .size(fg::percent(100), fg::px(kSearchHeight))
      .shrink(0)
      .padding(0, 8, 0, 8)
      .gap(6, 0)
      .align_items(fg::AlignItems::Center)
      .background(palette.field)
      .radius(6)
      .children(centred_cell<Msg>(16, text_leaf<Msg>("⌕", 13, palette.muted, TextAlign::Center)),
                std::move(text).grow(1));
}

template <class Msg>
View<Msg> option_row_view(const SelectItem& item, std::size_t index, std::size_t position, bool selected, bool active,
                          const SelectMenu<Msg>& menu) {
  using nivora_compositor::view::SemanticRole;
  const SelectPalette& p = menu.palette;
  View<Msg> bar = View<Msg>{}.size(fg::px(3), fg::percent(55)).shrink(0);
  if (active) bar = std::move(bar).background(p.accent).radius(2);
  std::vector<View<Msg>> children;
  children.reserve(5);
  children.push_back(std::move(bar));
  children.push_back(centred_cell<Msg>(18, text_leaf<Msg>(selected ? "✓" : "", 13, p.accent, TextAlign::Center)));
  if (auto gutter = gutter_view<Msg>(item, active ? p.accent : p.muted)) children.push_back(std::move(*gutter));
  const Color label = !item.enabled ? p.muted : active ? p.text_active : p.text;
  View<Msg> column = View<Msg>{}
                         .column()
                         .grow(1)
                         .shrink(1)
                         .gap(0, 2)
                         .justify_content(fg::AlignContent::Center)
                         .child(text_leaf<Msg>(item.label, 12.5f, label, TextAlign::Start).width(fg::percent(100)));
  if (item.secondary) column = std::move(column).child(text_leaf<Msg>(*item.secondary, 11, p.muted, TextAlign::Start));
  children.push_back(std::move(column));
  if (item.badge) children.push_back(item.badge->template view<Msg>());

  View<Msg> row = View<Msg>{}
                      .row()
                      .size(fg::percent(100), fg::px(item.secondary ? kOptionHeightTwoLines : kOptionHeight))
                      .padding(0, 10, 0, 8)
                      .gap(4, 0)
                      .align_items(fg::AlignItems::Center)
                      .radius(6)
                      .role(SemanticRole::Button)
                      .aria_label(item.label)
                      .aria_pressed(selected)
                      .children(std::move(children));
  if (active) row = std::move(row).background(p.option_active);
  if (!item.enabled) return row;
  row = std::move(row).hover_background(p.option_hover);
  if (menu.on_pick) row = std::move(row).on_click(menu.on_pick(index));
  if (menu.on_hover) row = std::move(row).on_pointer_enter(menu.on_hover(position));
  return row;
}

template <class Msg>
View<Msg> error_row_view(std::string_view message, const SelectMenu<Msg>& menu) {
  const SelectPalette& p = menu.palette;
  View<Msg> row = status_row_view<Msg>("⚠", message, p.error, p);
  if (!menu.on_retry) return row;
  return std::move(row).child(text_leaf<Msg>("Reintentar", 11.5f, p.text, TextAlign::Center)
                                  .size(fg::px(74), fg::px(24))
                                  .shrink(0)
                                  .radius(6)
                                  .background(p.option_active)
                                  .hover_background(p.option_hover)
                                  .on_click(*menu.on_retry));
}

}  // namespace detail

template <class Msg>
[[nodiscard]] View<Msg> select_trigger_view(const SelectItem* option, std::string_view placeholder, bool open,
                                            std::optional<float> width, const SelectPalette& palette,
                                            SharedFn<Msg(float, float, float)> on_open) {
  namespace fg = plat::flexgrid;
  using detail::TextAlign;
  using nivora_compositor::view::SemanticRole;
  const bool bare = option == nullptr && placeholder.empty();
  std::vector<View<Msg>> children;
  children.reserve(4);
  if (option) {
    if (auto gutter = detail::gutter_view<Msg>(*option, palette.muted)) children.push_back(std::move(*gutter));
    children.push_back(detail::text_leaf<Msg>(option->label, 13, palette.text, TextAlign::Start).grow(1));
    if (option->badge) children.push_back(option->badge->template view<Msg>());
  } else if (!placeholder.empty()) {
    children.push_back(detail::text_leaf<Msg>(placeholder, 13, palette.placeholder, TextAlign::Start).grow(1));
  }
  View<Msg> arrow = detail::centred_cell<Msg>(
      16, detail::text_leaf<Msg>(open ? "▴" : "▾", 11, palette.muted, TextAlign::Center));
  if (bare) arrow = std::move(arrow).width(fg::percent(100));
  children.push_back(std::move(arrow));

  View<Msg> inner = View<Msg>{}
                        .row()
                        .size(fg::percent(100), fg::percent(100))
                        .align_items(fg::AlignItems::Center)
                        .background(open ? palette.field_open : palette.field)
                        .hover_background(palette.field_open)
                        .radius(6)
                        .children(std::move(children));
  if (!bare) inner = std::move(inner).padding(0, 8, 0, 10).gap(6, 0);

  View<Msg> outer = View<Msg>{}
                        .size(width ? fg::px(*width) : fg::percent(100), fg::px(kTriggerHeight))
                        .padding(1)
                        .background(open ? palette.border_open : palette.panel_bg)
                        .radius(7)
                        .role(SemanticRole::Button)
                        .aria_label(option ? std::string_view(option->label) : placeholder)
                        .aria_pressed(open)
                        .child(std::move(inner));
  if (on_open)
    outer = std::move(outer).on_click_screen([on_open](float x, float y, float w, float h) -> std::optional<Msg> {
      return on_open(x, y + h, w);
    });
  return outer;
}

template <class Msg>
[[nodiscard]] View<Msg> select_menu_view(const SelectMenu<Msg>& menu) {
  namespace fg = plat::flexgrid;
  const SelectPalette& p = menu.palette;
  std::vector<View<Msg>> rows;
  if (menu.searchable) rows.push_back(detail::search_line_view<Msg>(menu.query, p));
  if (std::holds_alternative<SelectStatus::Loading>(menu.status.value)) {
    rows.push_back(detail::status_row_view<Msg>("⟳", "Cargando…", p.muted, p));
  } else if (const auto* error = std::get_if<SelectStatus::Error>(&menu.status.value)) {
    rows.push_back(detail::error_row_view<Msg>(error->message, menu));
  } else if (menu.order.empty()) {
    rows.push_back(detail::status_row_view<Msg>("∅", menu.empty_text, p.muted, p));
  } else {
    const auto items = std::get<SelectStatus::Ready>(menu.status.value).items;
    rows.reserve(rows.size() + menu.order.size());
    for (std::size_t position = 0; position < menu.order.size(); ++position) {
      const std::size_t index = menu.order[position];
      if (index >= items.size()) continue;
      const SelectItem& item = items[index];
      const bool selected = std::find(menu.selected.begin(), menu.selected.end(), index) != menu.selected.end();
      const bool active = menu.active >= 0 && static_cast<std::uint64_t>(menu.active) == position && item.enabled;
      rows.push_back(detail::option_row_view<Msg>(item, index, position, selected, active, menu));
    }
  }

  const ListPlacement at = place_list(list_content_height(menu.status, menu.order, menu.searchable), menu.x, menu.y,
                                      menu.width, menu.window_w, menu.window_h, menu.progress);
  View<Msg> body = View<Msg>{}
                       .column()
                       .size(fg::percent(100), fg::percent(100))
                       .grow(1)
                       .padding(6)
                       .gap(0, 2)
                       .radius(std::fmax(p.radius - 1, 0.0))
                       .paint_with(nivora_widget_panel::panel_signature_painter(p.panel))
                       .children(std::move(rows));
  View<Msg> panel = View<Msg>{}
                        .absolute(at.panel.x, at.panel.y)
                        .size(fg::px(at.panel.w), fg::px(at.panel.h))
                        .padding(1)
                        .background(p.panel_bg)
                        .radius(p.radius)
                        .child(std::move(body));
  return View<Msg>{}
      .size(fg::percent(100), fg::percent(100))
      .background(p.backdrop)
      .alpha(at.progress)
      .on_click(menu.on_dismiss)
      .child(std::move(panel));
}

}  // namespace nivora_widget_select
