// What a client hears when one complete tree replaces the last.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plat/a11y/published_tree.hpp"

namespace plat::a11y {
namespace {

using Kind = Change::Kind;
using atspi::State;

// Feeds pairs of complete trees to PublishedTree::apply and compares the returned changes, order
// included, with what a client must be told. Most tests start from one small sample and alter a
// copy of it, so the events come from that alteration alone. A second group numbers its nodes by
// position, which makes one id name different things from tree to tree, and drives a model of a
// client's cache with the events; after each step the cache may lack knowledge but must not
// contradict the tree. The rest cover the focus, empty updates, malformed child lists and
// replacing without events.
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

// The reference is good until the next node is added, since growing the list may move its
// elements. The cases therefore look a node up again for each edit.
Node& at(TreeUpdate& u, NodeId id) {
  for (auto& [i, n] : u.nodes)
    if (i == id) return n;
  // A mistyped id ends the test with an exception where a silent miss would leave the tree
  // unaltered.
  throw std::out_of_range("node");
}

// Before the first tree a client knows no id, so there is nothing to put back in its cache and no
// Added event. The root alone is announced, because its parent, the application object, is the one
// that existed before.
TEST(PublishedTree, FirstTreeAddsTheRootToTheApplication) {
  PublishedTree tree;
  const auto changes = tree.apply(sample());
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (Change{.kind = Kind::ChildAdded, .node = kApplicationObject, .child = 1}));
  ASSERT_NE(tree.find(1002), nullptr);
  EXPECT_EQ(tree.find(1002)->parent, 1000u);
  // Second in the panel's list of 1001 and 1002, counting from 0.
  EXPECT_EQ(tree.find(1002)->index_in_parent, 1u);
  EXPECT_EQ(tree.find(1)->parent, kApplicationObject);
  EXPECT_EQ(tree.focus(), 1u);
}

TEST(PublishedTree, TheSameTreeAgainRaisesNothing) {
  PublishedTree tree;
  (void)tree.apply(sample());
  EXPECT_TRUE(tree.apply(sample()).empty());
}

// Each row alters the sample once and lists the complete result. A node whose role, label, parent
// or having of actions differs is another object under the same id, and so is removed and added;
// other differences are reported as property events.
TEST(PublishedTree, DifferencesBecomeEvents) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas in the rows capture nothing.
    void (*change)(TreeUpdate&);
    std::vector<Change> expected;
  };
  // The events that put an object back in clients' caches.
  const auto replaced = [](NodeId parent, NodeId id, std::uint32_t index) {
    // The index is the same on both sides because the parent's list itself did not change.
    return std::vector<Change>{{.kind = Kind::ChildRemoved, .node = parent, .child = id, .index = index},
                               {.kind = Kind::Removed, .node = id},
                               {.kind = Kind::ChildAdded, .node = parent, .child = id, .index = index},
                               {.kind = Kind::Added, .node = id}};
  };
  // Removals come first in the old tree's order, then additions and property changes in the new
  // tree's. When the panel is replaced its buttons stay the same objects, yet they get Added
  // events: removing the panel unlinked them from it in the client's cache.
  const Case cases[] = {
      {"child removed",
       [](TreeUpdate& u) {
         // Both edits are needed: left in the tree but out of the list, 1001 would still exist
         // with the application object as its parent.
         at(u, 1000).children = {1002};
         std::erase_if(u.nodes, [](auto& e) { return e.first == 1001; });
       },
       {{.kind = Kind::ChildRemoved, .node = 1000, .child = 1001, .index = 0}, {.kind = Kind::Removed, .node = 1001}}},
      {"child added",
       [](TreeUpdate& u) {
         // The panel had two children, so the new one lands at index 2.
         at(u, 1000).children.push_back(1003);
         u.nodes.emplace_back(1003, node(Role::Label, {}, "tres"));
       },
       {{.kind = Kind::ChildAdded, .node = 1000, .child = 1003, .index = 2}, {.kind = Kind::Added, .node = 1003}}},
      {"a subtree gone: only its top leaves its parent",
       [](TreeUpdate& u) {
         // 1000 leaves a parent that stays, so that parent hears of it. The buttons' parent goes
         // as well, and they are just removed.
         at(u, 1).children = {};
         std::erase_if(u.nodes, [](auto& e) { return e.first >= 1000; });
       },
       {{.kind = Kind::ChildRemoved, .node = 1, .child = 1000, .index = 0},
        {.kind = Kind::Removed, .node = 1000},
        {.kind = Kind::Removed, .node = 1001},
        {.kind = Kind::Removed, .node = 1002}}},
      {"a subtree added: only its top joins its parent",
       [](TreeUpdate& u) {
         at(u, 1000).children.push_back(1003);
         // 1004 hangs from a node that is new itself, so no ChildAdded is raised for it.
         u.nodes.emplace_back(1003, node(Role::Group, {1004}));
         u.nodes.emplace_back(1004, node(Role::Button, {}, "cuatro"));
       },
       {{.kind = Kind::ChildAdded, .node = 1000, .child = 1003, .index = 2},
        {.kind = Kind::Added, .node = 1003},
        {.kind = Kind::Added, .node = 1004}}},
      {"renamed: another object", [](TreeUpdate& u) { at(u, 1001).label = "otro"; }, replaced(1000, 1001, 0)},
      {"role: another object", [](TreeUpdate& u) { at(u, 1001).role = Role::Link; }, replaced(1000, 1001, 0)},
      {"an action, so the Action interface: another object",
       [](TreeUpdate& u) { at(u, 1002).add_action(Action::Click); }, replaced(1000, 1002, 1)},
      {"checked: another object (the role changed)",
       [](TreeUpdate& u) {
         at(u, 1001).role = Role::CheckBox;
         // No event reports this state: a client reads the states of a new object with the rest of
         // its data. Compare the "pressed" row, where the role stays and the state is reported.
         at(u, 1001).toggled = true;
       },
       replaced(1000, 1001, 0)},
      {"moved under its sibling: another object",
       [](TreeUpdate& u) {
         // 1001 gains a child and stays the same object, as the list of children is not part of
         // what identifies one. 1002 leaves index 1 of the panel and arrives at index 0 of 1001.
         at(u, 1000).children = {1001};
         at(u, 1001).children = {1002};
       },
       {{.kind = Kind::ChildRemoved, .node = 1000, .child = 1002, .index = 1},
        {.kind = Kind::Removed, .node = 1002},
        {.kind = Kind::ChildAdded, .node = 1001, .child = 1002, .index = 0},
        {.kind = Kind::Added, .node = 1002}}},
      {"the panel replaced: its children are linked to the new object",
       [](TreeUpdate& u) { at(u, 1000).role = Role::Toolbar; },
       {{.kind = Kind::ChildRemoved, .node = 1, .child = 1000, .index = 0},
        {.kind = Kind::Removed, .node = 1000},
        {.kind = Kind::ChildAdded, .node = 1, .child = 1000, .index = 0},
        {.kind = Kind::Added, .node = 1000},
        {.kind = Kind::Added, .node = 1001},
        {.kind = Kind::Added, .node = 1002}}},
      {"described",
       [](TreeUpdate& u) { at(u, 1002).description = "d"; },
       {{.kind = Kind::DescriptionChanged, .node = 1002}}},
      {"moved",
       [](TreeUpdate& u) {
         // Still has an area, 4 by 4, so the node keeps showing and the bounds are the one
         // difference.
         at(u, 1002).bounds = Bounds{1, 1, 5, 5};
       },
       {{.kind = Kind::BoundsChanged, .node = 1002}}},
      {"pressed",
       [](TreeUpdate& u) { at(u, 1001).toggled = true; },
       {{.kind = Kind::StateChanged, .node = 1001, .state = State::Pressed, .on = true}}},
      {"disabled",
       [](TreeUpdate& u) { at(u, 1002).disabled = true; },
       {{.kind = Kind::StateChanged, .node = 1002, .state = State::Enabled, .on = false},
        {.kind = Kind::StateChanged, .node = 1002, .state = State::Sensitive, .on = false}}},
      {"focus from the root to a node",
       [](TreeUpdate& u) { u.focus = 1002; },
       {{.kind = Kind::StateChanged, .node = 1002, .state = State::Focused, .on = true}}},
      {"focus on a missing node stays on the root", [](TreeUpdate& u) { u.focus = 5000; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each row, so that no row sees what another left behind.
    PublishedTree tree;
    (void)tree.apply(sample());
    TreeUpdate next = sample();
    c.change(next);
    EXPECT_EQ(tree.apply(std::move(next)), c.expected);
  }
}

// The old holder loses the focus before the new one gets it, and each move is reported once: the
// general comparison of states leaves Focused out.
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
  // The published states must agree with the events, for a client that asks instead of listening.
  EXPECT_NE(tree.find(1002)->states & atspi::bit(State::Focused), 0u);
  EXPECT_EQ(tree.find(1001)->states & atspi::bit(State::Focused), 0u);
}

TEST(PublishedTree, TheFocusFollowsAFocusedNodeThatBecameAnotherObject) {
  struct Case {
    const char* what;
    NodeId focus_after;
    std::vector<Change> focus_events;  // after the object's own events
  };
  const Case cases[] = {
      {"the focus stays: its new object has it",
       1001,
       {{.kind = Kind::StateChanged, .node = 1001, .state = State::Focused, .on = true}}},
      // The old object left the caches: nobody waits for it to lose the focus.
      {"the focus moves on", 1002, {{.kind = Kind::StateChanged, .node = 1002, .state = State::Focused, .on = true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PublishedTree tree;
    TreeUpdate a = sample();
    a.focus = 1001;
    (void)tree.apply(std::move(a));
    TreeUpdate b = sample();
    // The new label makes 1001 another object while it holds the focus.
    at(b, 1001).label = "otro";
    b.focus = c.focus_after;
    std::vector<Change> expected{
        {.kind = Kind::ChildRemoved, .node = 1000, .child = 1001, .index = 0},
        {.kind = Kind::Removed, .node = 1001},
        {.kind = Kind::ChildAdded, .node = 1000, .child = 1001, .index = 0},
        {.kind = Kind::Added, .node = 1001},
    };
    // apply() works out the focus after going through the nodes, so these come last and a client
    // already knows the object they name.
    expected.insert(expected.end(), c.focus_events.begin(), c.focus_events.end());
    EXPECT_EQ(tree.apply(std::move(b)), expected);
  }
}

// A tree as the toolkit numbers it: the window 1 holding the top nodes, and
// every node below it 1000 + its pre-order index.
struct Spec {
  Role role = Role::GenericContainer;
  std::string label;
  bool clickable = false;
  // A vector may be declared with a type that is still incomplete, which lets Spec contain itself.
  std::vector<Spec> children;
};

// Ids depend on position, so adding or dropping one node shifts those after it, and an id can name
// something else in the next tree.
TreeUpdate numbered(const std::vector<Spec>& top) {
  TreeUpdate u;
  u.tree = TreeInfo{.root = 1};
  u.nodes.emplace_back(1, node(Role::Window, {}, "Nivora"));
  NodeId next = 1000;
  // std::function and not `auto`, because the lambda has to call itself by name.
  std::function<NodeId(const Spec&)> add = [&](const Spec& s) {
    // Taken before the children are visited, which is what makes the numbering pre-order.
    const NodeId id = next++;
    // An index and not a reference: the recursive calls append to `u.nodes` and may move its
    // elements.
    const std::size_t at = u.nodes.size();
    u.nodes.emplace_back(id, node(s.role, {}, s.label.empty() ? std::nullopt : std::optional(s.label)));
    if (s.clickable) u.nodes[at].second.add_action(Action::Click);
    for (const Spec& child : s.children) {
      // Called in a statement of its own, so that `u.nodes[at]` is looked up after the recursion
      // has finished growing the list.
      const NodeId child_id = add(child);
      u.nodes[at].second.children.push_back(child_id);
    }
    return id;
  };
  for (const Spec& s : top) {
    const NodeId id = add(s);
    u.nodes[0].second.children.push_back(id);
  }
  return u;
}

// A client's cache fed by nothing but the events, kept as the platform's
// client library keeps it: a child named by an event is an object from then
// on, knowing nothing until it is read or added; an object removed drops out
// of its parent's list and leaves its children without a parent; a child
// added goes in at its index; an object added takes its data and the slot at
// its index in its parent's list, and gets as many children slots as it has,
// unknown until read.
class Client {
 public:
  // What it holds after reading every object of `update` from `tree`.
  void read(const PublishedTree& tree, const TreeUpdate& update) {
    // Starts over: whatever an earlier tree or its events left behind is forgotten.
    objects_.clear();
    // An empty tree has root 0, and the application object is then not recorded at all.
    if (tree.root() != 0) objects_[kApplicationObject].children = std::vector<NodeId>{tree.root()};
    for (const auto& [id, unused] : update.nodes) {
      const PublishedNode* n = tree.find(id);
      if (!n) continue;
      Object& o = describe(id, *n);
      // Takes the published list, from which dangling and repeated children are already gone, and
      // not the one in the update.
      o.children = n->node.children;
    }
  }

  // Applies the events of one update to what it holds; `tree` is the tree
  // that update made (the data an added object carries).
  void hear(const std::vector<Change>& changes, const PublishedTree& tree) {
    for (const Change& c : changes) {
      switch (c.kind) {
        case Kind::ChildRemoved:
          // Merely being named creates an object, even for a child that is leaving; the Removed
          // event that follows erases it again.
          objects_.try_emplace(c.child);
          // Erased by id, so it does not matter that the event's index refers to the old list,
          // before its siblings left.
          if (auto* list = children_of(c.node)) std::erase(*list, c.child);
          break;
        case Kind::Removed: {
          auto it = objects_.find(c.node);
          if (it == objects_.end()) break;
          if (it->second.parent)
            if (auto* list = children_of(*it->second.parent)) std::erase(*list, c.node);
          // The children stay in the cache with no parent until an Added event links them again,
          // which is what the Added events for unchanged children are for.
          for (auto& [id, o] : objects_)
            if (o.parent == c.node) o.parent.reset();
          // Last, because the object's parent was still needed above.
          objects_.erase(it);
          break;
        }
        case Kind::ChildAdded: {
          objects_.try_emplace(c.child);
          auto* list = children_of(c.node);
          if (!list) break;
          // Keeps a child already listed from appearing twice after the insertion.
          std::erase(*list, c.child);
          // An index equal to the size appends; a greater one shows that the list held here is
          // incomplete.
          if (c.index > list->size()) {
            objects_[c.node].children.reset();  // it gives up the list and reads it again
            break;
          }
          list->insert(list->begin() + c.index, c.child);
          break;
        }
        case Kind::Added: {
          const PublishedNode* n = tree.find(c.node);
          ASSERT_NE(n, nullptr) << c.node;
          Object& o = describe(c.node, *n);
          if (auto* list = children_of(n->parent)) {
            // Makes room for the slot. With one child known and an index of 2, the list grows to
            // three and slot 1 stays unknown.
            if (n->index_in_parent >= list->size()) list->resize(n->index_in_parent + 1, kUnknown);
            (*list)[n->index_in_parent] = c.node;
          }
          if (!o.children) o.children.emplace();
          // Ids already known keep their places; extra ones are cut off and new slots are unknown.
          o.children->resize(n->node.children.size(), kUnknown);
          break;
        }
        // Property, state and bounds events change nothing that this cache holds.
        default: break;
      }
    }
  }

  // Everything it holds agrees with `tree`; what it does not know yet it asks.
  void expect_agrees_with(const PublishedTree& tree) const {
    for (const auto& [id, o] : objects_) {
      SCOPED_TRACE(id);
      if (id == kApplicationObject) {
        if (o.children) {
          EXPECT_EQ(*o.children, tree.root() == 0 ? std::vector<NodeId>{} : std::vector{tree.root()});
        }
        continue;
      }
      const PublishedNode* n = tree.find(id);
      // The important failure: a client would go on using an id that names nothing.
      ASSERT_NE(n, nullptr) << "an object the tree no longer has";
      // An object merely named by an event has no data yet that could be wrong.
      if (o.described) {
        EXPECT_EQ(o.role, n->node.role);
        EXPECT_EQ(o.label, n->node.label);
        EXPECT_EQ(o.actions, n->node.actions != 0);
        EXPECT_EQ(o.parent, std::optional(n->parent));
      }
      if (o.children) {
        // Must stop on a difference, since the loop indexes both lists with the same counter.
        ASSERT_EQ(o.children->size(), n->node.children.size());
        for (std::size_t i = 0; i < o.children->size(); ++i) {
          if ((*o.children)[i] != kUnknown) {
            EXPECT_EQ((*o.children)[i], n->node.children[i]) << "child " << i;
          }
        }
      }
    }
  }

 private:
  // A value that no node of these trees uses as its id.
  static constexpr NodeId kUnknown = ~NodeId{0};
  struct Object {
    bool described = false;  // role, name, interfaces and parent are known
    Role role = Role::GenericContainer;
    std::optional<std::string> label;
    bool actions = false;
    // Empty means unlinked, which is different from having the application object as parent.
    std::optional<NodeId> parent;
    // Empty means the list was not read yet, while an empty list means it is known that there are
    // no children.
    std::optional<std::vector<NodeId>> children;
  };

  // Creates the object if needed and leaves its children alone; read() and hear() each treat them
  // in their own way.
  Object& describe(NodeId id, const PublishedNode& n) {
    Object& o = objects_[id];
    o.described = true;
    o.role = n.node.role;
    o.label = n.node.label;
    o.actions = n.node.actions != 0;
    o.parent = n.parent;
    return o;
  }
  // Null both for an object not held and for one whose list is unknown; in either case there is
  // nothing to update.
  std::vector<NodeId>* children_of(NodeId id) {
    auto it = objects_.find(id);
    return it == objects_.end() || !it->second.children ? nullptr : &*it->second.children;
  }

  // A std::map, so references and pointers into one entry survive the insertion of others.
  std::map<NodeId, Object> objects_;
};

// Checks the events by their effect and not one by one: a client that read the first tree and then
// only listens must agree with each later tree.
TEST(PublishedTree, AClientThatHearsTheEventsHoldsEachNewTree) {
  const auto label = [](std::string text) { return Spec{.role = Role::Label, .label = std::move(text)}; };
  const auto button = [](std::string text) {
    return Spec{.role = Role::GenericContainer, .label = std::move(text), .clickable = true};
  };
  // First in both tabs, so its nodes keep the ids 1000 to 1002 and are the same objects
  // throughout.
  const Spec rail{.role = Role::TabList,
                  .children = {{.role = Role::Tab, .label = "la jugada", .clickable = true},
                               {.role = Role::Tab, .label = "como se juega", .clickable = true}}};
  // Follows a panel of varying size, so its ids shift: it is 1015 in the first tab and 1013 in the
  // second.
  const auto board = [&](Role role) {
    return Spec{.role = role, .children = {label("a"), label("b"), {.children = {label("c"), label("d")}}}};
  };
  // The panel of the first tab: data rows, a seed box and buttons.
  const auto first_tab = [&](std::string turns, Role board_role = Role::GenericContainer) {
    return numbered(
        {rail,
         {.children = {label("la corrida"),
                       {.children = {{.children = {label("turnos"), label(std::move(turns)), label("quedan")}},
                                     {.children = {label("nivel"), label("llano")}}}},
                       {.role = Role::TextInput, .clickable = true},
                       {.role = Role::Button, .label = "generar", .clickable = true}}},
         board(board_role)});
  };
  // The panel of the second tab: an arrow pad where the data rows were.
  const TreeUpdate second_tab = numbered(
      {rail,
       {.children = {label("mover"),
                     {.children = {{.children = {button("↑")}}, {.children = {button("←"), button("↓"), button("→")}}}},
                     label("como se lee")}},
       board(Role::GenericContainer)});
  const TreeUpdate empty{.tree = TreeInfo{.root = 1}};

  struct Case {
    const char* what;
    // The first tree is read by the client; the others reach it as events.
    std::vector<TreeUpdate> trees;
  };
  const Case cases[] = {
      {"to the second tab", {first_tab("1"), second_tab}},
      {"back to the first tab", {second_tab, first_tab("1")}},
      {"a value between two others changes", {first_tab("1"), first_tab("2")}},
      {"the board takes another role", {first_tab("1"), first_tab("1", Role::Group)}},
      {"there and back", {first_tab("1"), second_tab, first_tab("3")}},
      {"through an empty tree", {first_tab("1"), empty, second_tab}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PublishedTree tree;
    Client client;
    (void)tree.apply(c.trees.front());
    client.read(tree, c.trees.front());
    for (std::size_t i = 1; i < c.trees.size(); ++i) {
      SCOPED_TRACE(i);
      // The argument is evaluated before the call, so `tree` already holds the new nodes when
      // hear() looks up the added ones. After an empty tree there are no Added events, and the
      // client just learns the root's id.
      client.hear(tree.apply(c.trees[i]), tree);
      client.expect_agrees_with(tree);
    }
  }
}

TEST(PublishedTree, AnEmptyUpdateRemovesTheRootAndEveryObject) {
  PublishedTree tree;
  (void)tree.apply(sample());
  // The update still names 1 as its root, but with no nodes the tree's root becomes 0.
  const auto changes = tree.apply(TreeUpdate{.tree = TreeInfo{.root = 1}});
  const std::vector<Change> expected{
      {.kind = Kind::ChildRemoved, .node = kApplicationObject, .child = 1},
      {.kind = Kind::Removed, .node = 1},
      {.kind = Kind::Removed, .node = 1000},
      {.kind = Kind::Removed, .node = 1001},
      {.kind = Kind::Removed, .node = 1002},
  };
  EXPECT_EQ(changes, expected);
  EXPECT_TRUE(tree.empty());
  EXPECT_EQ(tree.root(), 0u);
}

TEST(PublishedTree, DanglingAndRepeatedChildrenAreNotExposed) {
  TreeUpdate u = sample();
  // 4242 does not exist, the second 1001 is already placed and 1000 is the panel itself. What is
  // left is 1001 and 1002, with indices counted over the children kept.
  at(u, 1000).children = {1001, 4242, 1001, 1000, 1002};
  // Nodes claim their children in the order of the update; 1000 comes before 1001, so the panel
  // keeps 1002.
  at(u, 1001).children = {1002};  // already the panel's child
  PublishedTree tree;
  (void)tree.apply(std::move(u));
  EXPECT_EQ(tree.find(1000)->node.children, (std::vector<NodeId>{1001, 1002}));
  EXPECT_TRUE(tree.find(1001)->node.children.empty());
  EXPECT_EQ(tree.find(1002)->parent, 1000u);
}

TEST(PublishedTree, WithoutEventsTheTreeIsStillReplaced) {
  PublishedTree tree;
  // False skips working out the events and nothing else; all four nodes must be there afterwards.
  EXPECT_TRUE(tree.apply(sample(), false).empty());
  EXPECT_EQ(tree.size(), 4u);
}

}  // namespace
}  // namespace plat::a11y
