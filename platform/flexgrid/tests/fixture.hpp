// Test support: a fluent style builder, fixture trees with optional measured
// content, and running a fixture through the engine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plat/flexgrid/flexgrid.hpp"

namespace flexgrid_test {

using namespace plat::flexgrid;

struct S {
  Style s;
  operator Style() const { return s; }  // NOLINT: implicit for brevity in tables
  S& size(Dimension w, Dimension h) { s.size = {w, h}; return *this; }
  S& w(Dimension d) { s.size.width = d; return *this; }
  S& h(Dimension d) { s.size.height = d; return *this; }
  S& min_w(Dimension d) { s.min_size.width = d; return *this; }
  S& min_h(Dimension d) { s.min_size.height = d; return *this; }
  S& max_w(Dimension d) { s.max_size.width = d; return *this; }
  S& max_h(Dimension d) { s.max_size.height = d; return *this; }
  S& column() { s.flex_direction = FlexDirection::Column; return *this; }
  S& dir(FlexDirection d) { s.flex_direction = d; return *this; }
  S& wrap(FlexWrap w = FlexWrap::Wrap) { s.flex_wrap = w; return *this; }
  S& grow(float g) { s.flex_grow = g; return *this; }
  S& shrink(float v) { s.flex_shrink = v; return *this; }
  S& basis(Dimension d) { s.flex_basis = d; return *this; }
  S& pad(float l, float r, float t, float b) { s.padding = {px(l), px(r), px(t), px(b)}; return *this; }
  S& pad(Edges<Dimension> e) { s.padding = e; return *this; }
  S& border(float l, float r, float t, float b) { s.border = {px(l), px(r), px(t), px(b)}; return *this; }
  S& margin(Dimension l, Dimension r, Dimension t, Dimension b) { s.margin = {l, r, t, b}; return *this; }
  S& gap(float column, float row) { s.gap = {px(column), px(row)}; return *this; }
  S& gap(Dimension column, Dimension row) { s.gap = {column, row}; return *this; }
  S& items(AlignItems a) { s.align_items = a; return *this; }
  S& self(AlignItems a) { s.align_self = a; return *this; }
  S& justify(AlignContent a) { s.justify_content = a; return *this; }
  S& content(AlignContent a) { s.align_content = a; return *this; }
  S& justify_items(AlignItems a) { s.justify_items = a; return *this; }
  S& justify_self(AlignItems a) { s.justify_self = a; return *this; }
  S& absolute() { s.position = Position::Absolute; return *this; }
  S& inset(Dimension l, Dimension r, Dimension t, Dimension b) { s.inset = {l, r, t, b}; return *this; }
  S& none() { s.display = Display::None; return *this; }
  S& ratio(float r) { s.aspect_ratio = r; return *this; }
  S& overflow(Overflow x, Overflow y) { s.overflow = {x, y}; return *this; }
  S& grid() { s.display = Display::Grid; return *this; }
  S& columns(std::vector<TrackSize> t) { s.grid.make().grid_template_columns = std::move(t); return *this; }
  S& rows(std::vector<TrackSize> t) { s.grid.make().grid_template_rows = std::move(t); return *this; }
  S& auto_rows(std::vector<TrackSize> t) { s.grid.make().grid_auto_rows = std::move(t); return *this; }
  S& auto_columns(std::vector<TrackSize> t) { s.grid.make().grid_auto_columns = std::move(t); return *this; }
  S& flow(GridAutoFlow f) { s.grid_auto_flow = f; return *this; }
  S& column_names(std::vector<std::vector<std::string>> n) { s.grid.make().grid_template_column_names = std::move(n); return *this; }
  S& row_names(std::vector<std::vector<std::string>> n) { s.grid.make().grid_template_row_names = std::move(n); return *this; }
  S& areas(std::vector<GridTemplateArea> a) { s.grid.make().grid_template_areas = std::move(a); return *this; }
  S& row(GridPlacement a, GridPlacement b = {}) { s.grid.make().grid_row = {a, b}; return *this; }
  S& col(GridPlacement a, GridPlacement b = {}) { s.grid.make().grid_column = {a, b}; return *this; }
};

// Content that wraps like a run of `count` boxes of w × h: min-content is
// one box wide, max-content all of them in a row.
struct Chunks {
  int count = 0;
  float w = 0, h = 0;
};

// Text `width` wide in lines `line` high that breaks anywhere to fit the
// width it gets; its min-content width is 24 px (or all of it, when
// narrower). A line holds at least 1 px of it, so no width makes the lines
// endless.
struct WrappingText {
  float width = 0, line = 0;
};

struct Fx {
  Style style;
  std::vector<Fx> children;
  std::optional<Chunks> chunks;
  std::optional<WrappingText> wrapping;
};

inline Fx node(Style s, std::vector<Fx> children = {}) { return {std::move(s), std::move(children), {}, {}}; }
inline Fx text(Style s, int count, float w, float h) { return {std::move(s), {}, Chunks{count, w, h}, {}}; }
inline Fx wrapping_text(Style s, float width, float line) { return {std::move(s), {}, {}, WrappingText{width, line}}; }

// The size such content takes for a width limit, as a browser lays out a
// block of inline boxes: the width fits the content into the limit.
inline Size<float> measure_chunks(const Chunks& c, Size<std::optional<float>> known, Size<AvailableSpace> available) {
  if (c.count <= 0) return {0, 0};
  float limit;
  if (known.width) limit = *known.width;
  else if (available.width.kind == AvailableSpace::Kind::Definite) limit = available.width.value;
  else if (available.width.kind == AvailableSpace::Kind::MinContent) limit = 0;
  else limit = INFINITY;
  const float total = c.w * static_cast<float>(c.count);
  int per_line = c.w > 0 && std::isfinite(limit) ? static_cast<int>(std::floor(limit / c.w + 1e-4f)) : c.count;
  per_line = std::clamp(per_line, 1, c.count);
  const int lines = (c.count + per_line - 1) / per_line;
  Size<float> out;
  out.width = known.width ? *known.width : std::min(total, std::max(c.w, limit));
  out.height = known.height ? *known.height : static_cast<float>(lines) * c.h;
  return out;
}

inline Size<float> measure_wrapping_text(const WrappingText& t, Size<std::optional<float>> known,
                                         Size<AvailableSpace> available) {
  float limit = INFINITY;
  if (known.width)
    limit = *known.width;
  else if (available.width.kind == AvailableSpace::Kind::Definite)
    limit = available.width.value;
  else if (available.width.kind == AvailableSpace::Kind::MinContent)
    limit = 24;
  const float width = std::min(t.width, limit);
  const float lines = std::max(1.0f, std::ceil(t.width / std::max(width, 1.0f) - 1e-4f));
  return {known.width.value_or(width), known.height.value_or(lines * t.line)};
}

// The fixture's nodes in pre-order, the order of Built::ids.
inline void preorder(Fx& fx, std::vector<Fx*>& out) {
  out.push_back(&fx);
  for (Fx& c : fx.children) preorder(c, out);
}

struct Built {
  Tree tree;
  std::vector<NodeId> ids;  // pre-order
  std::vector<std::optional<Chunks>> chunks;  // by slot order of ids
  std::vector<std::optional<WrappingText>> wrapping;
};

inline NodeId build_into(Built& b, const Fx& fx) {
  const std::size_t index = b.ids.size();
  b.ids.push_back({});
  b.chunks.push_back(fx.chunks);
  b.wrapping.push_back(fx.wrapping);
  std::vector<NodeId> kids;
  for (const Fx& c : fx.children) kids.push_back(build_into(b, c));
  NodeId id = kids.empty() ? b.tree.new_leaf(fx.style) : *b.tree.new_with_children(fx.style, kids);
  b.ids[index] = id;
  return id;
}

struct Box {
  float x, y, w, h;
};
// The measure of a built fixture's text leaves.
inline auto chunk_measure(const Built& b) {
  return [&b](Size<std::optional<float>> known, Size<AvailableSpace> available, NodeId id) -> Size<float> {
    for (std::size_t i = 0; i < b.ids.size(); ++i) {
      if (b.ids[i] != id) continue;
      if (b.chunks[i]) return measure_chunks(*b.chunks[i], known, available);
      if (b.wrapping[i]) return measure_wrapping_text(*b.wrapping[i], known, available);
    }
    return {0, 0};
  };
}

// Every node's absolute rectangle in pre-order, as the tree last laid it out
// (rounded when the tree rounds, unless `unrounded`), from the node at
// pre-order index `from` down, its corner at the origin's offset.
inline std::vector<Box> boxes_of(const Built& b, bool unrounded = false, std::size_t from = 0) {
  std::vector<Box> out;
  auto visit = [&](auto&& self, NodeId id, float ox, float oy) -> void {
    const Layout l = unrounded ? *b.tree.unrounded_layout(id) : *b.tree.layout(id);
    const Box box{ox + l.location.x, oy + l.location.y, l.size.width, l.size.height};
    out.push_back(box);
    const std::size_t n = *b.tree.child_count(id);
    for (std::size_t k = 0; k < n; ++k) self(self, *b.tree.child_at(id, k), box.x, box.y);
  };
  visit(visit, b.ids[from], 0, 0);
  return out;
}

// Exact equality, NaN included (random styles produce NaN boxes).
inline bool same_bits(const Box& a, const Box& b) { return std::memcmp(&a, &b, sizeof(Box)) == 0; }

// Both layouts of every node, as the tree last laid them out (a tree that
// does not round has its unrounded ones in both).
struct Layouts {
  std::vector<Box> rounded, unrounded;
};
inline Layouts layouts_of(const Built& b, std::size_t from = 0) {
  return {boxes_of(b, false, from), boxes_of(b, true, from)};
}

// The first node whose rectangle differs in any bit, in either layout; or
// none, when both are the same to the bit.
inline std::optional<std::size_t> first_difference(const Layouts& a, const Layouts& b) {
  if (a.rounded.size() != b.rounded.size() || a.unrounded.size() != b.unrounded.size()) return 0;
  for (std::size_t i = 0; i < a.rounded.size(); ++i)
    if (!same_bits(a.rounded[i], b.rounded[i]) || !same_bits(a.unrounded[i], b.unrounded[i])) return i;
  return std::nullopt;
}

// Lays out the fixture into (w, h) as a fresh tree does; none when the
// computation fails.
inline Layouts fresh_layouts(const Fx& fx, float w, float h, bool rounded) {
  Built b;
  build_into(b, fx);
  b.tree.set_rounding(rounded);
  auto measure = chunk_measure(b);
  if (!b.tree.compute_layout(b.ids[0], {AvailableSpace::definite(w), AvailableSpace::definite(h)}, measure)) return {};
  return layouts_of(b);
}

// Lays out the fixture into (w, h) and returns every node's absolute
// rectangle in pre-order (unrounded unless `rounded`).
inline std::vector<Box> run(const Fx& fx, float w, float h, bool rounded = false) {
  return fresh_layouts(fx, w, h, rounded).rounded;
}

}  // namespace flexgrid_test
