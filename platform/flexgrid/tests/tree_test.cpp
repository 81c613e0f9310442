// The node store: id liveness, parent links, dirty propagation and caching.
#include <gtest/gtest.h>

#include <map>

#include "fixture.hpp"

namespace {
using namespace flexgrid_test;

const Size<AvailableSpace> definite(float w, float h) { return {AvailableSpace::definite(w), AvailableSpace::definite(h)}; }

TEST(FlexgridTree, IdsAreCheckedForLiveness) {
  Tree tree;
  const NodeId a = tree.new_leaf(S());
  EXPECT_TRUE(tree.is_live(a));
  EXPECT_FALSE(tree.is_live(NodeId{}));
  EXPECT_FALSE(tree.is_live(NodeId{a.value + 7}));
  tree.clear();
  EXPECT_FALSE(tree.is_live(a));
  const NodeId b = tree.new_leaf(S());  // reuses the slot under a new generation
  EXPECT_NE(a, b);
  EXPECT_FALSE(tree.is_live(a));
  EXPECT_EQ(tree.style(a).error().kind, Error::Kind::InvalidNode);
  EXPECT_EQ(tree.layout(a).error().kind, Error::Kind::InvalidNode);
  EXPECT_EQ(tree.compute_layout(a, definite(10, 10)).error().kind, Error::Kind::InvalidNode);
  EXPECT_EQ(tree.set_style(a, S()).error().kind, Error::Kind::InvalidNode);
  EXPECT_EQ(tree.node_count(), 1u);
}

TEST(FlexgridTree, ChildListsAndParents) {
  Tree tree;
  const NodeId a = tree.new_leaf(S()), b = tree.new_leaf(S());
  const NodeId root = *tree.new_with_children(S(), std::vector{a, b});
  EXPECT_EQ(*tree.child_count(root), 2u);
  EXPECT_EQ(*tree.child_at(root, 1), b);
  EXPECT_EQ(tree.child_at(root, 2).error().kind, Error::Kind::ChildIndexOutOfBounds);
  EXPECT_EQ(**tree.parent(a), root);
  EXPECT_FALSE(tree.parent(root)->has_value());
  // A node has one parent: adopting it again, or twice in one list, is refused.
  EXPECT_EQ(tree.new_with_children(S(), std::vector{a}).error().kind, Error::Kind::AlreadyHasParent);
  const NodeId c = tree.new_leaf(S());
  EXPECT_EQ(tree.new_with_children(S(), std::vector{c, c}).error().kind, Error::Kind::AlreadyHasParent);
  EXPECT_EQ(tree.new_with_children(S(), std::vector{NodeId{12345}}).error().kind, Error::Kind::InvalidNode);
  EXPECT_NE(Error({Error::Kind::InvalidNode, 5, 0}).message().find("invalid node"), std::string::npos);
}

TEST(FlexgridTree, RefusedChildListsLeaveTheirNodesFree) {
  Tree tree;
  const NodeId a = tree.new_leaf(S()), b = tree.new_leaf(S()), c = tree.new_leaf(S());
  const std::size_t nodes = tree.node_count();
  struct Caso {
    const char* nombre;
    std::vector<NodeId> children;
    Error error;
  };
  const std::vector<Caso> casos = {
      {"repeated later in the list", {a, b, c, b}, {Error::Kind::AlreadyHasParent, b.value, 0}},
      {"repeated at once", {c, c}, {Error::Kind::AlreadyHasParent, c.value, 0}},
      {"dead id after good ones", {a, b, NodeId{12345}}, {Error::Kind::InvalidNode, 12345, 0}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto refused = tree.new_with_children(S(), caso.children);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, caso.error.kind);
    EXPECT_EQ(refused.error().node, caso.error.node);
    EXPECT_EQ(tree.node_count(), nodes);
    for (const NodeId n : {a, b, c}) EXPECT_FALSE(tree.parent(n)->has_value());
  }
  // Nothing was left claimed: the same nodes can still be adopted.
  const NodeId root = *tree.new_with_children(S(), std::vector{c, a, b});
  EXPECT_EQ(**tree.parent(a), root);
  EXPECT_EQ(*tree.child_at(root, 0), c);
}

TEST(FlexgridTree, ManySiblingsAreCheckedInOnePass) {
  // Checking each child against every earlier one took seconds here.
  constexpr std::size_t count = 100'000;
  Tree tree(count + 2);
  std::vector<NodeId> children;
  children.reserve(count + 1);
  for (std::size_t i = 0; i < count; ++i) children.push_back(tree.new_leaf(S()));
  children.push_back(children[count / 2]);
  const auto refused = tree.new_with_children(S(), children);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Error::Kind::AlreadyHasParent);
  children.pop_back();
  const NodeId root = *tree.new_with_children(S(), children);
  EXPECT_EQ(*tree.child_count(root), count);
  EXPECT_EQ(**tree.parent(children.back()), root);
}

TEST(FlexgridTree, DirtyFlagsReachAncestorsOnly) {
  Tree tree;
  const NodeId leaf1 = tree.new_leaf(S().w(px(10))), leaf2 = tree.new_leaf(S().w(px(20)));
  const NodeId mid = *tree.new_with_children(S(), std::vector{leaf1});
  const NodeId root = *tree.new_with_children(S().size(px(100), px(100)), std::vector{mid, leaf2});
  ASSERT_TRUE(tree.compute_layout(root, definite(100, 100)));
  for (NodeId n : {leaf1, leaf2, mid, root}) EXPECT_FALSE(*tree.dirty(n));
  ASSERT_TRUE(tree.set_style(leaf1, S().w(px(30))));
  EXPECT_TRUE(*tree.dirty(leaf1));
  EXPECT_TRUE(*tree.dirty(mid));
  EXPECT_TRUE(*tree.dirty(root));
  EXPECT_FALSE(*tree.dirty(leaf2));
  ASSERT_TRUE(tree.compute_layout(root, definite(100, 100)));
  EXPECT_EQ(tree.layout(leaf2)->location.x, 30.0f);
}

// Counts measure calls per node, so cache hits show.
struct CountingMeasure {
  std::map<std::uint64_t, int> calls;
  Size<float> operator()(Size<std::optional<float>> known, Size<AvailableSpace> available, NodeId id) {
    ++calls[id.value];
    return measure_chunks({5, 20, 10}, known, available);
  }
  int total() const {
    int t = 0;
    for (auto& [k, v] : calls) t += v;
    return t;
  }
};

TEST(FlexgridTree, UnchangedTreeIsServedFromCaches) {
  Tree tree;
  std::vector<NodeId> leaves;
  std::vector<NodeId> rows;
  for (int r = 0; r < 4; ++r) {
    std::vector<NodeId> row;
    for (int c = 0; c < 3; ++c) {
      row.push_back(tree.new_leaf(S().grow(1)));
      leaves.push_back(row.back());
    }
    rows.push_back(*tree.new_with_children(S().gap(4, 0), row));
  }
  const NodeId root = *tree.new_with_children(S().column().size(px(300), px(400)), rows);
  CountingMeasure m;
  ASSERT_TRUE(tree.compute_layout(root, definite(300, 400), m));
  EXPECT_GT(m.total(), 0);
  const Layout before = *tree.layout(leaves[4]);

  m.calls.clear();
  ASSERT_TRUE(tree.compute_layout(root, definite(300, 400), m));
  EXPECT_EQ(m.total(), 0) << "nothing dirty: no leaf is measured again";
  EXPECT_EQ(*tree.layout(leaves[4]), before);

  m.calls.clear();
  ASSERT_TRUE(tree.mark_dirty(leaves[4]));
  ASSERT_TRUE(tree.compute_layout(root, definite(300, 400), m));
  EXPECT_GT(m.calls[leaves[4].value], 0);
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    if (i / 3 != 1) {
      EXPECT_EQ(m.calls.count(leaves[i].value), 0u) << "leaf " << i << " lies outside the dirty path";
    }
  }
}

TEST(FlexgridTree, ALeafOfUnchangedMeasureLeavesItsAncestorsAsTheyAre) {
  Tree tree;
  std::vector<NodeId> leaves;
  for (int c = 0; c < 3; ++c) leaves.push_back(tree.new_leaf(S().grow(1)));
  const NodeId row = *tree.new_with_children(S().gap(4, 0), leaves);
  const NodeId root = *tree.new_with_children(S().column().size(px(300), px(400)), std::vector{row});
  CountingMeasure m;
  ASSERT_TRUE(tree.compute_layout(root, definite(300, 400), m));
  const std::uint64_t revision = tree.layout_revision();

  m.calls.clear();
  ASSERT_TRUE(tree.mark_dirty(leaves[1]));
  for (NodeId n : {leaves[1], row, root}) EXPECT_TRUE(*tree.dirty(n));
  ASSERT_TRUE(tree.compute_layout(root, definite(300, 400), m));
  EXPECT_GT(m.calls[leaves[1].value], 0);
  EXPECT_EQ(m.calls.count(leaves[0].value) + m.calls.count(leaves[2].value), 0u) << "the row kept its layout";
  EXPECT_EQ(tree.layout_revision(), revision) << "nothing moved";
  for (NodeId n : {leaves[1], row, root}) EXPECT_FALSE(*tree.dirty(n));

  // A style change after the mark drops the chain as usual.
  m.calls.clear();
  ASSERT_TRUE(tree.mark_dirty(leaves[1]));
  ASSERT_TRUE(tree.set_style(leaves[1], S().grow(2)));
  ASSERT_TRUE(tree.compute_layout(root, definite(300, 400), m));
  EXPECT_GT(m.calls[leaves[1].value], 0);
  EXPECT_NE(tree.layout_revision(), revision);
  for (NodeId n : {leaves[1], row, root}) EXPECT_FALSE(*tree.dirty(n));
}

// A maximum height of -0 clamps a text's height to -0 while it has lines,
// and leaves an empty text's +0 as it is (the width fixed, only the zero
// changes): equal sizes, but a relayout that took the new zero for the old
// one kept the -0 its parent had placed.
TEST(FlexgridTree, AZeroOfTheOtherSignIsAChangeOfSize) {
  Fx fx = node(S().size(px(100), px(100)), {text(S().absolute().w(px(20)).max_h(px(-0.0f)), 1, 26, 9)});
  Built b;
  build_into(b, fx);
  auto measure = chunk_measure(b);
  ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(100, 100), measure));
  EXPECT_TRUE(std::signbit(b.tree.unrounded_layout(b.ids[1])->size.height));

  fx.children[0].chunks->count = 0;
  b.chunks[1]->count = 0;
  ASSERT_TRUE(b.tree.mark_dirty(b.ids[1]));
  ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(100, 100), measure));
  const std::optional<std::size_t> differs = first_difference(layouts_of(b), fresh_layouts(fx, 100, 100, true));
  EXPECT_FALSE(differs) << "node " << *differs;
}

// A column first sized by its content while its width was unknown (its row
// shrinking to fit the frame), then laid out at that same width, now known:
// only then does the percentage width of the text inside it resolve, to
// 2.67 px, and the text's 81 lines make the column's flex base. A text in
// another branch that grows must leave every box as a fresh layout of the
// grown tree puts it, to the bit.
TEST(FlexgridTree, ASizeFoundForAnUnknownWidthIsNotTakenForThatWidthKnown) {
  Fx fx = node(
      S(),
      {node(S().column(), {node(S(), {wrapping_text(S(), 274.04f, 13.71f)})}),
       node(S().column().w(percent(0.7104f)), {node(S(), {wrapping_text(S(), 178.165f, 13.71f)})}),
       node(S().column().pad(8.47f, 8.47f, 4.235f, 4.235f),
            {node(S().column().grow(0.302f), {node(S(), {wrapping_text(S().w(percent(0.9072f)), 215.04f, 11.778f)}),
                                              wrapping_text(S().column(), 294.395f, 19.492f)})})});
  constexpr std::size_t growing_text = 6, column = 8;  // pre-order
  constexpr float frame_width = 754, frame_height = 480;
  Built b;
  build_into(b, fx);
  auto measure = chunk_measure(b);
  ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(frame_width, frame_height), measure));

  fx.children[1].children[0].children[0].wrapping->width = 205.6f;
  b.wrapping[growing_text]->width = 205.6f;
  ASSERT_TRUE(b.tree.mark_dirty(b.ids[growing_text]));
  ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(frame_width, frame_height), measure));
  const Layouts relaid = layouts_of(b);
  const Layouts fresh = fresh_layouts(fx, frame_width, frame_height, true);
  const std::optional<std::size_t> differs = first_difference(relaid, fresh);
  EXPECT_FALSE(differs) << "node " << *differs << ": relaid " << relaid.unrounded[*differs].h << " high, fresh "
                        << fresh.unrounded[*differs].h;
  EXPECT_NEAR(relaid.unrounded[column].h, 973.51f, 1e-3f);
  EXPECT_NEAR(fresh.unrounded[column].h, 973.51f, 1e-3f);
}

// A node laid out as a root of its own, in a space of its own, gives what a
// fresh tree of its subtree gives; a layout of the whole tree after it gives
// what a fresh tree gives, whatever that first layout left in the subtree
// (its children placed for another height, a hidden subtree shown).
TEST(FlexgridTree, LayingOutAnInnerNodeAloneLeavesTheWholeTreeAsAFreshOne) {
  struct Case {
    const char* name;
    Fx fx;
    std::size_t inner, watched;  // pre-order
    Box want;                    // the watched node in the whole tree
  };
  const Dimension a = auto_length;
  const std::vector<Case> cases{
      {"a percentage inset of a height its parent stretched",
       node(S(), {node(S().min_h(px(20)), {node(S().inset(a, a, percent(50), a))})}), 1, 2, {0, 10, 0, 20}},
      {"an absolutely positioned text in a hidden subtree",
       node(S(), {node(S().none(), {node(S(), {text(S().absolute(), 1, 188, 19)})})}), 2, 3, {0, 0, 0, 0}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Fx*> nodes;
    preorder(c.fx, nodes);
    Built b;
    build_into(b, c.fx);
    auto measure = chunk_measure(b);
    ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(400, 300), measure));
    ASSERT_TRUE(b.tree.compute_layout(b.ids[c.inner], definite(200, 100), measure));
    const std::optional<std::size_t> alone =
        first_difference(layouts_of(b, c.inner), fresh_layouts(*nodes[c.inner], 200, 100, true));
    EXPECT_FALSE(alone) << "the inner node alone, node " << *alone << " of its subtree";

    ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(400, 300), measure));
    const Layouts whole = layouts_of(b);
    const std::optional<std::size_t> differs = first_difference(whole, fresh_layouts(c.fx, 400, 300, true));
    EXPECT_FALSE(differs) << "the whole tree, node " << *differs;
    const Box& got = whole.unrounded[c.watched];
    EXPECT_TRUE(same_bits(got, c.want)) << got.x << "," << got.y << " " << got.w << "x" << got.h;
  }
}

TEST(FlexgridTree, ShowingAHiddenSubtreeLaysItOutAgain) {
  Tree tree;
  const NodeId inner = tree.new_leaf(S().size(px(10), px(10)));
  const NodeId box = *tree.new_with_children(S().pad(5, 5, 5, 5), std::vector{inner});
  const NodeId root = *tree.new_with_children(S().size(px(100), px(100)), std::vector{box});
  ASSERT_TRUE(tree.compute_layout(root, definite(100, 100)));
  EXPECT_EQ(tree.layout(inner)->location.x, 5.0f);
  ASSERT_TRUE(tree.set_style(box, S().pad(5, 5, 5, 5).none()));
  ASSERT_TRUE(tree.compute_layout(root, definite(100, 100)));
  EXPECT_EQ(*tree.layout(inner), Layout{});
  EXPECT_EQ(*tree.layout(box), Layout{});
  ASSERT_TRUE(tree.set_style(box, S().pad(5, 5, 5, 5)));
  ASSERT_TRUE(tree.compute_layout(root, definite(100, 100)));
  EXPECT_EQ(tree.layout(inner)->location.x, 5.0f);
  EXPECT_EQ(tree.layout(inner)->size.width, 10.0f);
}

// Nested containers of every kind stay polynomial (each level probes its
// child several ways), and a tree past the depth limit is refused.
TEST(FlexgridTree, DeepNestingIsLaidOutOrRefusedWithoutCrashing) {
  const std::vector<std::pair<const char*, Style (*)(int)>> shapes{
      {"rows", [](int) -> Style { return S(); }},
      {"alternating columns with padding",
       [](int i) -> Style { return i % 2 ? S().column().pad(1, 0, 1, 0) : S().items(AlignItems::Center); }},
      {"grids", [](int) -> Style { return S().grid().columns({track_auto(), track_fr(1)}); }},
  };
  for (const auto& [name, shape] : shapes) {
    for (const int depth : {static_cast<int>(Tree::max_depth) - 1, 10000}) {
      SCOPED_TRACE(testing::Message() << name << ", depth " << depth);
      Tree tree;
      NodeId node = tree.new_leaf(S());
      const NodeId deepest = node;
      for (int i = 0; i < depth; ++i) node = *tree.new_with_children(shape(i), std::vector{node});
      CountingMeasure m;
      auto r = tree.compute_layout(node, definite(600, 600), m);
      if (depth < static_cast<int>(Tree::max_depth)) {
        ASSERT_TRUE(r);
        EXPECT_GT(tree.layout(deepest)->size.width, 0.0f);
        EXPECT_LT(m.total(), 100) << "measure probes grow with the depth";
      } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, Error::Kind::TooDeep);
        EXPECT_NE(r.error().message().find("deeper than"), std::string::npos);
        // The refused tree stays usable: a shallow subtree still lays out.
        auto sub = *tree.parent(deepest);
        ASSERT_TRUE(sub.has_value());
        ASSERT_TRUE(tree.compute_layout(*sub, definite(50, 50), m));
        EXPECT_GT(tree.layout(deepest)->size.width, 0.0f);
      }
    }
  }
}

TEST(FlexgridTree, RoundingKeepsAdjacentEdgesTogether) {
  Tree tree;
  std::vector<NodeId> kids;
  for (int i = 0; i < 3; ++i) kids.push_back(tree.new_leaf(S().grow(1)));
  const NodeId inner = *tree.new_with_children(S().grow(1).pad(0.4f, 0, 0, 0), kids);
  const NodeId root = *tree.new_with_children(S().size(px(100.6f), px(10)).pad(0.3f, 0, 0, 0), std::vector{inner});
  ASSERT_TRUE(tree.compute_layout(root, definite(200, 10)));
  float x = tree.layout(root)->location.x + tree.layout(inner)->location.x;
  float right = -1;
  float total = 0;
  for (NodeId k : kids) {
    const Layout l = *tree.layout(k);
    EXPECT_EQ(l.size.width, std::round(l.size.width));
    EXPECT_EQ(l.location.x, std::round(l.location.x));
    if (right >= 0) {
      EXPECT_EQ(x + l.location.x, right) << "a gap or overlap between neighbours";
    }
    right = x + l.location.x + l.size.width;
    total += l.size.width;
  }
  EXPECT_EQ(right, std::round(0.3f + 0.4f + (100.6f - 0.7f)));
  EXPECT_NEAR(tree.unrounded_layout(kids[0])->size.width, (100.6f - 0.7f) / 3, 1e-4);
  tree.set_rounding(false);
  EXPECT_NEAR(tree.layout(kids[0])->size.width, (100.6f - 0.7f) / 3, 1e-4);
}

// A root is placed like an absolutely positioned box at the origin of a
// containing block of the available size: percentages of its own size
// resolve against that size, an auto width shrinks to fit within it, an auto
// height is its content's, and only a height its style sets is definite for
// its children's percentages.
TEST(FlexgridTree, RootWithAutomaticSize) {
  struct Case {
    const char* name;
    Style root;
    Size<float> want;
  };
  Style column = S().column();
  Style row = S();
  Style full = S().size(percent(100), percent(100)).column();
  const std::vector<Case> cases{
      {"auto column: content height, even past the space", column, {150, 160}},
      {"auto row: its items' width, content height", row, {310, 80}},
      {"100 % fills the available size", full, {200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    const NodeId a = tree.new_leaf(S().size(px(150), px(80)));
    const NodeId b = tree.new_leaf(S().size(px(150), px(80)));
    const NodeId half = tree.new_leaf(S().w(px(10)).h(percent(50)).shrink(0));
    const NodeId root = *tree.new_with_children(c.root, std::vector{a, b, half});
    ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::definite(200), AvailableSpace::definite(100)}));
    const Layout l = *tree.layout(root);
    EXPECT_EQ(l.size.width, c.want.width);
    EXPECT_EQ(l.size.height, c.want.height);
    const bool definite = c.root.size.height.unit == Dimension::Unit::Percent;
    EXPECT_EQ(tree.layout(half)->size.height, definite ? 50.0f : 0.0f) << "a percentage of the root's height";
  }
}

}  // namespace

namespace {

// A measure callback holds the tree mid-walk: changing it there would leave
// the engine on stale slots, so the program stops instead.
TEST(FlexgridTreeDeathTest, AMeasureCallbackMustNotChangeTheTree) {
  auto change_in_measure = [](auto change) {
    Tree tree;
    const NodeId leaf = tree.new_leaf(S());
    const NodeId root = *tree.new_with_children(S().size(px(50), px(50)), std::vector<NodeId>{leaf});
    auto measure = [&](Size<std::optional<float>>, Size<AvailableSpace>, NodeId n) {
      change(tree, n);
      return Size<float>{1, 1};
    };
    (void)tree.compute_layout(root, definite(50, 50), measure);
  };
  EXPECT_DEATH(change_in_measure([](Tree& t, NodeId n) { (void)t.mark_dirty(n); }), "measure callback changed");
  EXPECT_DEATH(change_in_measure([](Tree& t, NodeId) { (void)t.new_leaf(S()); }), "measure callback changed");
  EXPECT_DEATH(change_in_measure([](Tree& t, NodeId n) { (void)t.compute_layout(n, definite(1, 1)); }),
               "another layout");
  // Reading is fine.
  change_in_measure([](Tree& t, NodeId n) { EXPECT_TRUE(t.style(n).has_value()); });
}

}  // namespace
