// Size-dependent builders: the first pass's sizes, expansion in pre-order,
// missing sizes and builders that return builders.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using layout_builder::BuilderSize;
using plat::flexgrid::px;

using V = View<int>;
using Seen = std::shared_ptr<std::vector<BuilderSize>>;

// A view whose builder records the size it gets and returns a leaf.
V recording(Seen seen) {
  // The lambda holds its own shared_ptr, so the record stays alive however long the view keeps the
  // builder.
  return V{}.layout_builder([seen](float w, float h) {
    seen->push_back({w, h});
    return V{}.size(px(w / 2), px(h / 2));
  });
}

TEST(LayoutBuilder, ResolveBuildsTwiceWithTheFirstPassSizes) {
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  auto seen = std::make_shared<std::vector<BuilderSize>>();
  int views = 0;
  // Makes a fresh tree on each call and counts the calls, which separates building the views from
  // running their layout builders.
  auto build = [&] {
    ++views;
    // The second builder sits in a growing wrapper and must get its own 30 × 8, not the wrapper's
    // size.
    return V{}.row().children(recording(seen).size(px(120), px(40)), V{}.grow(1).child(recording(seen).size(px(30), px(8))));
  };
  V resolved = layout_builder::resolve<int>(build, ts, 400, 300);
  EXPECT_EQ(views, 2);
  // Two entries after two builds: each builder ran once, with the sizes measured in the first pass
  // and in pre-order.
  EXPECT_EQ(*seen, (std::vector<BuilderSize>{{120, 40}, {30, 8}}));
  const Node& root = resolved.node();
  ASSERT_EQ(root.children[0]->children.size(), 1u);
  // The recording builder returns half the size it got: 120 / 2 = 60.
  EXPECT_EQ(root.children[0]->children[0]->style.size.width, px(60));
  EXPECT_FALSE(root.children[0]->rare->layout_builder);
}

TEST(LayoutBuilder, TreeWithoutBuildersIsBuiltOnce) {
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  int views = 0;
  V resolved = layout_builder::resolve<int>([&] { ++views; return V{}.child(V{}); }, ts, 400, 300);
  // Without a builder there is no size to feed back, so the second build is left out.
  EXPECT_EQ(views, 1);
  EXPECT_EQ(resolved.node().children.size(), 1u);
}

TEST(LayoutBuilder, BuildersPastTheSizesGetZero) {
  auto seen = std::make_shared<std::vector<BuilderSize>>();
  // Pre-order visits the first child, the grandchild and then the last child, which is left
  // without a size.
  NodePtr tree = V{}.children(recording(seen), V{}.child(recording(seen)), recording(seen)).into_node();
  const BuilderSize sizes[] = {{10, 20}, {30, 40}};
  std::size_t counter = 0;
  tree = layout_builder::expand_rec(std::move(tree), sizes, counter);
  // The counter moves on for each builder expanded, also past the end of the sizes.
  EXPECT_EQ(counter, 3u);
  EXPECT_EQ(*seen, (std::vector<BuilderSize>{{10, 20}, {30, 40}, {0, 0}}));
  EXPECT_EQ(tree->children[0]->children.size(), 1u);
}

// A builder returning another builder: the inner one is left for the next
// frame, and mounting remembers that it was there.
TEST(LayoutBuilder, BuilderReturningABuilderIsNotExpanded) {
  auto seen = std::make_shared<std::vector<BuilderSize>>();
  NodePtr tree = V{}.child(V{}.layout_builder([seen](float, float) { return recording(seen); })).into_node();
  // The second size is a spare: expanding the inner builder would use it, raise the counter to 2
  // and fill the record.
  const BuilderSize sizes[] = {{50, 60}, {70, 80}};
  std::size_t counter = 0;
  tree = layout_builder::expand_rec(std::move(tree), sizes, counter);
  EXPECT_EQ(counter, 1u);
  EXPECT_TRUE(seen->empty());
  render::montaje::LayoutTree layout_tree;
  render::montaje::Mounted m = render::montaje::mount(layout_tree, std::move(tree));
  // The nodes are the root, the expanded view and the view its builder returned, which still holds
  // a builder.
  ASSERT_EQ(m.nodes.size(), 3u);
  EXPECT_FALSE(m.nodes[1].has_layout_builder);
  EXPECT_TRUE(m.nodes[2].has_layout_builder);
}

}  // namespace
