// What a client hears when one complete tree replaces the last.
#include <gtest/gtest.h>

#include "plat/a11y/published_tree.hpp"

namespace plat::a11y {
namespace {

using Kind = Change::Kind;
using atspi::State;

Node node(Role role, std::vector<NodeId> children = {}, std::optional<std::string> label = std::nullopt) {
  Node n;
  n.role = role;
  n.children = std::move(children);
  n.label = std::move(label);
  n.bounds = Bounds{0, 0, 10, 10};
  return n;
}

// Window 1 with a panel 1000 holding buttons 1001 and 1002.
TreeUpdate sample() {
  TreeUpdate u;
  u.tree = TreeInfo{.root = 1};
  u.nodes.emplace_back(1, node(Role::Window, {1000}, "Nivora"));
  u.nodes.emplace_back(1000, node(Role::GenericContainer, {1001, 1002}));
  u.nodes.emplace_back(1001, node(Role::Button, {}, "uno"));
  u.nodes.emplace_back(1002, node(Role::Button, {}, "dos"));
  u.focus = 1;
  return u;
}

Node& at(TreeUpdate& u, NodeId id) {
  for (auto& [i, n] : u.nodes)
    if (i == id) return n;
  throw std::out_of_range("node");
}

TEST(PublishedTree, FirstTreeAddsTheRootToTheApplication) {
  PublishedTree tree;
  const auto changes = tree.apply(sample());
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (Change{.kind = Kind::ChildAdded, .node = kApplicationObject, .child = 1}));
  ASSERT_NE(tree.find(1002), nullptr);
  EXPECT_EQ(tree.find(1002)->parent, 1000u);
  EXPECT_EQ(tree.find(1002)->index_in_parent, 1u);
  EXPECT_EQ(tree.find(1)->parent, kApplicationObject);
  EXPECT_EQ(tree.focus(), 1u);
}

TEST(PublishedTree, TheSameTreeAgainRaisesNothing) {
  PublishedTree tree;
  (void)tree.apply(sample());
  EXPECT_TRUE(tree.apply(sample()).empty());
}

TEST(PublishedTree, DifferencesBecomeEvents) {
  struct Case {
    const char* what;
    void (*change)(TreeUpdate&);
    std::vector<Change> expected;
  };
  const Case cases[] = {
      {"child removed", [](TreeUpdate& u) {
         at(u, 1000).children = {1002};
         std::erase_if(u.nodes, [](auto& e) { return e.first == 1001; });
       },
       {{.kind = Kind::ChildRemoved, .node = 1000, .child = 1001, .index = 0}}},
      {"child added", [](TreeUpdate& u) {
         at(u, 1000).children.push_back(1003);
         u.nodes.emplace_back(1003, node(Role::Label, {}, "tres"));
       },
       {{.kind = Kind::ChildAdded, .node = 1000, .child = 1003, .index = 2}}},
      {"renamed", [](TreeUpdate& u) { at(u, 1001).label = "otro"; }, {{.kind = Kind::NameChanged, .node = 1001}}},
      {"described", [](TreeUpdate& u) { at(u, 1002).description = "d"; },
       {{.kind = Kind::DescriptionChanged, .node = 1002}}},
      {"role", [](TreeUpdate& u) { at(u, 1001).role = Role::Link; }, {{.kind = Kind::RoleChanged, .node = 1001}}},
      {"moved", [](TreeUpdate& u) { at(u, 1002).bounds = Bounds{1, 1, 5, 5}; },
       {{.kind = Kind::BoundsChanged, .node = 1002}}},
      {"checked", [](TreeUpdate& u) { at(u, 1001).role = Role::CheckBox; at(u, 1001).toggled = true; },
       {{.kind = Kind::RoleChanged, .node = 1001},
        {.kind = Kind::StateChanged, .node = 1001, .state = State::Checked, .on = true},
        {.kind = Kind::StateChanged, .node = 1001, .state = State::Checkable, .on = true}}},
      {"disabled", [](TreeUpdate& u) { at(u, 1002).disabled = true; },
       {{.kind = Kind::StateChanged, .node = 1002, .state = State::Enabled, .on = false},
        {.kind = Kind::StateChanged, .node = 1002, .state = State::Sensitive, .on = false}}},
      {"focus from the root to a node", [](TreeUpdate& u) { u.focus = 1002; },
       {{.kind = Kind::StateChanged, .node = 1002, .state = State::Focused, .on = true}}},
      {"focus on a missing node stays on the root", [](TreeUpdate& u) { u.focus = 5000; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PublishedTree tree;
    (void)tree.apply(sample());
    TreeUpdate next = sample();
    c.change(next);
    EXPECT_EQ(tree.apply(std::move(next)), c.expected);
  }
}

TEST(PublishedTree, FocusMovesBetweenNodes) {
  PublishedTree tree;
  TreeUpdate a = sample();
  a.focus = 1001;
  (void)tree.apply(std::move(a));
  TreeUpdate b = sample();
  b.focus = 1002;
  const std::vector<Change> expected{
      {.kind = Kind::StateChanged, .node = 1001, .state = State::Focused, .on = false},
      {.kind = Kind::StateChanged, .node = 1002, .state = State::Focused, .on = true},
  };
  EXPECT_EQ(tree.apply(std::move(b)), expected);
  EXPECT_NE(tree.find(1002)->states & atspi::bit(State::Focused), 0u);
  EXPECT_EQ(tree.find(1001)->states & atspi::bit(State::Focused), 0u);
}

TEST(PublishedTree, AnEmptyUpdateRemovesTheRoot) {
  PublishedTree tree;
  (void)tree.apply(sample());
  const auto changes = tree.apply(TreeUpdate{.tree = TreeInfo{.root = 1}});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (Change{.kind = Kind::ChildRemoved, .node = kApplicationObject, .child = 1}));
  EXPECT_TRUE(tree.empty());
  EXPECT_EQ(tree.root(), 0u);
}

TEST(PublishedTree, DanglingAndRepeatedChildrenAreNotExposed) {
  TreeUpdate u = sample();
  at(u, 1000).children = {1001, 4242, 1001, 1000, 1002};
  at(u, 1001).children = {1002};  // already the panel's child
  PublishedTree tree;
  (void)tree.apply(std::move(u));
  EXPECT_EQ(tree.find(1000)->node.children, (std::vector<NodeId>{1001, 1002}));
  EXPECT_TRUE(tree.find(1001)->node.children.empty());
  EXPECT_EQ(tree.find(1002)->parent, 1000u);
}

TEST(PublishedTree, WithoutEventsTheTreeIsStillReplaced) {
  PublishedTree tree;
  EXPECT_TRUE(tree.apply(sample(), false).empty());
  EXPECT_EQ(tree.size(), 4u);
}

}  // namespace
}  // namespace plat::a11y
