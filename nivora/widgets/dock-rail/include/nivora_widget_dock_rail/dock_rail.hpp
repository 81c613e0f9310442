// The dock rail: a narrow vertical strip of tiles at one side of a window,
// one per DockRailItem, used as a bar of tabs. Each tile shows caller-built
// content, an edge bar on the rail's outer side that lights up for the active
// tile (dimmed for attention), an optional level bar, and reacts to click,
// double tap, right click, hover and drag-and-drop.
//
// Stateless: the caller owns which tile is active, the order of the tiles and
// what every interaction means; each comes back as the caller's message,
// given the tile's `id`. Every tile is a drag source carrying its `group`
// (else its `id`); with `on_drop` every tile is also a drop target, and the
// rail itself always is one (its handler may yield nothing).
//
// A press on a tile arms its drag, so the runtime delivers the tile's select
// message through its position handler (View::on_click_at), the one a press
// on a draggable node calls; the plain click message carries the same message
// for accessibility actions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "nivora_compositor/view/shared_fn.hpp"
#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_dock_rail/item.hpp"
#include "nivora_widget_dock_rail/paint.hpp"

namespace nivora_widget_dock_rail {

using nivora_compositor::view::SharedFn;
using nivora_compositor::view::View;

inline constexpr float kTileHeight = 42;
inline constexpr float kEdgeWidth = 3;
inline constexpr float kEdgeHeight = 40;

// The optional handlers of the tiles; an empty one is absent.
template <class Msg>
struct DockRailCallbacks {
  SharedFn<Msg(std::uint64_t, float, float)> on_right_click;            // (id, window x, window y)
  SharedFn<std::optional<Msg>(std::uint64_t)> on_double_tap;            // (id)
  SharedFn<std::optional<Msg>(std::uint64_t, bool)> on_hover;           // (id, entering)
  SharedFn<Msg(std::uint64_t, std::uint64_t)> on_drop;                  // (dragged payload, target id)
};

// Corner radii of a lit tile: 0 on the edge side, 8 on the content side.
[[nodiscard]] constexpr Radii tile_radii(DockRailSide side) noexcept {
  return side == DockRailSide::Left ? Radii{0, 8, 8, 0} : Radii{8, 0, 0, 8};
}

namespace detail {

namespace fg = plat::flexgrid;

template <class Msg>
View<Msg> edge_bar(const DockRailItem& item, const DockRailPalette& palette) {
  View<Msg> bar = View<Msg>{}.size(fg::px(kEdgeWidth), fg::px(kEdgeHeight)).shrink(0);
  if (item.active) bar = std::move(bar).background(palette.edge).radius(2);
  else if (item.attention) bar = std::move(bar).background(palette.edge.multiply_alpha(0.42f)).radius(2);
  if (item.indicator == kIndicatorLevel)
    bar = std::move(bar).paint_with([level = item.level, colour = item.indicator_color](
                                        plat::scene::Scene& scene, nivora_text::Typesetter&, float x, float y, float w,
                                        float h) { paint_level(scene, x, y, w, h, level, colour); });
  return bar;
}

template <class Msg>
View<Msg> tile_view(const DockRailItem& item, DockRailSide side, const DockRailPalette& palette,
                    const std::function<View<Msg>(const DockRailItem&)>& content,
                    const std::function<Msg(std::uint64_t)>& select, const DockRailCallbacks<Msg>& callbacks) {
  using nivora_compositor::view::SemanticRole;
  const std::uint64_t id = item.id;
  View<Msg> cell = View<Msg>{}
                       .with_style([](auto& s) { s.flex_basis = fg::percent(0); })
                       .size(fg::auto_length, fg::px(kTileHeight))
                       .grow(1)
                       .shrink(1)
                       .align_items(fg::AlignItems::Center)
                       .justify_content(fg::AlignContent::Center)
                       .child(content(item));
  View<Msg> spacer = View<Msg>{}.size(fg::px(kEdgeWidth), fg::px(kEdgeHeight)).shrink(0);
  View<Msg> edge = edge_bar<Msg>(item, palette);

  const Msg chosen = select(id);
  View<Msg> tile = View<Msg>{}
                       .row()
                       .size(fg::percent(100), fg::px(kTileHeight))
                       .shrink(0)
                       .align_items(fg::AlignItems::Center)
                       .hover_background(palette.hover)
                       .role(SemanticRole::Tab)
                       .aria_pressed(item.active)
                       .on_click(chosen)
                       .on_click_at([chosen](float, float, float, float) -> std::optional<Msg> { return chosen; });
  tile = side == DockRailSide::Left ? std::move(tile).children(std::move(edge), std::move(cell), std::move(spacer))
                                    : std::move(tile).children(std::move(spacer), std::move(cell), std::move(edge));
  if (item.label) tile = std::move(tile).aria_label(*item.label);

  if (callbacks.on_right_click)
    tile = std::move(tile).on_right_click_screen(
        [f = callbacks.on_right_click, id](float x, float y, float, float) -> std::optional<Msg> { return f(id, x, y); });
  if (callbacks.on_double_tap)
    if (std::optional<Msg> m = callbacks.on_double_tap(id))
      tile = std::move(tile).on_double_tap(std::move(*m)).double_tap_exclusive();
  if (callbacks.on_hover) {
    if (std::optional<Msg> m = callbacks.on_hover(id, true)) tile = std::move(tile).on_pointer_enter(std::move(*m));
    if (std::optional<Msg> m = callbacks.on_hover(id, false)) tile = std::move(tile).on_pointer_leave(std::move(*m));
  }

  tile = std::move(tile)
             .drag_payload(item.group.value_or(id))
             .draggable_at([](bool, float, float, float, float) -> std::optional<Msg> { return std::nullopt; });

  const Radii radii = tile_radii(side);
  if (item.active) {
    const bool glass = palette.blur > 0;
    tile = std::move(tile)
               .radius_corners(radii[0], radii[1], radii[2], radii[3])
               .background(glass ? palette.active_bg.multiply_alpha(0.55f) : palette.active_bg);
    if (glass) tile = std::move(tile).backdrop_blur(palette.blur);
    if (palette.glint)
      tile = std::move(tile).paint_with([time = palette.time, radii](plat::scene::Scene& scene, nivora_text::Typesetter&,
                                                                     float x, float y, float w, float h) {
        paint_brillo(scene, x, y, w, h, time, radii);
      });
  } else if (palette.inactive_bg) {
    tile = std::move(tile).radius_corners(radii[0], radii[1], radii[2], radii[3]).background(*palette.inactive_bg);
  }

  if (callbacks.on_drop)
    tile = std::move(tile)
               .on_drop([f = callbacks.on_drop, id](std::uint64_t payload) -> std::optional<Msg> { return f(payload, id); })
               .drop_hover_fill(palette.hover);
  return tile;
}

}  // namespace detail

// The rail: `width` wide, as tall as its tiles, stacked without gaps.
template <class Msg>
[[nodiscard]] View<Msg> dock_rail_view_core_at(std::span<const DockRailItem> items, float width, DockRailSide side,
                                               const DockRailPalette& palette,
                                               const std::function<View<Msg>(const DockRailItem&)>& content,
                                               const std::function<Msg(std::uint64_t)>& select,
                                               const DockRailCallbacks<Msg>& callbacks,
                                               SharedFn<std::optional<Msg>(std::uint64_t)> on_rail_drop) {
  namespace fg = plat::flexgrid;
  std::vector<View<Msg>> tiles;
  tiles.reserve(items.size());
  for (const DockRailItem& item : items)
    tiles.push_back(detail::tile_view<Msg>(item, side, palette, content, select, callbacks));
  View<Msg> rail = View<Msg>{}
                       .column()
                       .size(fg::px(width), fg::auto_length)
                       .shrink(0)
                       .background(palette.blur > 0 ? palette.rail_bg.with_alpha(0) : palette.rail_bg)
                       .radius(5)
                       .drop_hover_fill(palette.hover)
                       .children(std::move(tiles));
  if (on_rail_drop) rail = std::move(rail).on_drop(std::move(on_rail_drop));
  return rail;
}

// A rail for one side of the window with no optional handlers and a rail drop
// that yields nothing.
template <class Msg>
[[nodiscard]] View<Msg> dock_rail_view_side(std::span<const DockRailItem> items, float width, DockRailSide side,
                                            const DockRailPalette& palette,
                                            const std::function<View<Msg>(const DockRailItem&)>& content,
                                            const std::function<Msg(std::uint64_t)>& select) {
  return dock_rail_view_core_at<Msg>(
      items, width, side, palette, content, select, {},
      SharedFn<std::optional<Msg>(std::uint64_t)>([](std::uint64_t) -> std::optional<Msg> { return std::nullopt; }));
}

}  // namespace nivora_widget_dock_rail
