// Retained re-mount and measure signatures, against a layout tree wrapper
// that counts what the re-mount does to the engine: restyles and dirty marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;
using montaje::LayoutKey;
using montaje::LayoutTree;
using montaje::Mounted;
using plat::flexgrid::px;
using retenido::Remount;

using V = View<int>;
const Color kInk{0, 0, 0, 1};
const Color kRed{1, 0, 0, 1};

V text_view(std::string_view text, Color colour = kInk) { return V{}.text_aligned(text, 16, colour, TextAlign::Start); }

// LayoutTree with every restyle and dirty mark recorded.
class CountingTree {
 public:
  using Result = std::expected<LayoutKey, nivora_layout::LayoutError>;
  // The re-mount accepts this wrapper although it shares no base class with LayoutTree, so the
  // member functions have to stay in step with the calls made on them.
  Result leaf(Style s) { return tree.leaf(std::move(s)); }
  Result node(Style s, std::span<const LayoutKey> c) { return tree.node(std::move(s), c); }
  bool is_live(LayoutKey k) const noexcept { return tree.is_live(k); }
  std::expected<const Style*, nivora_layout::LayoutError> style(LayoutKey k) const { return tree.style(k); }
  std::expected<void, nivora_layout::LayoutError> set_style(LayoutKey k, Style s) {
    // Recorded before the call, so a restyle the tree rejects is listed too.
    restyled.push_back(k);
    return tree.set_style(k, std::move(s));
  }
  std::expected<void, nivora_layout::LayoutError> mark_dirty(LayoutKey k) {
    marked.push_back(k);
    return tree.mark_dirty(k);
  }
  void clear() {
    ++clears;
    tree.clear();
  }
  // Empties the records and leaves the layout tree as it is, keys included.
  void forget() {
    restyled.clear();
    marked.clear();
    clears = 0;
  }

  // The fixture runs the layout on this member directly, so what the layout does to the engine
  // stays out of the records.
  LayoutTree tree;
  std::vector<LayoutKey> restyled;
  std::vector<LayoutKey> marked;
  int clears = 0;
};

struct Retained : ::testing::Test {
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  CountingTree tree;
  // Empty before the first frame. A test that resets state and last gets a fresh mount from the
  // next one.
  std::optional<retenido::RetainedLayout> state;
  std::optional<Mounted> last;
  std::optional<nivora_layout::ComputedLayout> layout;

  // One frame: re-mount, then lay out as the redraw does.
  bool frame(V view) {
    tree.forget();
    // state and last are given away here and must be assigned again before anything reads them; a
    // moved-from optional still reports that it holds a value.
    Remount r = retenido::mount_incremental_reciclando(tree, std::move(view).into_node(), std::move(state),
                                                       std::move(last));
    // The measure callback is built on r.mounted, so the layout has to finish before r.mounted
    // moves into last.
    auto computed = tree.tree.compute_with_measure_reciclando(r.mounted.root, 400, 300,
                                                              montaje::LeafMeasure(ts, r.mounted), std::move(layout));
    EXPECT_TRUE(computed.has_value());
    layout = std::move(*computed);
    state = std::move(r.retained);
    last = std::move(r.mounted);
    return r.reused;
  }
  LayoutKey key(std::size_t i) const { return last->nodes.at(i).layout_id; }
  // Reads the layout of the latest frame(). dirty_after() computes none, so the rectangles do not
  // follow it.
  nivora_layout::Rect rect(std::size_t i) const { return *layout->get(key(i)); }
  // Engine dirty flags right after the re-mount, before the layout clears them.
  std::vector<bool> dirty_after(V view) {
    tree.forget();
    Remount r = retenido::mount_incremental_reciclando(tree, std::move(view).into_node(), std::move(state),
                                                       std::move(last));
    std::vector<bool> out;
    for (const auto& n : r.mounted.nodes) out.push_back(*tree.tree.engine().dirty(n.layout_id));
    state = std::move(r.retained);
    last = std::move(r.mounted);
    return out;
  }
};

// root(A(text), C)
V panel(std::string_view text = "hola", Color colour = kInk, bool underline = false) {
  // The nodes are numbered root 0, A 1, text 2, C 3, the order that key(), rect() and the expected
  // lists use.
  V t = text_view(text, colour);
  if (underline) t = std::move(t).underline();
  return V{}.padding(2).children(V{}.padding(1).child(std::move(t)), V{}.grow(1));
}

TEST_F(Retained, FirstFrameMountsFreshAndFillsTheLists) {
  EXPECT_FALSE(frame(panel()));
  EXPECT_EQ(tree.clears, 1);
  EXPECT_TRUE(tree.marked.empty());
  // Children per node in that order: the root has 2, A has 1, the text and C have none.
  EXPECT_EQ(state->counts, (std::vector<std::size_t>{2, 1, 0, 0}));
  ASSERT_EQ(state->sigs.size(), 4u);
  ASSERT_EQ(state->ids.size(), 4u);
  // A signature of 0 stands for nothing to measure. It differs from an empty optional, which marks
  // a node that is measured again on every reused frame.
  EXPECT_EQ(state->sigs[0], std::optional<std::uint64_t>(0));
  EXPECT_NE(state->sigs[2], std::optional<std::uint64_t>(0));
  EXPECT_TRUE(state->spare_counts.empty());
  EXPECT_TRUE(state->spare_sigs.empty());
  EXPECT_EQ(state->root, last->root);
}

TEST_F(Retained, WhatEachChangeDirties) {
  struct Case {
    const char* name;
    V (*next)();
    std::vector<bool> dirty;  // root, A, text, C
    std::size_t marks;
  };
  // A new string dirties the text and its ancestors but not C, and one mark is enough because the
  // engine carries it up to the root. Colour and underline change the painting but not the size,
  // so they mark nothing.
  const Case cases[] = {
      {"identical tree", [] { return panel(); }, {false, false, false, false}, 0},
      {"text string", [] { return panel("adiós"); }, {true, true, true, false}, 1},
      {"text colour", [] { return panel("hola", kRed); }, {false, false, false, false}, 0},
      {"underline", [] { return panel("hola", kInk, true); }, {false, false, false, false}, 0},
  };
  for (const Case& c : cases) {
    state.reset();
    last.reset();
    layout.reset();
    frame(panel());
    const std::vector<LayoutKey> before = state->ids;
    EXPECT_EQ(dirty_after(c.next()), c.dirty) << c.name;
    EXPECT_EQ(state->ids, before) << c.name;
    EXPECT_EQ(tree.clears, 0) << c.name;
    EXPECT_TRUE(tree.restyled.empty()) << c.name;
    EXPECT_EQ(tree.marked.size(), c.marks) << c.name;
    if (c.marks == 1) {
      EXPECT_EQ(tree.marked[0], before[2]) << c.name;
    }
  }
}

TEST_F(Retained, SecondIdenticalFrameIsReusedAndLaysOutTheSame) {
  frame(panel());
  const auto first = rect(2);
  EXPECT_TRUE(frame(panel()));
  EXPECT_TRUE(tree.marked.empty());
  EXPECT_TRUE(tree.restyled.empty());
  EXPECT_EQ(rect(2), first);
  EXPECT_EQ(last->nodes[2].text->text, "hola");
}

// a(b(x), c(y)) → a(b(y), c(x)): the counts match, so keys are reused by
// position and only the two leaves whose styles differ are restyled.
TEST_F(Retained, MovedChildrenReuseKeysByPosition) {
  auto x = [] { return V{}.size(px(10), px(10)); };
  auto y = [] { return V{}.size(px(20), px(30)); };
  frame(V{}.row().children(V{}.child(x()), V{}.child(y())));
  const std::vector<LayoutKey> keys = state->ids;
  EXPECT_TRUE(frame(V{}.row().children(V{}.child(y()), V{}.child(x()))));
  EXPECT_EQ(state->ids, keys);
  EXPECT_EQ(tree.restyled, (std::vector<LayoutKey>{keys[2], keys[4]}));
  // No mark is needed: set_style alone gets the new sizes laid out, as the rectangles below show.
  EXPECT_TRUE(tree.marked.empty());
  EXPECT_EQ(rect(2).w, 20.0f);
  EXPECT_EQ(rect(4).w, 10.0f);
  // c starts where b ends, and b is now 20 wide instead of 10.
  EXPECT_EQ(rect(3).x, 20.0f);

  // a(b(x), c) → a(b, c(x)) changes the counts: fresh mount.
  EXPECT_FALSE(frame(V{}.row().children(V{}.child(x()), V{})));
  // This tree and the one before both have four nodes, with counts {2, 0, 1, 0} and {2, 1, 0, 0},
  // so comparing the number of nodes alone would not tell them apart.
  EXPECT_FALSE(frame(V{}.row().children(V{}, V{}.child(x()))));
}

TEST_F(Retained, AddedChildClearsTheTreeAndMountsFresh) {
  frame(panel());
  const std::vector<LayoutKey> old = state->ids;
  EXPECT_FALSE(frame(V{}.padding(2).children(V{}.padding(1).child(text_view("hola")), V{}.grow(1), V{})));
  EXPECT_EQ(tree.clears, 1);
  EXPECT_TRUE(tree.marked.empty());
  for (LayoutKey k : old) EXPECT_FALSE(tree.is_live(k));
  EXPECT_EQ(state->ids.size(), 5u);
  // The previous frame's counts stay in the spare list, old contents included.
  EXPECT_EQ(state->spare_counts, (std::vector<std::size_t>{2, 1, 0, 0}));
}

TEST_F(Retained, RichTextIsDirtyOnEveryReusedFrame) {
  auto rich = [] {
    return V{}.child(text_view("rico").spans({TextSpan{.range = {0, 2}, .weight = 700.0f}}));
  };
  frame(rich());
  // Spans leave the text without a signature, so there is nothing to compare and each reused frame
  // marks it, changed or not.
  EXPECT_FALSE(state->sigs[1].has_value());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(frame(rich()));
    EXPECT_EQ(tree.marked, (std::vector<LayoutKey>{key(1)}));
  }
}

// A leaf whose natural size changes while shape and style stay the same must
// be measured again, or it keeps its stale size.
TEST_F(Retained, IntrinsicSizeChangeIsLaidOutAgain) {
  auto image = [](float w, float h) {
    // Without Start the column would stretch the child to its own width and hide the natural one.
    return V{}.column().align_items(plat::flexgrid::AlignItems::Start).child(V{}.intrinsic_size(w, h));
  };
  frame(image(200, 100));
  EXPECT_EQ(rect(1), (nivora_layout::Rect{0, 0, 200, 100}));
  EXPECT_TRUE(frame(image(120, 40)));
  EXPECT_EQ(tree.marked, (std::vector<LayoutKey>{key(1)}));
  EXPECT_EQ(rect(1), (nivora_layout::Rect{0, 0, 120, 40}));
  EXPECT_TRUE(frame(image(120, 40)));
  EXPECT_TRUE(tree.marked.empty());
  // Losing it counts as a change too.
  EXPECT_TRUE(frame(V{}.column().align_items(plat::flexgrid::AlignItems::Start).child(V{})));
  // The signature falls from a value for 120 × 40 to 0, so the leaf is marked although the new
  // view has nothing to measure.
  EXPECT_EQ(tree.marked.size(), 1u);
  EXPECT_EQ(rect(1).w, 0.0f);
}

TEST(MeasureSig, OnlyMeasuredSettingsTakePart) {
  auto sig = [](V v, std::optional<montaje::IntrinsicSize> i = {}) {
    LayoutTree tree;
    Mounted m = montaje::mount(tree, std::move(v));
    return medicion::measure_sig_of(m.nodes[0], i);
  };
  const auto base = sig(text_view("hola"));
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(sig(V{}), std::optional<std::uint64_t>(0));
  // Text with runs, even an empty list, counts as nothing to measure, while spans, even an empty
  // list, take the signature away altogether.
  EXPECT_EQ(sig(text_view("hola").runs({})), std::optional<std::uint64_t>(0));
  EXPECT_EQ(sig(text_view("hola").spans({})), std::nullopt);
  EXPECT_EQ(sig(text_view("hola", kRed).underline().strikethrough()), base);
  const std::optional<std::uint64_t> changed[] = {
      sig(text_view("hol")),          sig(text_view("hola").weight(700)),     sig(text_view("hola").italic()),
      sig(text_view("hola").ellipsis(2)), sig(text_view("hola").max_lines(2)), sig(text_view("hola").family("Inter")),
      sig(text_view("hola").letter_spacing(-0.0f)), sig(text_view("hola").nowrap()),
      sig(text_view("hola").font_features("liga=0")), sig(text_view("hola").font_width(90)),
      sig(text_view("hola").bidi_levels(0, std::string(4, '\1'))),
      sig(V{}.text_aligned("hola", 16, kInk, TextAlign::Center)), sig(V{}, montaje::IntrinsicSize{0, 0}),
  };
  for (std::size_t i = 0; i < std::size(changed); ++i) {
    EXPECT_NE(changed[i], base) << i;
    // An empty optional also differs from base, so the inequality alone would let a lost signature
    // pass.
    EXPECT_TRUE(changed[i].has_value()) << i;
  }
  // 0 and -0 compare equal as floats, so the signature has to tell them apart by something other
  // than ==.
  EXPECT_NE(sig(V{}, montaje::IntrinsicSize{0, 0}), sig(V{}, montaje::IntrinsicSize{-0.0f, 0}));
  EXPECT_EQ(sig(V{}, montaje::IntrinsicSize{3, 4}), sig(V{}, montaje::IntrinsicSize{3, 4}));
}

// A memoised view is mounted as a leaf; giving it up on a view with children
// changes the mounted shape and must not reuse the keys.
TEST_F(Retained, MemoPlaceholderCountsAsALeaf) {
  auto tree_with = [](bool memo) {
    V inner = V{}.child(V{});
    // inner has a child, but with memo set it is mounted as a leaf, so the tree has 2 nodes
    // instead of 3.
    if (memo) inner = std::move(inner).memo(1, 1, [] { return V{}; });
    return V{}.child(std::move(inner));
  };
  frame(tree_with(true));
  EXPECT_EQ(state->counts, (std::vector<std::size_t>{1, 0}));
  EXPECT_FALSE(frame(tree_with(false)));
  EXPECT_EQ(last->nodes.size(), 3u);
  EXPECT_FALSE(frame(tree_with(true)));
  EXPECT_TRUE(frame(tree_with(true)));
}

// The previous frame's node records are overwritten in place: nothing of
// theirs (attributes, memo key, builder flag, exit-ghost underlay) survives
// into a frame that does not set it, whether the tree keeps, loses or gains
// nodes.
TEST_F(Retained, RecycledNodesCarryNothingOver) {
  // Gives the old records something to leave behind: a background on the root, then a memo, a
  // builder flag with a radius, and a text on nodes 1 to 3.
  auto busy = [] {
    return V{}.background(kRed).children(
        V{}.memo(7, 1, [] { return V{}; }),
        V{}.layout_builder([](float, float) { return V{}; }).radius(3).repaint_boundary(2),
        text_view("hola", kRed));
  };
  auto plain = [](int children) {
    std::vector<V> kids;
    for (int i = 0; i < children; ++i) kids.push_back(V{});
    return V{}.children(std::move(kids));
  };
  struct Step {
    const char* name;
    int children;
  };
  // busy() has 4 nodes. Three plain children keep the child counts equal, while 1 and 5 children
  // give 2 and 6 nodes.
  for (const Step step : {Step{"same shape", 3}, Step{"fewer nodes", 1}, Step{"more nodes", 5}}) {
    state.reset();
    last.reset();
    frame(busy());
    // busy() does not set an underlay, so it is put on the mounted record by hand.
    last->nodes[3].underlay = std::make_shared<const plat::scene::Scene>();
    frame(plain(step.children));
    ASSERT_EQ(last->nodes.size(), static_cast<std::size_t>(step.children) + 1) << step.name;
    for (std::size_t i = 0; i < last->nodes.size(); ++i) {
      const montaje::MountedNode& n = last->nodes[i];
      // The root's subtree reaches the end of the list and each child's ends just after itself:
      // for 3 children the values are 4, 2, 3, 4.
      EXPECT_EQ(n.subtree_end, i == 0 ? last->nodes.size() : i + 1) << step.name << " " << i;
      EXPECT_FALSE(n.text || n.background || n.memo || n.underlay || n.has_layout_builder || n.rare ||
                   n.radius != 0)
          << step.name << " " << i;
    }
    EXPECT_TRUE(last->text_measures.empty()) << step.name;
  }
}

TEST_F(Retained, NodeListCapacityFollowsTheTree) {
  auto wide = [](int n) {
    std::vector<V> kids;
    // Starts at 1 because the root counts too: wide(100) is a root with 99 children.
    for (int i = 1; i < n; ++i) kids.push_back(V{});
    return V{}.children(std::move(kids));
  };
  frame(wide(10000));
  EXPECT_GE(last->nodes.capacity(), 10000u);
  frame(wide(100));
  // An oversized list is cut to twice the node count, 2 × 100. The next frame finds it within that
  // limit and leaves it alone.
  EXPECT_EQ(last->nodes.capacity(), 200u);
  frame(wide(100));
  EXPECT_EQ(last->nodes.capacity(), 200u);
  frame(wide(300));  // grows as needed, never shrunk below
  EXPECT_GE(last->nodes.capacity(), 300u);
}

}  // namespace
