// Hit testing on every pointer move: the twelve target questions, the cursor
// and the focus target asked at one point of a laid-out tree of about 2,000
// nodes (a clipped, scrollable side panel of rows, a board of rotated cells
// and an open menu in an over layer). Whether a query allocates is checked by
// the library's tests (under the sanitizer's allocation hooks).
//   PointerMoveQueries   the fourteen questions, one walk each
//   PressQuestions/0     a left press's seven questions, one walk each
//   PressQuestions/1     the same in one walk
//   PressQuestions/2     the same in one walk culled by the tree's index
//                        (goal for a press: under 20 µs)
//   ClickTarget/N/0      one click-target query, a plain walk, N nodes
//   ClickTarget/N/1      the same culled by the index (goal at 100,000
//                        nodes: under 0.5 ms)
//   HitIndexBuild/N      building the index, once per frame's hit data
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "nivora_compositor/render/hit.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::render;
using hit::Mounted;
using hit::MountedNode;
using R = nivora_layout::Rect;

struct Tree {
  Mounted mounted;
  nivora_layout::ComputedLayout layout;
  std::vector<std::size_t> open;

  MountedNode& push(R rect) {
    const std::size_t index = mounted.nodes.size();
    MountedNode& node = mounted.nodes.emplace_back();
    node.layout_id = plat::flexgrid::NodeId{index + 1};
    node.subtree_end = index + 1;
    layout.insert(node.layout_id, rect);
    open.push_back(index);
    return node;
  }
  void close() {
    mounted.nodes[open.back()].subtree_end = mounted.nodes.size();
    open.pop_back();
  }
};

Tree game_tree() {
  const auto pos = view::PositionFn([](float, float, float, float) -> view::OptMsg { return std::nullopt; });
  const auto scroll = view::ScrollFn([](float, float) -> view::OptMsg { return std::nullopt; });
  Tree t;
  t.push(R{0, 0, 1080, 760});
  // Side panel: 40 rows of a label and 20 chips, clipped and scrollable.
  MountedNode& panel = t.push(R{760, 0, 320, 760});
  panel.clip = true;
  panel.rare.make().on_scroll = scroll;
  for (int r = 0; r < 40; ++r) {
    MountedNode& row = t.push(R{760, r * 24.0f, 320, 22});
    row.hover_background = view::Color{0.9f, 0.9f, 0.9f, 1};
    row.rare.make().focus_id = static_cast<std::uint64_t>(r);
    row.rare.make().cursor = view::CursorKind::Pointer;
    for (int c = 0; c < 20; ++c) {
      MountedNode& chip = t.push(R{764 + c * 15.0f, r * 24.0f + 3, 13, 16});
      if (c % 5 == 0) chip.on_click = view::AnyMsg(r * 20 + c);
      t.close();
    }
    t.close();
  }
  t.close();
  // Board: 6 × 6 cells, each turned a little, with 30 parts.
  for (int cell = 0; cell < 36; ++cell) {
    const float x = 40 + (cell % 6) * 110.0f, y = 40 + (cell / 6) * 110.0f;
    MountedNode& n = t.push(R{x, y, 100, 100});
    n.on_click = view::AnyMsg(cell);
    n.rare.make().transform = plat::geom::Affine::rotate(0.05 * (cell % 3));
    n.rare.make().on_pointer_move_at = pos;
    n.rare.make().ripple = view::RippleSpec{};
    for (int p = 0; p < 30; ++p) {
      MountedNode& part = t.push(R{x + (p % 6) * 16.0f, y + (p / 6) * 20.0f, 14, 18});
      if (p == 0) part.rare.make().selectable = static_cast<std::uint64_t>(cell);
      t.close();
    }
    t.close();
  }
  // An open menu above everything.
  MountedNode& menu = t.push(R{300, 200, 200, 400});
  menu.over_layer = true;
  for (int item = 0; item < 40; ++item) {
    MountedNode& n = t.push(R{300, 200 + item * 10.0f, 200, 10});
    n.rare.make().on_right_click = view::AnyMsg(item);
    t.close();
  }
  t.close();
  t.close();
  return t;
}

template <class Pred>
std::size_t ask(const Tree& t, float x, float y) {
  const auto i = hit::hit_test_pred(t.mounted, t.layout, x, y, Pred{});
  return i.value_or(0);
}

void BM_PointerMoveQueries(benchmark::State& state) {
  const Tree t = game_tree();
  // Points spread over the panel, the board, the menu and empty space.
  std::vector<std::pair<float, float>> points;
  for (int k = 0; k < 64; ++k) points.emplace_back(std::fmod(k * 173.3f, 1080.0f), std::fmod(k * 97.1f, 760.0f));
  std::size_t k = 0, sum = 0;
  for (auto _ : state) {
    const auto [x, y] = points[k++ % points.size()];
    sum += ask<hit::IsClickTarget>(t, x, y) + ask<hit::IsMiddleClickTarget>(t, x, y) +
           ask<hit::IsRightClickTarget>(t, x, y) + ask<hit::IsDoubleTapTarget>(t, x, y) +
           ask<hit::IsLongPressTarget>(t, x, y) + ask<hit::IsHoverTarget>(t, x, y) +
           ask<hit::IsPointerMoveTarget>(t, x, y) + ask<hit::IsDropTarget>(t, x, y) +
           ask<hit::IsPinchTarget>(t, x, y) + ask<hit::IsRotateTarget>(t, x, y) +
           ask<hit::IsSelectableText>(t, x, y) + ask<hit::IsRippleTarget>(t, x, y);
    sum += static_cast<std::size_t>(hit::hit_test_cursor(t.mounted, t.layout, x, y));
    sum += hit::hit_test_focusable(t.mounted, t.layout, x, y).value_or(0);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = static_cast<double>(t.mounted.nodes.size());
  state.counters["queries"] = 14;
}
BENCHMARK(BM_PointerMoveQueries)->Unit(benchmark::kMicrosecond);

void BM_ScrollChain(benchmark::State& state) {
  const Tree t = game_tree();
  std::size_t sum = 0;
  for (auto _ : state) {
    sum += hit::hit_test_scroll_chain(t.mounted, t.layout, 800, 300).size();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ScrollChain)->Unit(benchmark::kMicrosecond);

// The questions a left press asks, in its order: the click target (for a
// click on the screen rectangle, and again for the click), the focus, the
// selectable text, the double tap, the long press and the ripple.
void BM_PressQuestions(benchmark::State& state) {
  const Tree t = game_tree();
  const hit::HitIndex index = hit::HitIndex::build(t.mounted, t.layout);
  using Q = hit::HitQuestion;
  const hit::HitQuestions press{Q::Click, Q::Focusable, Q::Selectable, Q::DoubleTap, Q::LongPress, Q::Ripple};
  std::vector<std::pair<float, float>> points;
  for (int k = 0; k < 64; ++k) points.emplace_back(std::fmod(k * 173.3f, 1080.0f), std::fmod(k * 97.1f, 760.0f));
  std::size_t k = 0, sum = 0;
  for (auto _ : state) {
    const auto [x, y] = points[k++ % points.size()];
    if (state.range(0) == 0) {
      sum += ask<hit::IsClickTarget>(t, x, y) + hit::hit_test_focusable(t.mounted, t.layout, x, y).value_or(0) +
             ask<hit::IsSelectableText>(t, x, y) + ask<hit::IsDoubleTapTarget>(t, x, y) +
             ask<hit::IsLongPressTarget>(t, x, y) + ask<hit::IsRippleTarget>(t, x, y) +
             ask<hit::IsClickTarget>(t, x, y);
    } else {
      const auto answers =
          hit::hit_test_questions(t.mounted, t.layout, x, y, press, state.range(0) == 2 ? &index : nullptr);
      sum += answers[Q::Click].value_or(0) + answers[Q::Ripple].value_or(0);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = static_cast<double>(t.mounted.nodes.size());
}
BENCHMARK(BM_PressQuestions)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A game-like tree of about n nodes: a clipped history panel whose rows run
// far below the window (each a hovered, focusable row of a label and ten
// chips, every other chip clickable), a board of 36 turned cells and an open
// menu in an over layer.
Tree large_tree(std::size_t n) {
  Tree t;
  t.push(R{0, 0, 1080, 760});
  MountedNode& panel = t.push(R{0, 0, 760, 760});
  panel.clip = true;
  constexpr std::size_t kBoard = 36 * 31 + 41 + 2;
  const std::size_t rows = n > kBoard + 12 ? (n - kBoard) / 12 : 1;
  for (std::size_t r = 0; r < rows; ++r) {
    const float y = static_cast<float>(r) * 24.0f - 2400.0f;  // scrolled a hundred rows down
    MountedNode& row = t.push(R{0, y, 760, 22});
    row.hover_background = view::Color{0.9f, 0.9f, 0.9f, 1};
    row.rare.make().focus_id = static_cast<std::uint64_t>(r);
    t.push(R{4, y + 3, 200, 16});
    t.close();
    for (int c = 0; c < 10; ++c) {
      MountedNode& chip = t.push(R{210 + c * 50.0f, y + 3, 46, 16});
      if (c % 2 == 0) chip.on_click = view::AnyMsg(static_cast<int>(r * 10) + c);
      t.close();
    }
    t.close();
  }
  t.close();
  for (int cell = 0; cell < 36; ++cell) {
    const float x = 770 + (cell % 6) * 50.0f, y = 40 + (cell / 6) * 50.0f;
    MountedNode& c = t.push(R{x, y, 46, 46});
    c.on_click = view::AnyMsg(cell);
    c.rare.make().transform = plat::geom::Affine::rotate(0.05 * (cell % 3));
    for (int p = 0; p < 30; ++p) {
      t.push(R{x + (p % 6) * 7.0f, y + (p / 6) * 9.0f, 6, 8});
      t.close();
    }
    t.close();
  }
  MountedNode& menu = t.push(R{300, 200, 200, 400});
  menu.over_layer = true;
  for (int item = 0; item < 40; ++item) {
    MountedNode& i = t.push(R{300, 200 + item * 10.0f, 200, 10});
    i.rare.make().on_right_click = view::AnyMsg(item);
    t.close();
  }
  t.close();
  t.close();
  return t;
}

void BM_ClickTarget(benchmark::State& state) {
  const Tree t = large_tree(static_cast<std::size_t>(state.range(0)));
  const hit::HitIndex index = hit::HitIndex::build(t.mounted, t.layout);
  const hit::HitIndex* culling = state.range(1) == 1 ? &index : nullptr;
  std::vector<std::pair<float, float>> points;
  for (int k = 0; k < 64; ++k) points.emplace_back(std::fmod(k * 173.3f, 1080.0f), std::fmod(k * 97.1f, 760.0f));
  std::size_t k = 0, sum = 0;
  for (auto _ : state) {
    const auto [x, y] = points[k++ % points.size()];
    sum += hit::hit_test_pred(t.mounted, t.layout, x, y, hit::IsClickTarget{}, culling).value_or(0);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = static_cast<double>(t.mounted.nodes.size());
}
BENCHMARK(BM_ClickTarget)->ArgsProduct({{2'000, 10'000, 100'000}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_HitIndexBuild(benchmark::State& state) {
  const Tree t = large_tree(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(hit::HitIndex::build(t.mounted, t.layout));
  state.counters["nodes"] = static_cast<double>(t.mounted.nodes.size());
}
BENCHMARK(BM_HitIndexBuild)->Arg(2'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
