// Layout of a game-like tree of about 2,000 nodes: the window column with the
// board (clue boxes and cells), the side panel with its data rows and a long
// history list, and the footer. Text leaves are measured by a cheap stand-in
// for the typesetter (fixed advance per byte, wrapping at the width limit).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "nivora_layout/nivora_layout.hpp"

namespace {
using namespace nivora_layout;
using plat::flexgrid::AlignContent;
using plat::flexgrid::AlignItems;
using plat::flexgrid::auto_length;
using plat::flexgrid::Dimension;
using plat::flexgrid::FlexDirection;
using plat::flexgrid::Overflow;
using plat::flexgrid::percent;
using plat::flexgrid::px;

struct Scene {
  LayoutTree tree;
  NodeId root;
  std::unordered_map<std::uint64_t, std::pair<float, float>> texts;  // id -> (chars, size)
  std::vector<NodeId> text_ids;
  std::size_t nodes = 0;

  NodeId text(Style s, float chars, float size) {
    const NodeId id = *tree.leaf(std::move(s));
    texts[id.value] = {chars, size};
    text_ids.push_back(id);
    ++nodes;
    return id;
  }
  NodeId box(Style s, const std::vector<NodeId>& kids) {
    ++nodes;
    return kids.empty() ? *tree.leaf(std::move(s)) : *tree.node(std::move(s), kids);
  }
};

Style S() { return Style{}; }
Style size(Dimension w, Dimension h) {
  Style s;
  s.size = {w, h};
  return s;
}
Style column(Style s) {
  s.flex_direction = FlexDirection::Column;
  return s;
}
Style grow(Style s) {
  s.flex_grow = 1;
  return s;
}
Style centred(Style s) {
  s.align_items = AlignItems::Center;
  s.justify_content = AlignContent::Center;
  return s;
}

void build(Scene& sc) {
  // Board: header row and six rows of a clue box and six cells.
  std::vector<NodeId> board_rows;
  for (int y = 0; y < 7; ++y) {
    std::vector<NodeId> row;
    row.push_back(sc.box(centred(size(px(88), px(y == 0 ? 88 : 56))), {sc.text(S(), 7, 15)}));
    for (int x = 0; x < 6; ++x) {
      Style cell = centred(size(px(56), px(y == 0 ? 88 : 56)));
      cell.flex_shrink = 0;
      row.push_back(sc.box(cell, {sc.text(S(), 1, 26)}));
    }
    Style r;
    r.gap = {px(6), px(6)};
    board_rows.push_back(sc.box(r, row));
  }
  Style board = column(S());
  board.gap = {px(6), px(6)};
  const NodeId board_area = sc.box(centred(grow(size(percent(0), percent(100)))), {sc.box(board, board_rows)});

  // Side panel: data rows, buttons and a history list of 205 entries.
  std::vector<NodeId> panel;
  for (int i = 0; i < 6; ++i) {
    Style row = size(percent(100), px(20));
    row.justify_content = AlignContent::SpaceBetween;
    panel.push_back(sc.box(row, {sc.box(size(px(120), percent(100)), {sc.text(S(), 10, 12)}),
                                 sc.box(grow(size(percent(0), percent(100))), {sc.text(S(), 16, 12.5f)})}));
  }
  for (int i = 0; i < 205; ++i) {
    Style entry = size(percent(100), px(52));
    entry.align_items = AlignItems::Center;
    entry.gap = {px(8), px(8)};
    std::vector<NodeId> lines;
    for (int l = 0; l < 3; ++l) lines.push_back(sc.box(size(percent(100), auto_length), {sc.text(S(), 24 + l * 7, 11)}));
    Style thumb = size(px(44), px(44));
    thumb.flex_shrink = 0;
    Style text_column = column(grow(size(percent(0), percent(100))));
    text_column.justify_content = AlignContent::Center;
    panel.push_back(sc.box(entry, {sc.box(thumb, {}), sc.box(text_column, lines)}));
  }
  Style side = column(size(px(340), percent(100)));
  side.padding = {px(16), px(16), px(12), px(12)};
  side.gap = {px(6), px(6)};
  side.flex_shrink = 0;
  side.overflow = {Overflow::Clip, Overflow::Clip};
  const NodeId side_panel = sc.box(side, panel);

  Style body = grow(size(percent(100), px(0)));
  body.padding = {px(24), px(24), px(16), px(8)};
  body.gap = {px(24), px(24)};
  const NodeId body_row = sc.box(body, {board_area, sc.box(size(px(26), percent(100)), {}), side_panel});
  Style footer = size(percent(100), px(30));
  footer.align_items = AlignItems::Center;
  footer.gap = {px(16), px(16)};
  const NodeId foot = sc.box(footer, {sc.box(grow(size(percent(0), percent(100))), {sc.text(S(), 120, 11)}),
                                      sc.box(size(px(520), percent(100)), {sc.text(S(), 60, 11)})});
  sc.root = sc.box(column(size(percent(100), percent(100))), {body_row, foot});
}

struct Measure {
  const Scene* sc;
  Size<float> operator()(KnownSize known, Size<AvailableSpace> available, NodeId id) const {
    const auto it = sc->texts.find(id.value);
    if (it == sc->texts.end()) return {0, 0};
    const auto [chars, size] = it->second;
    const float full = chars * size * 0.55f;
    float limit = full;
    if (known.width) limit = *known.width + 1;
    else if (available.width.kind == AvailableSpace::Kind::Definite) limit = available.width.value;
    else if (available.width.kind == AvailableSpace::Kind::MinContent) limit = size * 3;
    const float lines = limit >= full ? 1.0f : std::ceil(full / std::max(limit, size * 3));
    return {std::min(full, std::max(limit, size * 3)), lines * size * 1.2f};
  }
};

// A fresh computation: every cache empty, as after a mount that changed the
// tree's shape (the tree is cleared and rebuilt in its own storage, and the
// result map is recycled, as the frame pipeline does).
void BM_FreshCompute(benchmark::State& state) {
  Scene sc;
  build(sc);
  std::optional<ComputedLayout> last = *sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc});
  for (auto _ : state) {
    state.PauseTiming();
    sc.tree.clear();
    sc.texts.clear();
    sc.text_ids.clear();
    sc.nodes = 0;
    build(sc);
    state.ResumeTiming();
    auto layout = sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc}, std::move(last));
    last = std::move(*layout);
  }
  state.counters["nodes"] = static_cast<double>(sc.nodes);
}
BENCHMARK(BM_FreshCompute)->Unit(benchmark::kMicrosecond);

void BM_RecomputeNothingDirty(benchmark::State& state) {
  Scene sc;
  build(sc);
  std::optional<ComputedLayout> last = *sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc});
  for (auto _ : state) {
    auto layout = sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc}, std::move(last));
    last = std::move(*layout);
  }
  state.counters["nodes"] = static_cast<double>(sc.nodes);
}
BENCHMARK(BM_RecomputeNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_OneDirtyTextLeaf(benchmark::State& state) {
  Scene sc;
  build(sc);
  std::optional<ComputedLayout> last = *sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc});
  const NodeId leaf = sc.text_ids[sc.text_ids.size() / 2];  // a line of a history entry
  for (auto _ : state) {
    (void)sc.tree.mark_dirty(leaf);
    auto layout = sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc}, std::move(last));
    last = std::move(*layout);
  }
  state.counters["nodes"] = static_cast<double>(sc.nodes);
}
BENCHMARK(BM_OneDirtyTextLeaf)->Unit(benchmark::kMicrosecond);

// One dirty text leaf in a list of range(0) nodes (a clipped column of rows,
// each holding one text leaf). Goal: the cost at 100,000 nodes within 3 × the
// cost at 1,000, the relayout reaching the leaf's ancestors and what their
// sizes change rather than the whole list. The rows are `row_height` high in
// a column `list_width` wide; the middle text is marked dirty every iteration,
// its length growing by `growth` characters and back (0: it keeps its size).
void one_dirty_leaf_in_a_list(benchmark::State& state, Dimension row_height, Dimension list_width, float growth) {
  Scene sc;
  std::vector<NodeId> rows;
  const auto count = static_cast<std::size_t>(state.range(0)) / 2;
  for (std::size_t i = 0; i < count; ++i) {
    Style row = size(percent(100), row_height);
    row.flex_shrink = 0;
    rows.push_back(sc.box(row, {sc.text(S(), 20.0f + static_cast<float>(i % 17), 11)}));
  }
  Style list = column(size(list_width, percent(100)));
  list.overflow = {Overflow::Clip, Overflow::Clip};
  sc.root = sc.box(list, rows);
  std::optional<ComputedLayout> last = *sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc});
  const NodeId leaf = sc.text_ids[sc.text_ids.size() / 2];
  float& chars = sc.texts[leaf.value].first;
  const float shorter = chars, longer = chars + growth;
  for (auto _ : state) {
    chars = chars == shorter ? longer : shorter;
    (void)sc.tree.mark_dirty(leaf);
    auto layout = sc.tree.compute_with_measure_reciclando(sc.root, 1080, 760, Measure{&sc}, std::move(last));
    last = std::move(*layout);
  }
  state.counters["nodes"] = static_cast<double>(sc.nodes);
}
void BM_OneDirtyLeafInAList(benchmark::State& state) { one_dirty_leaf_in_a_list(state, px(18), percent(100), 0); }
void BM_OneResizedLeafInAList(benchmark::State& state) { one_dirty_leaf_in_a_list(state, px(18), percent(100), 9); }
BENCHMARK(BM_OneDirtyLeafInAList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneResizedLeafInAList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A resized text leaf whose row is sized by it, in a list of range(0) nodes:
// the rows after it move, so every one of their rectangles changes and the
// cost grows with the list. The longer text wraps within the 400 px column.
void BM_OneLeafMovingTheRowsAfterIt(benchmark::State& state) {
  one_dirty_leaf_in_a_list(state, auto_length, px(400), 60);
}
BENCHMARK(BM_OneLeafMovingTheRowsAfterIt)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
