/*
 * Exercises the layout tree and its rectangle map through their public calls. A test that needs a
 * tree creates leaves first and then the nodes above them, because `node` takes ids that already
 * exist. It then computes from a root and compares the rectangles in the returned map with
 * hand-worked numbers or with a separate full flatten. The recycling tests move one result into
 * the next compute call and go on with the map that comes back. Each test makes its own trees and
 * maps, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <limits>
#include <functional>
#include <map>
#include <vector>

#include "nivora_layout/nivora_layout.hpp"

namespace {
using namespace nivora_layout;
using plat::flexgrid::px;

// Fixes both dimensions and leaves every other field at the engine's default. The tests rely on
// such a box keeping its outer size when its content changes.
Style sized(float w, float h) {
  Style s;
  s.size = {px(w), px(h)};
  return s;
}

TEST(NivoraLayout, LoneRootIsOneEntryAtTheOrigin) {
  LayoutTree tree;
  const NodeId root = *tree.leaf(sized(120, 80));
  const auto layout = tree.compute(root, 800, 600);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->size(), 1u);
  EXPECT_EQ(layout->get(root), (Rect{0, 0, 120, 80}));
}

TEST(NivoraLayout, RectanglesAreAbsolute) {
  // child at (10, 5) inside a parent at (100, 40); grandchild offset from there.
  LayoutTree tree;
  Style grand = sized(4, 4);
  // The margin fields run left, right, top, bottom: this one moves the node 3 to the right and 2
  // down.
  grand.margin = {px(3), px(0), px(2), px(0)};
  const NodeId g = *tree.leaf(grand);
  Style child_style = sized(50, 50);
  child_style.margin = {px(10), px(0), px(5), px(0)};
  const NodeId child = *tree.node(child_style, std::vector{g});
  Style parent_style = sized(200, 100);
  parent_style.margin = {px(100), px(0), px(40), px(0)};
  const NodeId parent = *tree.node(parent_style, std::vector{child});
  const NodeId root = *tree.node(sized(800, 600), std::vector{parent});
  const auto layout = tree.compute(root, 800, 600);
  ASSERT_TRUE(layout);
  // Each corner is the parent's absolute corner plus the node's own offset: x goes 100, 100 + 10 =
  // 110, 110 + 3 = 113, and y goes 40, 40 + 5 = 45, 45 + 2 = 47.
  EXPECT_EQ(layout->get(parent), (Rect{100, 40, 200, 100}));
  EXPECT_EQ(layout->get(child), (Rect{110, 45, 50, 50}));
  EXPECT_EQ(layout->get(g), (Rect{113, 47, 4, 4}));
  EXPECT_EQ(layout->size(), 4u);
}

// Calls `flatten` directly, with a corner chosen by the caller, on a tree that is already
// computed. `flatten` only reads stored layouts and adds to the map without emptying it, so two
// calls can write into the same `out`.
TEST(NivoraLayout, FlattenWritesParentsBeforeChildren) {
  LayoutTree tree;
  const NodeId a = *tree.leaf(sized(10, 10)), b = *tree.leaf(sized(10, 10));
  const NodeId root = *tree.node(sized(100, 100), std::vector{a, b});
  ASSERT_TRUE(tree.compute(root, 100, 100));
  ComputedLayout out;
  ASSERT_TRUE(flatten(tree, a, 1000, 2000, out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out.get(a), (Rect{1000, 2000, 10, 10}));
  ASSERT_TRUE(flatten(tree, root, 5, 5, out));  // replaces a's entry
  EXPECT_EQ(out.get(a), (Rect{5, 5, 10, 10}));
  // b follows a in a row, so its x is the given corner plus a's width: 5 + 10 = 15.
  EXPECT_EQ(out.get(b), (Rect{15, 5, 10, 10}));
}

TEST(NivoraLayout, MeasureCallbackSizesTextLeavesOnly) {
  LayoutTree tree;
  Style text_style;
  text_style.flex_grow = 1;
  const NodeId text = *tree.leaf(text_style);
  const NodeId empty = *tree.leaf(Style{});
  Style row = sized(300, 100);
  // Without this the row would stretch its leaves to its height of 100, and the measured height of
  // the text could not be seen in the result.
  row.align_items = plat::flexgrid::AlignItems::FlexStart;
  const NodeId root = *tree.node(row, std::vector{text, empty});
  std::map<std::uint64_t, int> calls;
  auto measure = [&](KnownSize known, Size<AvailableSpace> available, NodeId id) -> Size<float> {
    ++calls[id.value];
    if (id != text) return {0, 0};
    // Imitates a text 250 wide on one line, which wraps to two lines of 20 when the limit is below
    // 250. A known width gets one pixel of slack, so a width of 300 gives a limit of 301 and a
    // size of 250 by 20. The final width is still 300, because flex_grow hands the leaf the rest
    // of the row.
    const float limit = known.width ? *known.width + 1
                                    : available.width.is_definite() ? available.width.value : 1e9f;
    return {std::min(limit, 250.0f), limit < 250.0f ? 40.0f : 20.0f};
  };
  const auto layout = tree.compute_with_measure_reciclando(root, 300, 100, measure);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->get(text), (Rect{0, 0, 300, 20}));
  // `count` is used here because indexing the map would insert a zero for the root.
  EXPECT_EQ(calls.count(root.value), 0u) << "inner nodes are never measured";
  EXPECT_GT(calls[text.value], 0);
  // Without a callback, leaves are sized by their styles alone.
  LayoutTree plain;
  const NodeId lone = *plain.leaf(Style{});
  const NodeId plain_root = *plain.node(sized(300, 100), std::vector{lone});
  // This row keeps the default alignment, so the leaf is stretched to the full height of 100 while
  // its width stays 0.
  EXPECT_EQ(plain.compute(plain_root, 300, 100)->get(lone), (Rect{0, 0, 0, 100}));
}

TEST(NivoraLayout, RecycledMapsKeepOnlyTheFlattenedSubtree) {
  LayoutTree tree;
  const NodeId old_leaf = *tree.leaf(sized(5, 5));
  const NodeId old_root = *tree.node(sized(50, 50), std::vector{old_leaf});
  auto none = [](KnownSize, Size<AvailableSpace>, NodeId) { return Size<float>{0, 0}; };
  auto first = tree.compute_with_measure_reciclando(old_root, 50, 50, none);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 2u);

  const NodeId other = *tree.leaf(sized(7, 7));
  const NodeId new_root = *tree.node(sized(60, 60), std::vector{other});
  // The map moved in is stamped with `old_root`, so it is neither returned as it is nor refreshed
  // in part: it is emptied and flattened again from `new_root`. The old nodes are still live in
  // the tree, so only the emptying removes their rectangles.
  auto second = tree.compute_with_measure_reciclando(new_root, 60, 60, none, std::move(*first));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->size(), 2u);
  EXPECT_FALSE(second->get(old_leaf).has_value());
  EXPECT_FALSE(second->get(old_root).has_value());
  EXPECT_EQ(second->get(other), (Rect{0, 0, 7, 7}));
}

TEST(NivoraLayout, LimpiarShrinksOnlyOversizedStorage) {
  struct Case {
    std::size_t reserved, held;
    bool shrinks;
  };
  // Storage shrinks only when the capacity exceeds four times max(held, 1). With 10 held the limit
  // is 40: a capacity of 1000 drops to 20, while 30 and 36 stay. With none held the limit is 4, so
  // 100 drops to 2. The bounds below, from twice to four times the count, mean that emptying a map
  // just after it shrank and was refilled to the same count does not shrink it again.
  for (const Case c : {Case{1000, 10, true}, Case{30, 10, false}, Case{36, 10, false}, Case{100, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.reserved << " reserved, " << c.held << " held");
    ComputedLayout map;
    map.reserve(c.reserved);
    for (std::size_t i = 0; i < c.held; ++i) map.insert(NodeId{i + 1}, Rect{float(i), 0, 1, 1});
    const std::size_t before = map.capacity();
    ASSERT_GE(before, c.reserved);
    map.limpiar();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.get(NodeId{1}).has_value());
    if (c.shrinks) {
      EXPECT_LT(map.capacity(), before);
      EXPECT_GE(map.capacity(), 2 * std::max<std::size_t>(c.held, 1));
      EXPECT_LE(map.capacity(), 4 * std::max<std::size_t>(c.held, 1));
    } else {
      EXPECT_EQ(map.capacity(), before);
    }
  }
}

TEST(NivoraLayout, ComputedLayoutHoldsAnyKey) {
  ComputedLayout map;
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  // Filling without `reserve` makes the table grow on the way: its capacity doubles from 1 up to
  // 512, and each growth places every entry again. The keys sit at the very top of the 64-bit
  // range, and 0 is added below, to show that no key value is reserved as a marker for an empty
  // slot.
  for (std::uint64_t k = 0; k < 500; ++k) map.insert(NodeId{top - k}, Rect{float(k), 1, 2, 3});
  map.insert(NodeId{0}, Rect{9, 9, 9, 9});
  map.insert(NodeId{top}, Rect{7, 7, 7, 7});  // replaces
  EXPECT_EQ(map.size(), 501u);
  EXPECT_EQ(map.get(NodeId{top}), (Rect{7, 7, 7, 7}));
  EXPECT_EQ(map.get(NodeId{top - 499}), (Rect{499, 1, 2, 3}));
  EXPECT_EQ(map.get(NodeId{0}), (Rect{9, 9, 9, 9}));
  EXPECT_FALSE(map.get(NodeId{12345}).has_value());
  std::size_t visited = 0;
  map.for_each([&](NodeId, Rect) { ++visited; });
  EXPECT_EQ(visited, 501u);
}

// A lookup in order answers exactly as a plain one, whether the cursor is
// right, wrong or past the end, after replacements and after the map was
// emptied and filled in another order; the cursor ends past the node found.
TEST(NivoraLayout, LookupInOrderAnswersAsAPlainOne) {
  ComputedLayout map;
  // Tries each key from five cursor positions: the start, the key's own index when filled in
  // ascending order, one past it, the end, and beyond the end. The last two values of k are absent
  // keys. After a hit, the moved cursor is used for the following key, which must also match the
  // plain lookup.
  const auto check = [&](std::size_t keys) {
    for (std::uint64_t k = 0; k <= keys + 1; ++k)
      for (const std::size_t start : {std::size_t{0}, std::size_t(k), std::size_t(k + 1), keys, keys + 5}) {
        std::size_t cursor = start;
        const std::optional<Rect> found = map.get_in_order(NodeId{k * 7919}, cursor);
        ASSERT_EQ(found, map.get(NodeId{k * 7919})) << k << " from " << start;
        if (found) EXPECT_EQ(map.get_in_order(NodeId{(k + 1) * 7919}, cursor), map.get(NodeId{(k + 1) * 7919}));
      }
  };
  for (std::uint64_t k = 0; k < 300; ++k) map.insert(NodeId{k * 7919}, Rect{float(k), 0, 1, 1});
  // A replacement keeps the entry's index, so key 5 * 7919 is still found at cursor 5, which then
  // moves to 6.
  map.insert(NodeId{5 * 7919}, Rect{-1, -1, -1, -1});  // replaces in place
  std::size_t cursor = 5;
  EXPECT_EQ(map.get_in_order(NodeId{5 * 7919}, cursor), (Rect{-1, -1, -1, -1}));
  EXPECT_EQ(cursor, 6u);
  check(300);
  map.limpiar();
  // Fills from key 39 down to 0, so a key's index is now 39 - k and the cursors that `check`
  // passes are mostly wrong guesses, which must fall back to the hash lookup.
  for (std::uint64_t k = 40; k-- > 0;) map.insert(NodeId{k * 7919}, Rect{0, float(k), 1, 1});
  cursor = 0;
  EXPECT_EQ(map.get_in_order(NodeId{39 * 7919}, cursor), (Rect{0, 39, 1, 1}));
  check(40);
}

TEST(NivoraLayout, EngineFailuresBecomeLayoutErrors) {
  LayoutTree tree;
  const NodeId stale = *tree.leaf(sized(10, 10));
  // Clearing must invalidate `stale` for good: the leaf created next gets an id that differs from
  // it, even though the tree was emptied in between.
  tree.clear();
  const NodeId fresh = *tree.leaf(sized(10, 10));
  EXPECT_FALSE(tree.is_live(stale));
  EXPECT_TRUE(tree.is_live(fresh));

  auto none = [](KnownSize, Size<AvailableSpace>, NodeId) { return Size<float>{0, 0}; };
  ComputedLayout recycled;
  recycled.insert(fresh, Rect{1, 2, 3, 4});
  // The engine refuses the root before the recycled map is looked at. The map was moved into the
  // call, so it is lost with the error, and the caller has to start with a new one.
  const auto result = tree.compute_with_measure_reciclando(stale, 100, 100, none, std::move(recycled));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, LayoutError::Kind::Engine);
  EXPECT_EQ(result.error().to_string().rfind("flexgrid: ", 0), 0u);
  EXPECT_NE(result.error().to_string().find("invalid node"), std::string::npos);
  EXPECT_EQ(result.error().debug().rfind("Engine(", 0), 0u);

  ComputedLayout out;
  EXPECT_FALSE(flatten(tree, stale, 0, 0, out));
  EXPECT_FALSE(tree.node(Style{}, std::vector{stale}));
  EXPECT_FALSE(tree.set_style(stale, Style{}));
  EXPECT_FALSE(tree.style(stale));
  EXPECT_EQ((*tree.style(fresh))->size.width, px(10));
}

TEST(NivoraLayout, TooDeepTreesAreRefusedAsLayoutErrors) {
  LayoutTree tree;
  NodeId node = *tree.leaf(sized(1, 1));
  // Each pass wraps the previous node in a new parent, so `node` ends as the outermost of 10,001
  // nodes in a single chain.
  for (int i = 0; i < 10'000; ++i) node = *tree.node(Style{}, std::vector{node});
  auto none = [](KnownSize, Size<AvailableSpace>, NodeId) { return Size<float>{0, 0}; };
  const auto result = tree.compute_with_measure_reciclando(node, 100, 100, none);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("deeper than"), std::string::npos);
  // Flattening itself never recurses, whatever the depth.
  ComputedLayout out;
  ASSERT_TRUE(flatten(tree, node, 0, 0, out));
  EXPECT_EQ(out.size(), 10'001u);
}

TEST(NivoraLayout, RestylingRecomputesOnlyWhatChanged) {
  LayoutTree tree;
  const NodeId a = *tree.leaf(sized(10, 10)), b = *tree.leaf(sized(20, 10));
  const NodeId root = *tree.node(sized(100, 100), std::vector{a, b});
  auto none = [](KnownSize, Size<AvailableSpace>, NodeId) { return Size<float>{0, 0}; };
  auto first = tree.compute_with_measure_reciclando(root, 100, 100, none);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get(b)->x, 10);
  Style wider = sized(30, 10);
  // Widening a from 10 to 30 must also move b, which comes after it in the row, so b's x goes from
  // 10 to 30 although its own style is untouched.
  ASSERT_TRUE(tree.set_style(a, wider));
  auto second = tree.compute_with_measure_reciclando(root, 100, 100, none, std::move(*first));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->get(b)->x, 30);
  EXPECT_EQ(second->get(a)->w, 30);
}

// Every entry of a map, for comparing a recycled result with a fresh one.
std::map<std::uint64_t, Rect> entries(const ComputedLayout& layout) {
  std::map<std::uint64_t, Rect> out;
  layout.for_each([&](NodeId id, Rect r) { out[id.value] = r; });
  return out;
}

// A recycled map that already holds this tree's unchanged layout is handed
// back as it is; every other case writes exactly what a full flatten writes,
// whether the map is rewritten whole or only the subtree a resized text moved.
TEST(NivoraLayout, RecycledResultAlwaysEqualsAFullFlatten) {
  LayoutTree tree;
  const NodeId a = *tree.leaf(sized(10, 10)), b = *tree.leaf(sized(20, 10));
  // The two texts differ in how far a resize reaches. `boxed_text` sits in `inner`, fixed at 50 by
  // 50, so nothing outside that box moves. `free_text` sets the height of `growing`, and a taller
  // text pushes `last` down in the column.
  const NodeId boxed_text = *tree.leaf(Style{}), free_text = *tree.leaf(Style{});
  const NodeId inner = *tree.node(sized(50, 50), std::vector{b, boxed_text});
  Style row;
  row.flex_direction = plat::flexgrid::FlexDirection::Column;
  const NodeId growing = *tree.node(row, std::vector{free_text});
  const NodeId last = *tree.leaf(sized(5, 5));
  Style column;
  column.flex_direction = plat::flexgrid::FlexDirection::Column;
  const NodeId list = *tree.node(column, std::vector{growing, last});
  const NodeId root = *tree.node(sized(100, 100), std::vector{a, inner, list});
  std::map<std::uint64_t, Size<float>> texts{{boxed_text.value, {8, 4}}, {free_text.value, {6, 3}}};
  auto measure = [&](KnownSize, Size<AvailableSpace>, NodeId id) {
    const auto it = texts.find(id.value);
    return it == texts.end() ? Size<float>{0, 0} : it->second;
  };
  // Reads the layouts the engine holds now, so it must run after the compute for the same root. It
  // uses EXPECT because an ASSERT returns without a value, which a lambda that returns a map
  // cannot do.
  auto fresh = [&](NodeId from) {
    ComputedLayout out;
    EXPECT_TRUE(flatten(tree, from, 0, 0, out));
    return entries(out);
  };
  auto layout = tree.compute_with_measure_reciclando(root, 100, 100, measure);
  ASSERT_TRUE(layout);
  // The tree cannot see that the data behind the measure callback has changed, so the leaf has to
  // be marked dirty along with the new size.
  auto retext = [&](NodeId text, Size<float> size) {
    texts[text.value] = size;
    ASSERT_TRUE(tree.mark_dirty(text));
  };

  struct Step {
    const char* what;
    std::function<void()> change;
    NodeId root;
  };
  // The order of the steps matters: each starts from the tree, the text sizes and the stamped map
  // that the previous one left.
  const std::vector<Step> steps{
      {"nothing changed", [] {}, root},
      {"a node ahead of a subtree grows, moving the subtree", [&] { ASSERT_TRUE(tree.set_style(a, sized(40, 10))); },
       root},
      {"nothing changed again", [] {}, root},
      {"a text resized inside a box of fixed size",
       [&] {
         retext(boxed_text, {12.5f, 7.25f});
       },
       root},
      {"a text resized to the same size",
       [&] {
         retext(boxed_text, {12.5f, 7.25f});
       },
       root},
      {"a text resized in a box sized by it, moving what follows",
       [&] {
         retext(free_text, {9, 11.5f});
       },
       root},
      {"a text resized within the subtree that was flattened",
       [&] {
         // This step computes from `inner`, so the map comes back stamped with that root. The next
         // step, from `root`, therefore cannot refresh it in part and has to flatten it whole.
         retext(boxed_text, {3, 2});
       },
       inner},
      {"a text resized after the map was flattened from another root",
       [&] {
         retext(boxed_text, {14, 3});
       },
       root},
      {"an entry written by the caller is not kept",
       [&] {
         // Inserting drops the stamp, which forces a full rewrite. If the stamp stayed, the map
         // would be accepted as current and the foreign key would remain in it.
         layout->insert(NodeId{0xdead'beefULL}, Rect{1, 2, 3, 4});
       },
       root},
      {"a text resized after the caller wrote an entry",
       [&] {
         layout->insert(NodeId{0xdead'beefULL}, Rect{1, 2, 3, 4});
         retext(boxed_text, {10, 4});
       },
       root},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    layout = tree.compute_with_measure_reciclando(step.root, 100, 100, measure, std::move(*layout));
    ASSERT_TRUE(layout);
    const auto want = fresh(step.root);
    EXPECT_EQ(entries(*layout), want);
  }
  // a has been 40 wide since the second step, `inner` starts where a ends, and b is the first
  // child of `inner`.
  EXPECT_EQ(layout->get(b)->x, 40) << "the subtree moved with the grown node";

  // A map filled by another tree with the same shape is never taken as this
  // tree's result.
  LayoutTree other;
  const NodeId other_root = *other.node(sized(100, 100), std::vector{*other.leaf(sized(70, 10))});
  auto theirs = other.compute_with_measure_reciclando(other_root, 100, 100, measure);
  ASSERT_TRUE(theirs);
  // The stamp in `theirs` carries the other tree's instance number, so both shortcuts refuse the
  // map even if ids or revisions happen to coincide. Only its storage is reused.
  layout = tree.compute_with_measure_reciclando(root, 100, 100, measure, std::move(*theirs));
  ASSERT_TRUE(layout);
  EXPECT_EQ(entries(*layout), fresh(root));
}

}  // namespace
