// Many questions in one walk, and walks culled by the subtree index, answer
// exactly what one walk per question finds: random trees on a pixel grid (so
// probes land on edges), with overflowing children, clips, rotations, shears,
// flattening and near-flattening scales, nodes without rectangles, empty and
// inverted rectangles and nested over layers; plus the index's boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "nivora_compositor/render/hit.hpp"
#include "support.hpp"

namespace {

using compositor_test::TreeBuilder;
using nivora_compositor::render::montaje::MountedNode;
using plat::geom::Affine;
using R = nivora_layout::Rect;
namespace hit = nivora_compositor::render::hit;
namespace view = nivora_compositor::view;
using Q = hit::HitQuestion;

// Each question with the lone walk that answers it.
using LoneWalk = std::function<std::optional<std::size_t>(const TreeBuilder&, float, float, const hit::HitIndex*)>;
// The lone walk, one predicate at a time and without an index, is the reference. For random trees
// and probe points its answers are held against one walk that takes all questions together,
// against that walk culled by a HitIndex, and against lone walks culled the same way. The later
// tests use small hand-made trees to pin what the index may skip: may_hit can say yes too often,
// but a no must mean that nothing in the subtree can be hit. An index describes the tree it was
// built from, so building it comes after the last change to the tree.
template <class Pred>
LoneWalk lone() {
  return [](const TreeBuilder& t, float x, float y, const hit::HitIndex* index) {
    return hit::hit_test_pred(t.mounted, t.layout, x, y, Pred{}, index);
  };
}
// Built once and reused for each probe. The order of the pairs does not matter, as answers are
// looked up by question.
const std::vector<std::pair<Q, LoneWalk>>& lone_walks() {
  static const std::vector<std::pair<Q, LoneWalk>> walks = {
      {Q::Click, lone<hit::IsClickTarget>()},
      {Q::MiddleClick, lone<hit::IsMiddleClickTarget>()},
      {Q::RightClick, lone<hit::IsRightClickTarget>()},
      {Q::DoubleTap, lone<hit::IsDoubleTapTarget>()},
      {Q::LongPress, lone<hit::IsLongPressTarget>()},
      {Q::Hover, lone<hit::IsHoverTarget>()},
      {Q::PointerMove, lone<hit::IsPointerMoveTarget>()},
      {Q::Drop, lone<hit::IsDropTarget>()},
      {Q::Pinch, lone<hit::IsPinchTarget>()},
      {Q::Rotate, lone<hit::IsRotateTarget>()},
      {Q::Selectable, lone<hit::IsSelectableText>()},
      {Q::Ripple, lone<hit::IsRippleTarget>()},
      {Q::Cursor, lone<hit::RequestsCursor>()},
      {Q::Focusable, lone<hit::IsFocusable>()},
  };
  return walks;
}

// Must list the same questions as lone_walks(): one left out here would stay unanswered in the
// joint walk and fail as soon as its lone walk finds a node.
hit::HitQuestions every_question() {
  return {Q::Click, Q::MiddleClick, Q::RightClick, Q::DoubleTap,  Q::LongPress, Q::Hover,  Q::PointerMove,
          Q::Drop,  Q::Pinch,       Q::Rotate,     Q::Selectable, Q::Ripple,    Q::Cursor, Q::Focusable};
}

// The seed alone determines the tree, so the seed in a failure message is enough to build it again
// with the same standard library. Adding or moving a random draw changes the trees that follow
// from it.
class TreeGenerator {
 public:
  explicit TreeGenerator(std::uint32_t seed) : rng_(seed) {}

  TreeBuilder build() {
    TreeBuilder t;
    t.open(R{0, 0, 64, 48});
    const int children = between(1, 5);
    for (int c = 0; c < children && t.size() < kMaxNodes; ++c) node(t, 1);
    t.close();
    return t;
  }

 private:
  // Counts the root too. Both loops check it before opening a node, so a tree stops at 60 even in
  // the middle of a level.
  static constexpr std::size_t kMaxNodes = 60;

  void node(TreeBuilder& t, int depth) {
    std::optional<R> rect;
    if (chance(0.92)) rect = R{grid(-8, 60), grid(-8, 44), grid(-4, 40), grid(-4, 30)};  // some empty or inverted
    MountedNode& n = t.open(rect);
    attributes(n);
    if (chance(0.25)) {
      const int kind = between(0, 4);
      // A scale of 0 has no inverse, so a point cannot be taken back into the node's space. With
      // 3e-5 it can, but distances grow about 33,000 times on the way, which is where rounding
      // would show.
      Affine m = kind == 0   ? Affine::translate(grid(-10, 10), grid(-10, 10))
                 : kind == 1 ? Affine::rotate(uniform(-3.2, 3.2))
                 : kind == 2 ? Affine::scale(chance(0.5) ? 0.0 : 3e-5, 1.0)       // flat, or nearly
                 : kind == 3 ? Affine::from_coeffs({1, 0, grid(-4, 4), 1, 0, 0})  // a shear
                             : Affine::scale(grid(1, 4) / 2.0, grid(1, 4) / 2.0);
      n.rare.make().transform = m;
    }
    // Drawn apart from the transform above, so a node can have both.
    if (chance(0.05)) n.rare.make().translate_fraction = std::pair{0.5, -0.25};
    n.clip = chance(0.25);
    // Allowed at any depth, so an over layer can sit inside another one or below a transformed or
    // clipping node.
    n.over_layer = chance(0.1);
    // The root is at depth 0, so nodes at depth 5 are leaves.
    if (depth < 5) {
      const int children = between(0, 4);
      for (int c = 0; c < children && t.size() < kMaxNodes; ++c) node(t, depth + 1);
    }
    t.close();
  }

  // The handlers answer nothing because this test does not call them; the predicates are asked
  // about nodes, not events. The attributes are drawn independently, so one node can answer
  // several questions or none.
  void attributes(MountedNode& n) {
    const auto pos = view::PositionFn([](float, float, float, float) -> view::OptMsg { return std::nullopt; });
    const auto gesture =
        view::GestureFn([](std::uint8_t, float, float, float) -> view::OptMsg { return std::nullopt; });
    if (chance(0.3)) n.on_click = view::AnyMsg(1);
    if (chance(0.3)) n.hover_background = view::Color{1, 1, 1, 1};
    if (chance(0.1)) n.rare.make().on_middle_click = view::AnyMsg(2);
    if (chance(0.1)) n.rare.make().on_right_click_at = pos;
    if (chance(0.1)) n.rare.make().on_double_tap = view::AnyMsg(3);
    if (chance(0.1)) n.rare.make().on_long_press_at = pos;
    if (chance(0.1)) n.rare.make().on_pointer_move_at = pos;
    if (chance(0.1)) n.rare.make().on_drop = view::DropFn([](std::uint64_t) -> view::OptMsg { return {}; });
    if (chance(0.1)) n.rare.make().on_scale = gesture;
    if (chance(0.1)) n.rare.make().on_rotate = gesture;
    if (chance(0.1)) n.rare.make().selectable = 4;
    if (chance(0.1)) n.rare.make().ripple = view::RippleSpec{};
    if (chance(0.15)) n.rare.make().cursor = view::CursorKind::Pointer;
    if (chance(0.15)) n.rare.make().focus_id = 5;
    // Belongs to none of the questions; it gives the scroll chain comparison something to find.
    if (chance(0.15)) n.rare.make().on_scroll = view::ScrollFn([](float, float) -> view::OptMsg { return {}; });
  }

  // Whole and half pixels, so that probes on the grid meet edges exactly.
  float grid(int lo, int hi) { return static_cast<float>(between(2 * lo, 2 * hi)) / 2.0f; }
  // Unlike grid(), gives values off the pixel grid; the rotation angles come from here.
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  std::mt19937 rng_;
};

TEST(HitQuestions, OneWalkAndCulledWalksAnswerAsOneWalkPerQuestion) {
  const hit::HitQuestions all = every_question();
  ASSERT_EQ(lone_walks().size(), hit::kHitQuestionCount);
  std::size_t answered = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    const TreeBuilder t = TreeGenerator(seed).build();
    const hit::HitIndex index = hit::HitIndex::build(t.mounted, t.layout);
    // A generator of its own, so the probes do not shift when the tree takes more or fewer random
    // draws.
    std::mt19937 points(seed);
    for (int s = 0; s < 120; ++s) {
      // On the quarter-pixel grid: on edges, between them and outside.
      const float x = static_cast<float>(static_cast<int>(points() % 320) - 32) / 4.0f;
      // From -6 to 53.75 against a root 48 high, so some probes fall outside it. The cast to int
      // comes before the subtraction, which would wrap around in unsigned arithmetic.
      const float y = static_cast<float>(static_cast<int>(points() % 240) - 24) / 4.0f;
      const hit::HitAnswers together = hit::hit_test_questions(t.mounted, t.layout, x, y, all);
      const hit::HitAnswers culled = hit::hit_test_questions(t.mounted, t.layout, x, y, all, &index);
      for (const auto& [q, walk] : lone_walks()) {
        // The null index makes this the walk without culling.
        const auto want = walk(t, x, y, nullptr);
        // Counts answers that name a node, for the check at the end.
        answered += want.has_value();
        ASSERT_EQ(together[q], want) << "seed " << seed << " question " << static_cast<int>(q) << " at " << x << ","
                                     << y;
        ASSERT_EQ(culled[q], want) << "seed " << seed << " question " << static_cast<int>(q) << " at " << x << "," << y;
        ASSERT_EQ(walk(t, x, y, &index), want) << "seed " << seed << " question " << static_cast<int>(q);
      }
      // Scroll chains list several nodes instead of one, so the index must not drop any link of
      // them either.
      ASSERT_EQ(hit::hit_test_scroll_chain(t.mounted, t.layout, x, y, &index),
                hit::hit_test_scroll_chain(t.mounted, t.layout, x, y))
          << "seed " << seed;
    }
  }
  // Out of 300 * 120 * 14 = 504,000 questions. Without this, trees that are missed everywhere
  // would agree trivially.
  EXPECT_GT(answered, 20'000u);  // the trees were hit, not missed
}

TEST(HitQuestions, OnlyTheQuestionsAskedAreAnswered) {
  TreeBuilder t;
  MountedNode& n = t.open(R{0, 0, 10, 10});
  n.on_click = view::AnyMsg(1);
  n.hover_background = view::Color{1, 1, 1, 1};
  n.rare.make().focus_id = 9;
  t.close();
  const hit::HitAnswers a = hit::hit_test_questions(t.mounted, t.layout, 5, 5, {Q::Hover, Q::Focusable});
  EXPECT_EQ(a[Q::Hover], 0u);
  EXPECT_EQ(a[Q::Focusable], 0u);
  // The node does have a click handler; the question was just not asked.
  EXPECT_EQ(a[Q::Click], std::nullopt);
  // An empty set of questions is allowed and leaves the answers empty.
  EXPECT_EQ(hit::hit_test_questions(t.mounted, t.layout, 5, 5, {})[Q::Hover], std::nullopt);
}

// What the boxes let the walk pass over, at a point outside each case's
// first child (node 1) but inside the root.
TEST(HitIndex, BoxesHoldEverythingThatCanBeHit) {
  struct Case {
    const char* name;
    std::function<void(TreeBuilder&)> build;
    float x, y;
    // The expected answer for the root's first child together with its whole subtree.
    bool node1_may_hit;
  };
  const std::vector<Case> cases = {
      {"a child outside its leaf parent's rectangle: passed over",
       [](TreeBuilder& t) {
         t.leaf(R{0, 0, 10, 10});
       },
       50, 50, false},
      {"a child sticking out of its parent is kept",
       [](TreeBuilder& t) {
         t.open(R{0, 0, 10, 10});
         // The leaf covers 45 to 55, so the parent's box has to grow past its own 10 by 10 to hold
         // (50, 50).
         t.leaf(R{45, 45, 10, 10});
         t.close();
       },
       50, 50, true},
      {"unless the parent clips",
       [](TreeBuilder& t) {
         // The same leaf, but the clip cuts it off at 10, so the box need not grow.
         t.open(R{0, 0, 10, 10}).clip = true;
         t.leaf(R{45, 45, 10, 10});
         t.close();
       },
       50, 50, false},
      {"a right edge is in the box (the walk decides)",
       [](TreeBuilder& t) {
         // The point lies exactly on x + w = 50, and the box includes that edge.
         t.leaf(R{0, 0, 50, 50});
       },
       50, 50, true},
      {"a parent without a rectangle holds its children",
       [](TreeBuilder& t) {
         t.open(std::nullopt);
         t.leaf(R{45, 45, 10, 10});
         t.close();
       },
       50, 50, true},
      {"a subtree with no rectangle at all can be passed over",
       [](TreeBuilder& t) {
         t.open(std::nullopt);
         t.leaf(std::nullopt);
         t.close();
       },
       50, 50, false},
      {"an inverted rectangle holds nothing",
       [](TreeBuilder& t) {
         // Read as the span from 40 to 60 it would hold the point; a negative size is not turned
         // round like that.
         t.leaf(R{60, 60, -20, -20});
       },
       50, 50, false},
      {"a transformed child leaves its parent's box unbounded",
       [](TreeBuilder& t) {
         t.open(R{0, 0, 10, 10});
         // Moved by 1 the leaf only reaches 11, far from (50, 50). The parent is kept all the
         // same, as its box is not narrowed to where the transform puts the child.
         t.leaf(R{0, 0, 10, 10}).rare.make().transform = Affine::translate(1, 0);
         t.close();
       },
       50, 50, true},
  };
  for (const Case& c : cases) {
    TreeBuilder t;
    // The root is node 0 and covers the probe in each case, so the first node a case builds is
    // node 1.
    t.open(R{0, 0, 100, 100});
    c.build(t);
    t.close();
    const hit::HitIndex index = hit::HitIndex::build(t.mounted, t.layout);
    // One entry per node, including nodes without a rectangle.
    ASSERT_EQ(index.size(), t.size());
    EXPECT_EQ(index.may_hit(1, c.x, c.y), c.node1_may_hit) << c.name;
    EXPECT_TRUE(index.may_hit(0, c.x, c.y)) << c.name;
    EXPECT_TRUE(index.may_hit(1, std::nan(""), std::nan(""))) << c.name << ": a point that is not a number is kept";
  }
}

TEST(HitIndex, SubtreeEndsThatDoNotNestCullNothing) {
  TreeBuilder t;
  t.open(R{0, 0, 100, 100});
  t.open(R{0, 0, 10, 10});
  t.leaf(R{50, 50, 10, 10}).on_click = view::AnyMsg(1);
  t.close();
  t.leaf(R{70, 70, 10, 10});
  t.close();
  t.mounted.nodes[2].subtree_end = 4;  // sticks out of its parent's range
  // Built after the range is broken, so that the index sees the bad nesting.
  const hit::HitIndex index = hit::HitIndex::build(t.mounted, t.layout);
  // Properly nested, node 1 would reach no further than 60 and (90, 90) could be passed over; here
  // it is kept.
  EXPECT_TRUE(index.may_hit(1, 90, 90));
  // Likewise for node 3, which starts at 70 and is itself well formed: one bad range switches off
  // culling for it too.
  EXPECT_TRUE(index.may_hit(3, 0, 0));
  // The walk still finds the leaf at (50, 50) through the index, as culling nothing costs time but
  // not answers.
  EXPECT_EQ(hit::hit_test_pred(t.mounted, t.layout, 55, 55, hit::IsClickTarget{}, &index), 2u);
}

}  // namespace
