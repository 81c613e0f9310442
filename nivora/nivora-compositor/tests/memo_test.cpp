// Memoised subtrees: taking the builders out, splicing content after its
// placeholder with synthetic keys, reuse while key, hash and size hold, and
// the bad inputs (no rectangle, duplicate keys, nested memos).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;
using memo::kFirstSyntheticKey;
using montaje::LayoutKey;
using montaje::LayoutTree;
using montaje::Mounted;
using nivora_layout::Rect;
using plat::flexgrid::px;

using V = View<int>;

struct Memo : ::testing::Test {
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  LayoutTree tree;
  memo::MemoRegistry registry;
  Mounted mounted;
  nivora_layout::ComputedLayout layout;
  std::shared_ptr<int> builds = std::make_shared<int>(0);

  void frame(V view) {
    NodePtr node = std::move(view).into_node();
    std::vector<memo::MemoBuilder> builders;
    memo::take_memo_builders(*node, builders);
    tree.clear();
    mounted = montaje::mount(tree, std::move(node));
    auto l = tree.compute_with_measure_reciclando(mounted.root, 400, 300, montaje::LeafMeasure(ts, mounted));
    ASSERT_TRUE(l.has_value());
    layout = std::move(*l);
    memo::splice_memos(mounted, layout, builders, registry, ts);
    memo::check_spliced(mounted, layout, lowest_key());
  }
  std::uint64_t lowest_key() const {
    std::uint64_t low = kFirstSyntheticKey;
    for (const auto& n : mounted.nodes)
      if (n.layout_id.value > (std::uint64_t{1} << 63)) low = std::min(low, n.layout_id.value);
    return low;
  }
  // A memo whose content is a 30 × 20 box holding two 10 × 10 boxes.
  V memo_view(std::uint64_t key, std::uint64_t deps, float width = 100) {
    auto counter = builds;
    return V{}.size(px(width), px(50)).memo(key, deps, [counter] {
      ++*counter;
      return V{}.row().size(px(30), px(20)).children(V{}.size(px(10), px(10)), V{}.size(px(10), px(10)));
    });
  }
  std::vector<std::size_t> ends() const {
    std::vector<std::size_t> out;
    for (const auto& n : mounted.nodes) out.push_back(n.subtree_end);
    return out;
  }
  Rect rect(std::size_t i) const { return *layout.get(mounted.nodes.at(i).layout_id); }
};

TEST_F(Memo, ContentIsSplicedAfterItsPlaceholder) {
  // root(A, memo, B): the memo's three content nodes follow the placeholder.
  frame(V{}.row().children(V{}.size(px(40), px(40)), memo_view(7, 1), V{}.size(px(5), px(5))));
  ASSERT_EQ(mounted.nodes.size(), 7u);
  EXPECT_EQ(ends(), (std::vector<std::size_t>{7, 2, 6, 6, 5, 6, 7}));
  EXPECT_EQ(mounted.nodes[2].memo, 7u);
  EXPECT_EQ(mounted.nodes[3].layout_id.value, kFirstSyntheticKey);
  EXPECT_EQ(mounted.nodes[4].layout_id.value, kFirstSyntheticKey - 1);
  EXPECT_EQ(mounted.nodes[5].layout_id.value, kFirstSyntheticKey - 2);
  EXPECT_EQ(rect(2), (Rect{40, 0, 100, 50}));
  EXPECT_EQ(rect(3), (Rect{40, 0, 30, 20}));
  EXPECT_EQ(rect(5), (Rect{50, 0, 10, 10}));
  EXPECT_EQ(rect(6), (Rect{140, 0, 5, 5}));
  EXPECT_EQ(*builds, 1);
}

TEST_F(Memo, SyntheticKeysCountDownAcrossMemos) {
  frame(V{}.row().children(memo_view(1, 1), memo_view(2, 1)));
  ASSERT_EQ(mounted.nodes.size(), 9u);
  EXPECT_EQ(mounted.nodes[2].layout_id.value, kFirstSyntheticKey);
  EXPECT_EQ(mounted.nodes[4].layout_id.value, kFirstSyntheticKey - 2);
  EXPECT_EQ(mounted.nodes[5].memo, 2u);
  EXPECT_EQ(mounted.nodes[6].layout_id.value, kFirstSyntheticKey - 3);
  EXPECT_EQ(ends(), (std::vector<std::size_t>{9, 5, 5, 4, 5, 9, 9, 8, 9}));
}

TEST_F(Memo, ReusedWhileKeyHashAndSizeHold) {
  struct Step {
    const char* name;
    std::uint64_t deps;
    float width;
    int builds;
  };
  const Step steps[] = {
      {"first frame", 1, 100, 1},
      {"unchanged", 1, 100, 1},
      {"new hash", 2, 100, 2},
      {"placeholder 1 px wider", 2, 101, 3},
      {"unchanged again", 2, 101, 3},
  };
  for (const Step& s : steps) {
    frame(V{}.child(memo_view(9, s.deps, s.width)));
    EXPECT_EQ(*builds, s.builds) << s.name;
    EXPECT_EQ(mounted.nodes.size(), 5u) << s.name;
    EXPECT_EQ(registry.entries.at(9).size, (std::pair<float, float>{s.width, 50})) << s.name;
  }
}

TEST_F(Memo, EntryOfAKeyNoLongerSeenIsDropped) {
  frame(V{}.children(memo_view(1, 1), memo_view(2, 1)));
  EXPECT_EQ(registry.entries.size(), 2u);
  frame(V{}.child(memo_view(2, 1)));
  EXPECT_EQ(registry.entries.size(), 1u);
  EXPECT_TRUE(registry.entries.contains(2));
}

TEST_F(Memo, PlaceholderWithoutRectangleIsSkippedAndKept) {
  frame(V{}.child(memo_view(3, 1)));
  // Next frame: the placeholder is mounted, but the layout lost its rectangle.
  NodePtr node = V{}.child(memo_view(3, 1)).into_node();
  std::vector<memo::MemoBuilder> builders;
  memo::take_memo_builders(*node, builders);
  tree.clear();
  mounted = montaje::mount(tree, std::move(node));
  layout.limpiar();
  layout.insert(mounted.root, Rect{0, 0, 400, 300});
  memo::splice_memos(mounted, layout, builders, registry, ts);
  EXPECT_EQ(mounted.nodes.size(), 2u);
  EXPECT_EQ(ends(), (std::vector<std::size_t>{2, 2}));
  EXPECT_TRUE(registry.entries.contains(3));
  EXPECT_EQ(*builds, 1);
}

// The first view with a key owns it; a second one stays an empty placeholder
// and its builder is never called, so the entry does not flip between them.
TEST_F(Memo, DuplicateKeysFirstWins) {
  auto other = std::make_shared<int>(0);
  auto second = [other] {
    return V{}.size(px(60), px(60)).memo(5, 2, [other] {
      ++*other;
      return V{};
    });
  };
  for (int i = 0; i < 2; ++i) {
    frame(V{}.children(memo_view(5, 1), second()));
    EXPECT_EQ(mounted.nodes.size(), 6u);
    EXPECT_EQ(ends(), (std::vector<std::size_t>{6, 5, 5, 4, 5, 6}));
  }
  EXPECT_EQ(*builds, 1);
  EXPECT_EQ(*other, 0);
}

// A builder returning another memoised view: the inner one has no builder in
// this frame's list, so it stays an empty placeholder inside the content,
// also when its key is that of a later memo of the main tree.
TEST_F(Memo, BuilderReturningAnotherMemo) {
  auto nested = V{}.size(px(50), px(50)).memo(1, 1, [] {
    return V{}.size(px(20), px(20)).memo(2, 1, [] { return V{}.child(V{}); });
  });
  frame(V{}.children(std::move(nested), memo_view(2, 1)));
  // root, memo 1, its content (a placeholder of key 2), memo 2 and its three.
  ASSERT_EQ(mounted.nodes.size(), 7u);
  EXPECT_EQ(mounted.nodes[2].memo, 2u);
  EXPECT_EQ(mounted.nodes[2].subtree_end, 3u);
  EXPECT_EQ(mounted.nodes[3].memo, 2u);
  EXPECT_EQ(mounted.nodes[3].subtree_end, 7u);
  EXPECT_EQ(*builds, 1);
}

TEST_F(Memo, TakeBuildersVisitsChildrenOfMemoisedViews) {
  NodePtr node = V{}.child(memo_view(1, 10).child(memo_view(2, 20))).into_node();
  std::vector<memo::MemoBuilder> builders;
  memo::take_memo_builders(*node, builders);
  ASSERT_EQ(builders.size(), 2u);
  EXPECT_EQ(builders[0].key, 1u);
  EXPECT_EQ(builders[1].deps, 20u);
  EXPECT_EQ(builders[0].style.size.width, px(100));
  builders.clear();
  memo::take_memo_builders(*node, builders);
  EXPECT_TRUE(builders.empty());
}

using MemoDeathTest = Memo;

TEST_F(MemoDeathTest, CheckerStopsOnBrokenLists) {
  frame(V{}.children(memo_view(1, 1), V{}));
  const Mounted good = mounted;
  mounted.nodes[1].subtree_end = 99;
  EXPECT_DEATH(memo::check_spliced(mounted, layout, lowest_key()), "subtree end inside");
  mounted = good;
  mounted.nodes[3].subtree_end = 6;
  EXPECT_DEATH(memo::check_spliced(mounted, layout, lowest_key()), "inside its parent");
  mounted = good;
  mounted.nodes[3].layout_id = mounted.nodes[2].layout_id;
  EXPECT_DEATH(memo::check_spliced(mounted, layout, lowest_key()), "unique synthetic keys");
  mounted = good;
  mounted.nodes[1].memo.reset();
  EXPECT_DEATH(memo::check_spliced(mounted, layout, lowest_key()), "inside a placeholder");
}

}  // namespace
