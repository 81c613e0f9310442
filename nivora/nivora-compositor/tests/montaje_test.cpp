// Mounting into the flat node list: pre-order, subtree ends, layout keys,
// measure data, memo placeholders, the incremental style diff and the leaf
// measure callback.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render::montaje;
using plat::flexgrid::px;

using V = View<int>;
const Color kInk{0, 0, 0, 1};

V text_view(std::string_view text) { return V{}.text_aligned(text, 16, kInk, TextAlign::Start); }

// Reads each node's subtree_end in list order: the index one past its last descendant. A leaf at
// index i therefore shows i + 1, and the root shows the length of the list.
std::vector<std::size_t> ends(const Mounted& m) {
  std::vector<std::size_t> out;
  for (const MountedNode& n : m.nodes) out.push_back(n.subtree_end);
  return out;
}

TEST(Mount, SingleViewIsOneLeaf) {
  LayoutTree tree;
  Mounted m = mount(tree, V{}.radius(3));
  ASSERT_EQ(m.nodes.size(), 1u);
  EXPECT_EQ(m.nodes[0].subtree_end, 1u);
  EXPECT_EQ(m.root, m.nodes[0].layout_id);
  EXPECT_TRUE(tree.is_live(m.root));
  EXPECT_EQ(*tree.engine().child_count(m.root), 0u);
  EXPECT_EQ(m.nodes[0].radius, 3.0);
}

TEST(Mount, PreOrderWithSubtreeEnds) {
  struct Case {
    const char* name;
    V (*build)();
    std::vector<std::size_t> ends;
  };
  // In the first case the list is root 0, A 1, B 2, C 3. A ends at 3 because B, at 2, is its last
  // descendant; B is a leaf and ends at 3 too; root and C both end at 4. Each build function makes
  // a fresh view, since the mount consumes it.
  const Case cases[] = {
      {"root(A(B), C)", [] { return V{}.children(V{}.child(V{}), V{}); }, {4, 3, 3, 4}},
      {"root(A, B, C)", [] { return V{}.children(V{}, V{}, V{}); }, {4, 2, 3, 4}},
      {"root(A(B(C)))", [] { return V{}.child(V{}.child(V{}.child(V{}))); }, {4, 4, 4, 4}},
      {"root(A(B, C), D(E))", [] { return V{}.children(V{}.children(V{}, V{}), V{}.child(V{})); }, {6, 4, 3, 4, 6, 6}},
  };
  for (const Case& c : cases) {
    LayoutTree tree;
    Mounted m = mount(tree, c.build());
    EXPECT_EQ(ends(m), c.ends) << c.name;
    // Invariants: descendants follow their node; the layout tree mirrors the list.
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
      const MountedNode& n = m.nodes[i];
      EXPECT_LT(i, n.subtree_end);
      EXPECT_LE(n.subtree_end, m.nodes.size());
      EXPECT_TRUE(tree.is_live(n.layout_id));
      std::size_t children = 0;
      // Index i + 1 is the first child, and a child's subtree_end is the index of its next
      // sibling, so the loop visits direct children and skips grandchildren. For root(A(B), C) k
      // goes 1, 3 and stops at 4, giving two children.
      for (std::size_t k = i + 1; k < n.subtree_end; k = m.nodes[k].subtree_end) {
        EXPECT_EQ(*tree.engine().child_at(n.layout_id, children), m.nodes[k].layout_id) << c.name;
        ++children;
      }
      // The walk above only proves that the listed children exist in the layout tree in the same
      // order. Comparing the counts also catches a layout node with surplus children.
      EXPECT_EQ(*tree.engine().child_count(n.layout_id), children) << c.name;
    }
  }
}

TEST(Mount, AttributesMoveIntoNodesInViewOrder) {
  LayoutTree tree;
  // The wrapped painter is kept in a local so that same() can later compare it with the one that
  // reached the node.
  auto painter = PainterFn([](plat::scene::Scene&, nivora_text::Typesetter&, float, float, float, float) {});
  Mounted m = mount(tree, V{}.on_click(7).children(V{}.paint_with(painter).cursor(CursorKind::Grab), text_view("x")));
  ASSERT_EQ(m.nodes.size(), 3u);
  // MountedNode has no message type parameter, so the message has to be read back as int, the type
  // that V carries.
  EXPECT_EQ(m.nodes[0].on_click->as<int>(), 7);
  EXPECT_FALSE(m.nodes[0].rare.has_value());
  EXPECT_EQ(m.nodes[0].rare->cursor, CursorKind::NoRequest);  // defaults without a box
  EXPECT_TRUE(m.nodes[1].painter.same(painter));               // shared, not copied
  EXPECT_EQ(m.nodes[1].rare->cursor, CursorKind::Grab);
  EXPECT_EQ(m.nodes[2].text->text, "x");
}

TEST(Mount, MemoViewIsAPlaceholderLeaf) {
  LayoutTree tree;
  auto alive = std::make_shared<int>(0);
  // Each call builds a view whose painter captures a copy of alive, so the use count tells how
  // many of these closures still exist.
  auto tracked = [&] { return V{}.paint_with([alive](plat::scene::Scene&, nivora_text::Typesetter&, float, float, float, float) {}); };
  Mounted m = mount(tree, V{}.child(V{}.memo(42, 9, [] { return V{}; }).children(tracked(), tracked(), tracked())));
  ASSERT_EQ(m.nodes.size(), 2u);
  EXPECT_EQ(ends(m), (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(m.nodes[1].memo, 42u);
  EXPECT_FALSE(m.nodes[1].rare->memo.has_value());  // builder released
  EXPECT_EQ(*tree.engine().child_count(m.nodes[1].layout_id), 0u);
  // A count of 1 is the local pointer alone. The three closures are gone while m is still alive,
  // so neither the node list nor the placeholder keeps them.
  EXPECT_EQ(alive.use_count(), 1) << "the memo's children are released, not mounted";
}

// Spliced memo content copies nodes: the rare box is duplicated, closures
// and messages stay shared or are cloned.
TEST(Mount, MountedNodesCopyDeeply) {
  LayoutTree tree;
  Mounted m = mount(tree, text_view("copia").on_click(3).cursor(CursorKind::Move).on_drop([](std::uint64_t) {
    return std::optional<int>(1);
  }));
  MountedNode copy = m.nodes[0];
  EXPECT_NE(&*copy.rare, &*m.nodes[0].rare);
  EXPECT_EQ(copy.rare->cursor, CursorKind::Move);
  EXPECT_TRUE(copy.rare->on_drop.same(m.nodes[0].rare->on_drop));
  EXPECT_EQ(copy.on_click->as<int>(), 3);
  EXPECT_EQ(copy.text->text, "copia");
  // The copy names the same layout node as its source; copying a record adds nothing to the layout
  // tree.
  EXPECT_EQ(copy.layout_id, m.nodes[0].layout_id);
}

TEST(Mount, LayoutBuilderIsReleasedButRemembered) {
  LayoutTree tree;
  Mounted m = mount(tree, V{}.layout_builder([](float, float) { return V{}; }));
  EXPECT_TRUE(m.nodes[0].has_layout_builder);
  // The stored function is empty after mounting, so the flag is what still tells that the view had
  // a builder.
  EXPECT_FALSE(static_cast<bool>(m.nodes[0].rare->layout_builder));
}

TEST(Mount, OnlyLeavesGetMeasureData) {
  TextSpan span;
  span.range = {0, 2};
  LayoutTree tree;
  // The root is node 0, its children are nodes 1 to 6, and the child of "box" is node 7. The root
  // has an intrinsic size as well, to show that having children rules it out.
  Mounted m = mount(tree, V{}.intrinsic_size(5, 5).children(
                              V{}.intrinsic_size(200, 100),                          // 1: leaf with a size
                              text_view("plain"),                                     // 2: measured
                              text_view("runs").runs({{{0, 2}, RunBrush{}}}),         // 3: not measured
                              text_view("both").spans({span}).runs({{{0, 2}, {}}}),   // 4: not measured
                              text_view("rich").spans({span}),                        // 5: measured, with spans
                              text_view("box").child(V{})));                          // 6: not a leaf
  EXPECT_FALSE(m.intrinsic_sizes.contains(m.nodes[0].layout_id)) << "a container gets no intrinsic size";
  ASSERT_TRUE(m.intrinsic_sizes.contains(m.nodes[1].layout_id));
  EXPECT_EQ(m.intrinsic_sizes.find(m.nodes[1].layout_id)->width, 200.0f);
  EXPECT_EQ(m.intrinsic_sizes.size(), 1u);
  EXPECT_FALSE(m.nodes[1].rare->intrinsic_size.has_value()) << "the size lives in the map";

  EXPECT_EQ(m.text_measures.find(m.nodes[2].layout_id)->text, "plain");
  EXPECT_FALSE(m.text_measures.contains(m.nodes[3].layout_id));
  EXPECT_FALSE(m.text_measures.contains(m.nodes[4].layout_id));
  // find gives a pointer, and it has to be checked before the spans behind it are read.
  const TextMeasure* rich = m.text_measures.find(m.nodes[5].layout_id);
  ASSERT_NE(rich, nullptr);
  ASSERT_TRUE(rich->spans);
  EXPECT_EQ(rich->spans->size(), 1u);
  EXPECT_FALSE(m.text_measures.contains(m.nodes[6].layout_id));
  // Nodes 2 and 5 are the two entries. The exact count also rules out a record under a key that
  // the lines above did not ask about.
  EXPECT_EQ(m.text_measures.size(), 2u);
}

TEST(Mount, HundredThousandSiblings) {
  std::vector<V> kids;
  kids.reserve(100'000);
  for (int i = 0; i < 100'000; ++i) kids.push_back(V{}.size(px(1), px(1)));
  LayoutTree tree;
  Mounted m = mount(tree, V{}.children(std::move(kids)));
  // This has to be an ASSERT: the lines below index up to node 100'000 and would read past the end
  // of a shorter list.
  ASSERT_EQ(m.nodes.size(), 100'001u);
  EXPECT_EQ(m.nodes[0].subtree_end, 100'001u);
  EXPECT_EQ(m.nodes[100'000].subtree_end, 100'001u);
  EXPECT_EQ(*tree.engine().child_count(m.root), 100'000u);
}

TEST(Mount, TenThousandLevelsMountAndTheLayoutRefusesThem) {
  V v;
  // Each turn makes the previous view the only child of a new one, so 10'000 turns around the
  // starting view give a chain of 10'001 nodes.
  for (int i = 0; i < 10'000; ++i) v = V{}.child(std::move(v));
  LayoutTree tree;
  Mounted m = mount(tree, std::move(v));
  ASSERT_EQ(m.nodes.size(), 10'001u);
  // In a single chain the deepest node is the last descendant of every node, so all subtree ends
  // equal the length of the list.
  for (std::size_t i = 0; i < m.nodes.size(); ++i) ASSERT_EQ(m.nodes[i].subtree_end, 10'001u);
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  auto layout = tree.compute_with_measure_reciclando(m.root, 800, 600, LeafMeasure(ts, m));
  EXPECT_FALSE(layout.has_value()) << "too deep for the layout engine: an error, not a crash";
}

// ---- incremental mode ----------------------------------------------------

struct Remount : ::testing::Test {
  LayoutTree tree;
  // Layout keys of the first mount in pre-order, so ids[i] belongs to node i. They are the
  // retained keys handed to a remount and the nodes that dirty() asks about.
  std::vector<LayoutKey> ids;
  Mounted first;

  // Mounts the starting tree, records its keys and lays it out. Keys are appended, so a second
  // call within one test needs ids cleared first.
  void mount_first(V view) {
    first = mount(tree, std::move(view));
    for (const MountedNode& n : first.nodes) ids.push_back(n.layout_id);
    // The layout pass leaves the nodes clean. Without it they would still be dirty from being
    // created, and dirty() could not show what a remount changed.
    ASSERT_TRUE(tree.compute(first.root, 400, 300).has_value());
  }
  // Mounts a second view over the same layout tree, passing the keys of the first mount so that
  // nodes are matched by their pre-order position. The result goes into a new Mounted, so its
  // attributes and measure maps can come from the new view alone.
  Mounted remount(V view) {
    Mounted out;
    MountStack stack;
    out.root = mount_recursive(tree, std::move(view).into_node(), out, std::span<const LayoutKey>(ids), stack);
    // Both parts of the work stack must be drained when the mount returns; anything left would
    // mean a node was opened and not finished.
    EXPECT_TRUE(stack.child_keys.empty());
    EXPECT_TRUE(stack.frames.empty());
    return out;
  }
  // Reads the layout engine's dirty flag for each retained key in pre-order. For the panel() tree
  // the four entries are root, A, B and C.
  std::vector<bool> dirty() const {
    std::vector<bool> out;
    for (LayoutKey k : ids) out.push_back(*tree.engine().dirty(k));
    return out;
  }
};

// Builds the four-node tree of the incremental tests. pad_b touches only B (index 2) and grow_c
// only C (index 3), so each argument changes the style of one known leaf.
V panel(float pad_b, float grow_c, std::string_view text = "hola") {
  // root(A(B), C)
  return V{}.padding(2).children(V{}.padding(1).child(text_view(text).padding(pad_b)), V{}.grow(grow_c));
}

TEST_F(Remount, IdenticalTreeReusesKeysAndDirtiesNothing) {
  mount_first(panel(3, 1));
  Mounted again = remount(panel(3, 1));
  ASSERT_EQ(again.nodes.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(again.nodes[i].layout_id, ids[i]);
  EXPECT_EQ(again.root, ids[0]);
  EXPECT_EQ(ends(again), ends(first));
  EXPECT_EQ(dirty(), (std::vector<bool>{false, false, false, false}));
  // The new Mounted starts with empty maps, so a text leaf has to be recorded again even when its
  // style did not change.
  EXPECT_TRUE(again.text_measures.contains(ids[2]));
}

TEST_F(Remount, OneChangedStyleDirtiesTheNodeAndItsAncestors) {
  mount_first(panel(3, 1));
  remount(panel(4, 1));
  // B's padding went from 3 to 4. B, its parent A and the root need a new layout; C is a sibling
  // outside that path and stays clean.
  EXPECT_EQ(dirty(), (std::vector<bool>{true, true, true, false}));
}

// Lengths compare by their stored form (0 and -0 differ, a NaN equals the
// same NaN); plain floats compare numerically (NaN never equals).
TEST_F(Remount, StyleDiffOfSignedZeroAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float pad_before, pad_after, grow_before, grow_after;
    bool b_dirty, c_dirty;
  };
  // Padding is a length and grow a plain float, so the same change gives opposite results: 0 to -0
  // dirties B through its padding but leaves C's grow equal, while NaN to NaN leaves B clean and
  // dirties C.
  const Case cases[] = {
      {"padding 0 → -0", 0.0f, -0.0f, 1, 1, true, false},
      {"padding -0 → -0", -0.0f, -0.0f, 1, 1, false, false},
      {"padding NaN → same NaN", nan, nan, 1, 1, false, false},
      {"grow 0 → -0", 3, 3, 0.0f, -0.0f, false, false},
      {"grow NaN → NaN", 3, 3, nan, nan, false, true},
  };
  for (const Case& c : cases) {
    // The tree and the keys are both reset for each case. Keys left over from the previous case
    // would stand first in ids and no longer match the new nodes.
    tree.clear();
    ids.clear();
    mount_first(panel(c.pad_before, c.grow_before));
    remount(panel(c.pad_after, c.grow_after));
    const std::vector<bool> d = dirty();
    EXPECT_EQ(d[2], c.b_dirty) << c.name;
    EXPECT_EQ(d[3], c.c_dirty) << c.name;
    // The root is an ancestor of both leaves, so it is dirty when at least one of them is.
    EXPECT_EQ(d[0], c.b_dirty || c.c_dirty) << c.name;
  }
}

using RemountDeathTest = Remount;

// Covers two broken preconditions of a remount: three keys for four nodes, then four keys whose
// nodes the tree has dropped. EXPECT_DEATH runs its statement in a child process and matches the
// text against what that process prints to stderr.
TEST_F(RemountDeathTest, ShortOrStaleRetainedKeysStopTheProgram) {
  mount_first(panel(3, 1));
  ids.pop_back();
  EXPECT_DEATH(remount(panel(3, 1)), "layout node");
  ids.clear();
  mount_first(panel(3, 1));
  tree.clear();
  EXPECT_DEATH(remount(panel(3, 1)), "live in the tree");
}

TEST_F(Remount, AttributesAndMeasuresFollowTheNewTree) {
  mount_first(panel(3, 1, "antes"));
  Mounted again = remount(panel(3, 1, "después"));
  EXPECT_EQ(again.nodes[2].text->text, "después");
  // The record is looked up by the old key, so this shows both that the layout node was reused and
  // that its text was replaced.
  EXPECT_EQ(again.text_measures.find(ids[2])->text, "después");
}

// Remounts into the containers of the previous Mounted instead of a new one. They are emptied
// first; the size of 1 and the text "dos" then show that no old record survives under the reused
// key.
TEST_F(Remount, RecycledMapsTakeTheNewRecords) {
  mount_first(panel(3, 1, "uno"));
  Mounted again = std::move(first);
  again.nodes.clear();
  again.text_measures.clear();
  again.intrinsic_sizes.clear();
  MountStack stack;
  again.root = mount_recursive(tree, panel(3, 1, "dos").into_node(), again, std::span<const LayoutKey>(ids), stack);
  EXPECT_EQ(again.text_measures.size(), 1u);
  EXPECT_EQ(again.text_measures.find(ids[2])->text, "dos");
}

// ---- measure callback ------------------------------------------------------

struct Measure : ::testing::Test {
  // Measured sizes depend on the fonts installed on the machine, so the text tests compare with
  // another layout or with a bound instead of fixed sizes.
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  TextMeasure m;
  // gtest builds a new fixture for each test, so a test may set nowrap or spans on m without
  // affecting the next one.
  void SetUp() override { m.assign(TextSpec::aligned("una frase con varias palabras para partir", 16, kInk, TextAlign::Start)); }
  // Lays out the text of m directly with a given width limit, skipping the step in
  // measure_text_node that chooses the limit. It is the reference for what that choice should be;
  // nullopt means no limit.
  nivora_text::Layout plain(std::optional<float> limit) {
    return ts.layout_clamped(m.text, m.size, limit, m.align, m.line_height, m.italic, std::nullopt, m.weight,
                             m.max_lines, m.ellipsis, m.underline, m.strikethrough, 0, 0, false, "", "", 100);
  }
};

const KnownSize kUnknown{};
const AvailableSpace kMin = AvailableSpace::min_content();
const AvailableSpace kMax = AvailableSpace::max_content();
AvailableSpace definite(float w) { return AvailableSpace::definite(w); }

TEST_F(Measure, WidthLimitFollowsKnownAndAvailableWidth) {
  struct Case {
    const char* name;
    KnownSize known;
    AvailableSpace available;
    std::optional<float> limit;
  };
  // A known width wins over the available one: 120 beats 40, and one unit is added, which gives
  // 121. With no known width the available space decides, and min-content becomes a limit of 0.
  const Case cases[] = {
      {"known 120 → limit 121", {120.0f, std::nullopt}, definite(40), 121.0f},
      {"definite 90", kUnknown, definite(90), 90.0f},
      {"min-content → 0", kUnknown, kMin, 0.0f},
      {"max-content → none", kUnknown, kMax, std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = measure_text_node(ts, m, c.known, {c.available, kMax});
    nivora_text::Layout want = plain(c.limit);
    // With a limit the node reports the width of the wrapped layout; without one it reports the
    // full width.
    EXPECT_EQ(got.width, c.limit ? want.width : want.full_width) << c.name;
    EXPECT_EQ(got.height, want.height) << c.name;
  }
  EXPECT_GT(measure_text_node(ts, m, kUnknown, {kMin, kMax}).height,
            measure_text_node(ts, m, kUnknown, {kMax, kMax}).height)
      << "min-content wraps at every word";
}

TEST_F(Measure, NowrapIgnoresTheAvailableWidth) {
  m.nowrap = true;
  auto got = measure_text_node(ts, m, kUnknown, {definite(50), kMax});
  EXPECT_EQ(got.width, plain(std::nullopt).full_width);
  // The result may exceed the 50 on offer, so a nowrap text can overflow its container.
  EXPECT_GT(got.width, 50.0f);
  EXPECT_EQ(got.height, plain(std::nullopt).height);
}

TEST_F(Measure, RichTextUsesTheSpanLayout) {
  TextSpan span;
  span.range = {0, 3};
  // The span sets the first word, "una", at 40 while the rest stays at 16. With max-content
  // nothing wraps, so the extra height comes from the taller line and not from more lines.
  span.size = 40;
  m.spans = std::vector<TextSpan>{span};
  auto rich = measure_text_node(ts, m, kUnknown, {kMax, kMax});
  m.spans->clear();  // empty spans: plain text
  auto plain_size = measure_text_node(ts, m, kUnknown, {kMax, kMax});
  EXPECT_GT(rich.height, plain_size.height);
}

TEST_F(Measure, BadSpansAndEmptyTextAreMeasuredWithoutFault) {
  // One range has its start after its end, one ends far past the text and one covers nothing. The
  // test asks only that measuring copes and still yields a height.
  TextSpan reversed, beyond, empty;
  reversed.range = {9, 2};
  beyond.range = {5, 5000};
  empty.range = {3, 3};
  m.spans = std::vector<TextSpan>{reversed, beyond, empty};
  auto with_bad = measure_text_node(ts, m, kUnknown, {definite(80), kMax});
  EXPECT_GT(with_bad.height, 0.0f);
  m.assign(TextSpec::aligned("", 16, kInk, TextAlign::Start));
  auto blank = measure_text_node(ts, m, kUnknown, {definite(80), kMax});
  EXPECT_EQ(blank.width, 0.0f);
  EXPECT_GT(blank.height, 0.0f) << "an empty text is one empty line";
}

TEST(MeasureIntrinsic, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    IntrinsicSize size;
    KnownSize known;
    AvailableSpace available;
    float w, h;
  };
  // In the first row 200 is cut to 50, a factor of 0.25, so the height becomes 25. A known width
  // of 100 halves the height to 50 even under min-content. A known height of 7 replaces the scaled
  // 25. A width of 0 has no ratio to scale by, so 80 stays.
  const Case cases[] = {
      {"(200,100) definite 50 → (50,25)", {200, 100}, kUnknown, definite(50), 50, 25},
      {"(200,100) min-content → (0,0)", {200, 100}, kUnknown, kMin, 0, 0},
      {"(200,100) max-content → itself", {200, 100}, kUnknown, kMax, 200, 100},
      {"(200,100) definite 500 → itself", {200, 100}, kUnknown, definite(500), 200, 100},
      {"(0,80) keeps its height", {0, 80}, kUnknown, definite(50), 0, 80},
      {"(0,80) max-content", {0, 80}, kUnknown, kMax, 0, 80},
      {"known width 100 scales the height", {200, 100}, {100.0f, std::nullopt}, kMin, 100, 50},
      {"known height wins", {200, 100}, {std::nullopt, 7.0f}, definite(50), 50, 7},
      {"negative sides count as 0", {-10, -5}, kUnknown, kMax, 0, 0},
      {"NaN sides count as 0", {nan, nan}, kUnknown, definite(30), 0, 0},
      {"negative definite width → 0", {200, 100}, kUnknown, definite(-20), 0, 0},
  };
  for (const Case& c : cases) {
    // The available height is max-content in every row, so the results depend on the width side
    // and on the known sizes.
    auto got = measure_intrinsic(c.size, c.known, {c.available, kMax});
    EXPECT_EQ(got.width, c.w) << c.name;
    EXPECT_EQ(got.height, c.h) << c.name;
  }
}

// Every layout pass measures leaves by text, then intrinsic size: an image
// leaf gets its size in any pass, so clicks resolve against what is drawn.
TEST(LeafMeasureCallback, LaysOutTextAndIntrinsicLeaves) {
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  LayoutTree tree;
  // Node 0 is the column, 1 the image leaf, 2 the text and 3 an empty view. Start alignment keeps
  // the children from being stretched to the column's width.
  Mounted m = mount(tree, V{}.column().size(px(50), px(400)).align_items(plat::flexgrid::AlignItems::Start).children(
                              V{}.intrinsic_size(200, 100), text_view("hola"), V{}));
  auto layout = tree.compute_with_measure_reciclando(m.root, 800, 600, LeafMeasure(ts, m));
  ASSERT_TRUE(layout.has_value()) << layout.error();
  // The column is 50 wide, so the 200 by 100 leaf shrinks to 50 by 25. The text below it therefore
  // starts at y 25.
  EXPECT_EQ(*layout->get(m.nodes[1].layout_id), (nivora_layout::Rect{0, 0, 50, 25}));
  auto text = *layout->get(m.nodes[2].layout_id);
  EXPECT_EQ(text.y, 25.0f);
  EXPECT_GT(text.w, 0.0f);
  EXPECT_GT(text.h, 0.0f);
  // The empty view has neither text nor an intrinsic size, so it takes no height.
  EXPECT_EQ(layout->get(m.nodes[3].layout_id)->h, 0.0f);
}

}  // namespace
