// Point hit tests over hand-built trees: stacking, over layers, edges, clips,
// transforms, missing rectangles, bad points and the twelve predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "nivora_compositor/render/hit.hpp"
#include "support.hpp"

namespace {

using compositor_test::TreeBuilder;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::AnyMsg;
using nivora_compositor::view::CursorKind;
using plat::geom::Affine;
using R = nivora_layout::Rect;
namespace hit = nivora_compositor::render::hit;

// Serves both as a point coordinate and as a rectangle coordinate. The two must act differently: a
// bad point hits nothing, while a bad rectangle takes out only its own node and leaves the
// descendants testable.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Returns the node it was given, so it can wrap open() or leaf() and the caller can chain further
// settings. The cases finish setting up a node before they add the next one, so none depends on
// the reference surviving growth of the tree.
MountedNode& clickable(MountedNode& n) {
  n.on_click = AnyMsg(0);
  return n;
}

// The click target, asked alone; asking it with every other question in one
// walk, and culling with the tree's index, must find the same.
std::optional<std::size_t> click_at(const TreeBuilder& t, float x, float y) {
  const auto alone = hit::hit_test_pred(t.mounted, t.layout, x, y, hit::IsClickTarget{});
  // Built anew for each probe, after the case has set its clips, transforms and layers, so the
  // index describes the finished tree.
  const hit::HitIndex index = hit::HitIndex::build(t.mounted, t.layout);
  // No stack case sets a hover or focus attribute, so those two questions have no target. The
  // Click answer must stay the same with them in the walk.
  const hit::HitQuestions every{hit::HitQuestion::Click, hit::HitQuestion::Hover, hit::HitQuestion::Focusable};
  // The variants are compared with the plain walk, not with the wanted node: a disagreement
  // between them shows up here, a wrong answer they share shows up in the calling test.
  EXPECT_EQ(hit::hit_test_pred(t.mounted, t.layout, x, y, hit::IsClickTarget{}, &index), alone);
  EXPECT_EQ(hit::hit_test_questions(t.mounted, t.layout, x, y, every)[hit::HitQuestion::Click], alone);
  EXPECT_EQ(hit::hit_test_questions(t.mounted, t.layout, x, y, every, &index)[hit::HitQuestion::Click], alone);
  return alone;
}

// The wanted node is its index counted from 0 in the order of the open() and leaf() calls, parents
// before children; nullopt means that no click target lies under the point.
struct Probe {
  float x, y;
  std::optional<std::size_t> want;
};

// The build function fills an empty TreeBuilder, and the probes then run against that one tree.
struct StackCase {
  const char* name;
  std::function<void(TreeBuilder&)> build;
  std::vector<Probe> probes;
};

std::vector<StackCase> stack_cases() {
  return {
      {"the later of two overlapping siblings wins",
       [](TreeBuilder& t) {
         // The root is node 0 and not clickable, so (95, 5), which only the root covers, finds
         // nothing. The leaves span 10..60 and 30..80: (40, 40) is in both and goes to the later
         // one, node 2.
         t.open(R{0, 0, 100, 100});
         clickable(t.leaf(R{10, 10, 50, 50}));
         clickable(t.leaf(R{30, 30, 50, 50}));
         t.close();
       },
       {{40, 40, 2}, {15, 15, 1}, {75, 75, 2}, {95, 5, std::nullopt}}},
      {"a qualifying child wins over its qualifying parent",
       [](TreeBuilder& t) {
         clickable(t.open(R{0, 0, 100, 100}));
         clickable(t.leaf(R{10, 10, 20, 20}));
         t.close();
       },
       {{15, 15, 1}, {50, 50, 0}}},
      {"an over-layer node beats a later ordinary node",
       [](TreeBuilder& t) {
         t.open(R{0, 0, 100, 100});
         // The point (15, 15) lies in nodes 1, 2 and 3. By order alone node 3 would win; the layer
         // puts node 1 first. At (80, 80) the layer is not under the point, and node 3 gets the
         // hit.
         MountedNode& over = clickable(t.open(R{0, 0, 60, 60}));
         over.over_layer = true;
         t.leaf(R{10, 10, 10, 10});  // inside the layer, not clickable: the layer root still wins
         t.close();
         clickable(t.leaf(R{0, 0, 100, 100}));
         t.close();
       },
       {{15, 15, 1}, {50, 50, 1}, {80, 80, 3}}},
      {"left and top edges belong to the node, right and bottom do not",
       [](TreeBuilder& t) { clickable(t.leaf(R{10, 20, 30, 40})); },
       {{10, 20, 0}, {39.99f, 59.99f, 0}, {40, 30, std::nullopt}, {20, 60, std::nullopt}, {9.99f, 30, std::nullopt}}},
      {"a child sticking out of a parent without clip is hit outside it",
       [](TreeBuilder& t) {
         // The child spans 40..80 and the parent ends at 50. Dropping a subtree because the point
         // misses the parent's own rectangle would lose the hit at (70, 70), so that shortcut
         // needs a clip.
         t.open(R{0, 0, 50, 50});
         clickable(t.leaf(R{40, 40, 40, 40}));
         t.close();
       },
       {{70, 70, 1}, {45, 45, 1}}},
      {"a clipping parent hides the part of its child outside it",
       [](TreeBuilder& t) {
         // Same geometry as the case before, with the clip as the only difference for the child:
         // (70, 70) is lost and (45, 45), inside both rectangles, stays.
         t.open(R{0, 0, 50, 50}).clip = true;
         clickable(t.leaf(R{40, 40, 40, 40}));
         t.close();
         clickable(t.leaf(R{200, 200, 10, 10}));  // the walk resumes after the skipped subtree
       },
       {{70, 70, std::nullopt}, {45, 45, 1}, {205, 205, 2}}},
      {"a node scaled to zero in one direction is never hit, nor its subtree",
       [](TreeBuilder& t) {
         // Scaling y by 0 flattens the node onto the line y = 50, yet (50, 50) on that line must
         // miss too. The child has no transform of its own and goes with its parent; node 2 shows
         // that the walk carries on after them.
         MountedNode& flat = clickable(t.open(R{0, 0, 100, 100}));
         flat.rare.make().transform = Affine::scale(1, 0);
         clickable(t.leaf(R{0, 0, 100, 100}));
         t.close();
         clickable(t.leaf(R{150, 0, 10, 10}));
       },
       {{50, 50, std::nullopt}, {10, 50, std::nullopt}, {155, 5, 2}}},
      {"a determinant just below 1e-9 cuts the subtree, just above does not",
       [](TreeBuilder& t) {
         t.open(R{0, 0, 200, 100});
         clickable(t.leaf(R{0, 0, 100, 100})).rare.make().transform = Affine::scale(1e-4, 0.99e-5);  // det 0.99e-9
         // The box shrinks to 0.01 by about 0.001 px around (150, 50), so a probe at the centre
         // hits and one 10 px lower misses.
         clickable(t.leaf(R{100, 0, 100, 100})).rare.make().transform = Affine::scale(1e-4, 1.01e-5);  // det 1.01e-9
         t.close();
       },
       // Scaled about their centres, the centres stay where they were.
       {{50, 50, std::nullopt}, {150, 50, 2}, {150, 60, std::nullopt}}},
      {"a rotated node is hit where it is drawn",
       [](TreeBuilder& t) {
         // 80 × 20 turned a quarter about its centre (50, 50): it now spans
         // x 40..60, y 10..90.
         clickable(t.leaf(R{10, 40, 80, 20})).rare.make().transform = Affine::rotate(std::numbers::pi / 2);
       },
       {{50, 15, 0}, {50, 85, 0}, {15, 50, std::nullopt}, {85, 50, std::nullopt}}},
      {"transforms accumulate from parent to child and end with the subtree",
       [](TreeBuilder& t) {
         t.open(R{0, 0, 400, 400});
         // The leaf's −5..15 moves by 200 to 195..215. Without its scale it would span 200..210
         // and miss (196, 12); without the parent's shift it would catch (12, 12). If the shift
         // leaked to the sibling, (5, 5) would miss.
         MountedNode& moved = t.open(R{0, 0, 100, 100});
         moved.rare.make().transform = Affine::translate(200, 0);
         clickable(t.leaf(R{0, 0, 10, 10})).rare.make().transform = Affine::scale(2);  // about (5, 5): −5..15
         t.close();
         clickable(t.leaf(R{0, 0, 10, 10}));  // a sibling of the moved node: untransformed
         t.close();
       },
       {{196, 12, 2}, {214, 14, 2}, {5, 5, 3}, {12, 12, std::nullopt}}},
      {"a fractional translation moves by the node's own size",
       [](TreeBuilder& t) {
         // Half of the width 40 and the whole height 20 give a shift of (20, 20), so the box is
         // hit at 20..60 by 20..40 and no longer at its layout position.
         clickable(t.leaf(R{0, 0, 40, 20})).rare.make().translate_fraction = std::pair{0.5, 1.0};
       },
       {{25, 25, 0}, {5, 5, std::nullopt}}},
      {"a node without a rectangle is skipped alone; its descendants are still tested",
       [](TreeBuilder& t) {
         // With a rectangle, the zero scale would cut the whole subtree, as in the flat case
         // above. Without one, neither the clip nor the transform may reach the child, and the
         // node itself is no target at (5, 5).
         MountedNode& ghost = clickable(t.open(std::nullopt));
         ghost.clip = true;
         ghost.rare.make().transform = Affine::scale(0);
         clickable(t.leaf(R{10, 10, 10, 10}));
         t.close();
       },
       {{15, 15, 1}, {5, 5, std::nullopt}}},
      {"a node whose rectangle is not finite is skipped alone, as the painter skips it",
       [](TreeBuilder& t) {
         // The clip must not apply either: a comparison with a NaN edge is false, so clipping
         // against this rectangle could hide the child at (15, 15).
         MountedNode& bad = clickable(t.open(R{kNaN, 0, 100, 100}));
         bad.clip = true;
         clickable(t.leaf(R{10, 10, 10, 10}));
         t.close();
       },
       {{15, 15, 1}, {50, 50, std::nullopt}}},
      {"an over-layer root nested in another does not end the outer layer early",
       [](TreeBuilder& t) {
         t.open(R{0, 0, 100, 100});
         // Node 1 is the outer layer, node 2 the nested one. Nodes 3 and 4 both cover (55, 55),
         // and node 3 wins only if leaving node 2 returns to the outer layer. At (80, 80) the
         // layer holds no click target, so the ordinary node 4 is found.
         t.open(R{0, 0, 100, 100}).over_layer = true;
         clickable(t.leaf(R{0, 0, 10, 10})).over_layer = true;  // nested, ends at 3
         clickable(t.leaf(R{50, 50, 10, 10}));                  // still in the outer layer
         t.close();
         clickable(t.leaf(R{0, 0, 100, 100}));
         t.close();
       },
       {{5, 5, 2}, {55, 55, 3}, {80, 80, 4}}},
      {"huge coordinates are compared without overflow",
       // The far edges sum past the f32 range to infinity: the node reaches
       // every finite point beyond its corner.
       [](TreeBuilder& t) { clickable(t.leaf(R{1e38f, 1e38f, 3e38f, 3e38f})); },
       {{1e38f, 1e38f, 0}, {3.4e38f, 3.4e38f, 0}, {0, 0, std::nullopt}, {kInf, 2e38f, std::nullopt}, {-1e30f, 2e38f, std::nullopt}}},
      {"a point that is not a number hits nothing",
       [](TreeBuilder& t) {
         // The far edges would be −∞ + ∞, which is NaN. The probe at (50, 50) proves that there is
         // a target, so the other misses come from the point alone. A test that only rejects
         // points beyond an edge would let NaN through.
         clickable(t.open(R{-kInf, -kInf, kInf, kInf}));  // not finite: skipped
         clickable(t.leaf(R{0, 0, 100, 100}));
         t.close();
       },
       {{kNaN, 50, std::nullopt}, {50, kNaN, std::nullopt}, {kNaN, kNaN, std::nullopt}, {50, 50, 1}}},
  };
}

TEST(HitTestPred, StackingEdgesClipsAndTransforms) {
  for (const StackCase& c : stack_cases()) {
    // A new builder for each case makes the node indices start at 0 again.
    TreeBuilder t;
    c.build(t);
    for (const Probe& p : c.probes)
      EXPECT_EQ(click_at(t, p.x, p.y), p.want) << c.name << " at (" << p.x << ", " << p.y << ")";
  }
}

TEST(HitTestPred, EmptyTreeHitsNothing) {
  TreeBuilder t;
  // Also builds an index over no nodes at all. The queries below each have their own form of
  // "nothing": NoRequest, nullopt or an empty list.
  EXPECT_EQ(click_at(t, 0, 0), std::nullopt);
  EXPECT_EQ(hit::hit_test_cursor(t.mounted, t.layout, 0, 0), CursorKind::NoRequest);
  EXPECT_EQ(hit::hit_test_focusable(t.mounted, t.layout, 0, 0), std::nullopt);
  EXPECT_TRUE(hit::hit_test_scroll_chain(t.mounted, t.layout, 0, 0).empty());
  EXPECT_TRUE(hit::focus_order(t.mounted, t.layout).empty());
}

TEST(HitTestPred, TransformsNestedBeyondTheInlineStack) {
  // Each level moves its subtree by one pixel; the leaf at the bottom ends up
  // shifted by the depth.
  constexpr std::size_t kDepth = hit::kInlineTransformDepth + 36;
  TreeBuilder t;
  // The levels stay open, so each one nests in the one before and the shifts add up. The levels
  // take indices 0 to kDepth − 1 and the leaf takes kDepth.
  for (std::size_t d = 0; d < kDepth; ++d) t.open(R{0, 0, 1000, 1000}).rare.make().transform = Affine::translate(1, 0);
  clickable(t.leaf(R{0, 0, 1, 1}));
  for (std::size_t d = 0; d < kDepth; ++d) t.close();
  clickable(t.leaf(R{500, 0, 1, 1}));  // after every level has been popped
  // The leaf is 1 px wide and ends up at kDepth..kDepth + 1. A single level lost or applied twice
  // would move it a whole pixel, off the probe.
  EXPECT_EQ(click_at(t, kDepth + 0.5f, 0.5f), kDepth);
  EXPECT_EQ(click_at(t, 0.5f, 0.5f), std::nullopt);
  // This leaf lies outside the nest. One shift left over from the levels would move it off 500.5.
  EXPECT_EQ(click_at(t, 500.5f, 0.5f), kDepth + 1);
}

// The twelve predicates: a node carrying one attribute is the target of its
// own question and of no other.
struct PredicateCase {
  const char* name;
  std::function<void(MountedNode&)> set;
};

// Wraps a predicate type in a callable, so that twelve different types fit in one table. The fixed
// point (5, 5) lies inside both 10 × 10 boxes of the test's tree.
template <class Pred>
std::function<std::optional<std::size_t>(const TreeBuilder&)> query() {
  return [](const TreeBuilder& t) { return hit::hit_test_pred(t.mounted, t.layout, 5, 5, Pred{}); };
}

TEST(HitTestPred, EachQuestionTestsItsOwnAttributes) {
  using namespace nivora_compositor::view;
  // The handlers return no message, since the test looks only at which node is found. The table's
  // lambdas capture them by reference, which holds because both live until the end of the test.
  const auto pos = PositionFn([](float, float, float, float) -> OptMsg { return std::nullopt; });
  const auto screen = ScreenRectFn([](float, float, float, float) -> OptMsg { return std::nullopt; });
  const auto gesture = GestureFn([](std::uint8_t, float, float, float) -> OptMsg { return std::nullopt; });
  // Each question with every attribute that makes a node its target.
  const std::vector<std::pair<std::function<std::optional<std::size_t>(const TreeBuilder&)>, std::vector<PredicateCase>>>
      questions = {
          {query<hit::IsClickTarget>(),
           {{"on_click", [](MountedNode& n) { n.on_click = AnyMsg(1); }},
            {"on_click_at", [&](MountedNode& n) { n.rare.make().on_click_at = pos; }},
            {"on_click_screen", [&](MountedNode& n) { n.rare.make().on_click_screen = screen; }},
            {"on_drag", [](MountedNode& n) { n.rare.make().on_drag = DragFn([](bool, float, float) -> OptMsg { return {}; }); }},
            {"draggable_at",
             [](MountedNode& n) {
               n.rare.make().draggable_at = DragAtFn([](bool, float, float, float, float) -> OptMsg { return {}; });
             }},
            {"on_fling",
             [](MountedNode& n) {
               n.rare.make().on_fling = FlingFn([](bool, float, float, float, float) -> OptMsg { return {}; });
             }}}},
          {query<hit::IsMiddleClickTarget>(), {{"on_middle_click", [](MountedNode& n) { n.rare.make().on_middle_click = AnyMsg(1); }}}},
          {query<hit::IsRightClickTarget>(),
           {{"on_right_click", [](MountedNode& n) { n.rare.make().on_right_click = AnyMsg(1); }},
            {"on_right_click_at", [&](MountedNode& n) { n.rare.make().on_right_click_at = pos; }},
            {"on_right_click_screen", [&](MountedNode& n) { n.rare.make().on_right_click_screen = screen; }}}},
          {query<hit::IsDoubleTapTarget>(),
           {{"on_double_tap", [](MountedNode& n) { n.rare.make().on_double_tap = AnyMsg(1); }},
            {"on_double_tap_at", [&](MountedNode& n) { n.rare.make().on_double_tap_at = pos; }}}},
          {query<hit::IsLongPressTarget>(),
           {{"on_long_press", [](MountedNode& n) { n.rare.make().on_long_press = AnyMsg(1); }},
            {"on_long_press_at", [&](MountedNode& n) { n.rare.make().on_long_press_at = pos; }}}},
          {query<hit::IsHoverTarget>(), {{"hover_background", [](MountedNode& n) { n.hover_background = Color{1, 0, 0, 1}; }}}},
          {query<hit::IsPointerMoveTarget>(), {{"on_pointer_move_at", [&](MountedNode& n) { n.rare.make().on_pointer_move_at = pos; }}}},
          {query<hit::IsDropTarget>(),
           {{"on_drop", [](MountedNode& n) { n.rare.make().on_drop = DropFn([](std::uint64_t) -> OptMsg { return {}; }); }}}},
          {query<hit::IsPinchTarget>(), {{"on_scale", [&](MountedNode& n) { n.rare.make().on_scale = gesture; }}}},
          {query<hit::IsRotateTarget>(), {{"on_rotate", [&](MountedNode& n) { n.rare.make().on_rotate = gesture; }}}},
          {query<hit::IsSelectableText>(), {{"selectable", [](MountedNode& n) { n.rare.make().selectable = 7; }}}},
          {query<hit::IsRippleTarget>(), {{"ripple", [](MountedNode& n) { n.rare.make().ripple = RippleSpec{}; }}}},
      };
  // The cross-check below covers each pair of questions only if the table is complete, so the test
  // stops here otherwise.
  ASSERT_EQ(questions.size(), 12u);
  for (std::size_t q = 0; q < questions.size(); ++q) {
    for (const PredicateCase& c : questions[q].second) {
      TreeBuilder t;
      // Attributes no question tests: a node carrying them is no target.
      MountedNode& root = t.open(R{0, 0, 10, 10});
      // The root covers the same box as the leaf. A predicate that took one of these attributes
      // for its own would answer 0 where nullopt is expected.
      root.background = Color{0, 0, 1, 1};
      root.alpha = 0.0f;
      root.rare.make().cursor = CursorKind::Pointer;
      root.rare.make().focus_id = 3;
      root.on_click = std::nullopt;
      c.set(t.leaf(R{0, 0, 10, 10}));
      t.close();
      // The leaf is node 1. With on_click set, the click question must answer 1 and the other
      // eleven nullopt. The table's 21 attributes thus give 252 checks.
      for (std::size_t other = 0; other < questions.size(); ++other)
        EXPECT_EQ(questions[other].first(t), other == q ? std::optional<std::size_t>(1) : std::nullopt)
            << c.name << " asked by question " << other;
    }
  }
}

TEST(HitTestCursor, TopmostRequestOrNone) {
  TreeBuilder t;
  t.open(R{0, 0, 100, 100}).rare.make().cursor = CursorKind::Text;
  t.leaf(R{0, 0, 50, 50}).rare.make().cursor = CursorKind::Grab;
  // Covers 25..75, so at (40, 40) it lies over the Grab leaf. A node without a request must not
  // mask the one below it.
  t.leaf(R{25, 25, 50, 50});  // on top, but requests nothing
  t.close();
  t.leaf(R{200, 0, 50, 50});
  EXPECT_EQ(hit::hit_test_cursor(t.mounted, t.layout, 10, 10), CursorKind::Grab);
  EXPECT_EQ(hit::hit_test_cursor(t.mounted, t.layout, 40, 40), CursorKind::Grab);
  EXPECT_EQ(hit::hit_test_cursor(t.mounted, t.layout, 90, 90), CursorKind::Text);
  // A node is there, but neither it nor an ancestor asks for a cursor, which gives the same answer
  // as no node.
  EXPECT_EQ(hit::hit_test_cursor(t.mounted, t.layout, 210, 10), CursorKind::NoRequest);
  EXPECT_EQ(hit::hit_test_cursor(t.mounted, t.layout, kNaN, 10), CursorKind::NoRequest);
}

TEST(HitTestFocusable, TopmostFocusIdWithOverLayerPreference) {
  TreeBuilder t;
  t.open(R{0, 0, 100, 100});
  // The menu comes before its sibling and would lose (10, 10) by order; the layer flag reverses
  // that. The answers are focus ids, 40 and 41, not node indices.
  MountedNode& menu = t.leaf(R{0, 0, 50, 50});
  menu.over_layer = true;
  menu.rare.make().focus_id = 40;
  t.leaf(R{0, 0, 100, 100}).rare.make().focus_id = 41;
  t.close();
  EXPECT_EQ(hit::hit_test_focusable(t.mounted, t.layout, 10, 10), 40u);
  EXPECT_EQ(hit::hit_test_focusable(t.mounted, t.layout, 70, 70), 41u);
  EXPECT_EQ(hit::hit_test_focusable(t.mounted, t.layout, 170, 70), std::nullopt);
}

}  // namespace
