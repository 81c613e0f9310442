// A pointer move asks a dozen hit questions over the whole tree: none of them
// may touch the heap. Allocations are counted with the sanitizer's allocation
// hooks, so the check runs in the sanitized test build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "nivora_compositor/render/hit.hpp"
#include "support.hpp"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (its header is not
// always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

using compositor_test::TreeBuilder;
using nivora_compositor::view::AnyMsg;
using R = nivora_layout::Rect;
namespace hit = nivora_compositor::render::hit;

// The allocation hook adds to a shared counter only while a flag is raised, and the test raises it
// just around the queries, once the tree stands. Building the tree and reporting results therefore
// do not count. The queries' hits are summed as well, so that a run which found nothing cannot
// pass as free of allocations.
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};

#if defined(__SANITIZE_ADDRESS__)
// Runs inside the allocator, for allocations from anywhere in the process, so it must not allocate
// itself and touches nothing but the two atomics.
void on_malloc(const volatile void*, std::size_t) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
// The installer takes a pair of hooks; frees are not counted.
void on_free(const volatile void*) {}
#endif

// About 2,000 nodes: rows of chips in a clipped panel, turned cells with
// parts, and a menu in an over layer.
TreeBuilder big_tree() {
  // The count is 1 root, 1 panel, 40 * 21 = 840 for the rows, 36 * 31 = 1116 for the cells and 41
  // for the menu: 1999 nodes.
  TreeBuilder t;
  t.open(R{0, 0, 1080, 760});
  t.open(R{760, 0, 320, 760}).clip = true;
  for (int r = 0; r < 40; ++r) {
    t.open(R{760, r * 24.0f, 320, 22}).hover_background = nivora_compositor::view::Color{1, 1, 1, 1};
    for (int c = 0; c < 20; ++c) t.leaf(R{764 + c * 15.0f, r * 24.0f + 3, 13, 16}).on_click = AnyMsg(c);
    t.close();
  }
  t.close();
  for (int cell = 0; cell < 36; ++cell) {
    const float x = 40 + (cell % 6) * 110.0f, y = 40 + (cell / 6) * 110.0f;
    auto& n = t.open(R{x, y, 100, 100});
    // The angles are 0, 0.05 and 0.1 radians by column, so the walk meets both plain and turned
    // subtrees.
    n.rare.make().transform = plat::geom::Affine::rotate(0.05 * (cell % 3));
    n.rare.make().focus_id = static_cast<std::uint64_t>(cell);
    n.rare.make().cursor = nivora_compositor::view::CursorKind::Pointer;
    for (int p = 0; p < 30; ++p) t.leaf(R{x + (p % 6) * 16.0f, y + (p / 6) * 20.0f, 14, 18}).rare.make().selectable = 1;
    t.close();
  }
  t.open(R{300, 200, 200, 400}).over_layer = true;
  for (int item = 0; item < 40; ++item) t.leaf(R{300, 200 + item * 10.0f, 200, 10}).on_click = AnyMsg(item);
  t.close();
  t.close();
  return t;
}

TEST(HitAllocation, PointerMoveQueriesDoNotAllocate) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are counted through the sanitizer's hooks";
#else
  // Static, so that repeating the test in one process does not install a second pair and count
  // allocations twice.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  ASSERT_TRUE(installed);
  const TreeBuilder t = big_tree();
  ASSERT_GT(t.size(), 1900u);
  std::size_t found = 0;
  g_allocations = 0;
  g_counting = true;
  // In turn: a chip in the panel, a part of the first cell, which is not turned, a menu item, and
  // bare root.
  for (const auto& [x, y] : {std::pair{800.5f, 300.5f}, std::pair{95.5f, 95.5f}, std::pair{350.5f, 250.5f},
                            std::pair{5.5f, 5.5f}}) {
    const auto& m = t.mounted;
    const auto& l = t.layout;
    found += hit::hit_test_pred(m, l, x, y, hit::IsClickTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsMiddleClickTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsRightClickTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsDoubleTapTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsLongPressTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsHoverTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsPointerMoveTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsDropTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsPinchTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsRotateTarget{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsSelectableText{}).has_value();
    found += hit::hit_test_pred(m, l, x, y, hit::IsRippleTarget{}).has_value();
    found += hit::hit_test_cursor(m, l, x, y) != nivora_compositor::view::CursorKind::NoRequest;
    found += hit::hit_test_focusable(m, l, x, y).has_value();
  }
  // Lowered before the checks below, which may allocate themselves.
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  // Six are expected at least: a click and a hover on the chip's row, a selectable part with its
  // cell's cursor and focus id, and a click on the menu.
  EXPECT_GE(found, 6u);  // the queries did find targets
#endif
}

}  // namespace
