// The accessibility tree built from a mounted tree, the semantics it copies,
// the node a click activates and what actions do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_ui/a11y/a11y.hpp"
#include "plat/testing/testing.hpp"

namespace nivora_ui::a11y {
namespace {

using nivora_compositor::view::AnyMsg;
using nivora_compositor::view::OptMsg;
using nivora_compositor::view::PositionFn;
using nivora_compositor::view::SharedText;
using nivora_compositor::view::TextSpec;
using plat::a11y::Action;
using plat::a11y::Role;

SharedText shared(const char* s) { return std::make_shared<const std::string>(s); }

// A mounted tree written in pre-order: open() a node, add its children,
// close() it; leaf() is open + close. Node k gets layout key k + 1 and, when
// given, its rectangle.
struct Tree {
  Mounted mounted;
  ComputedLayout layout;
  // Indices of the nodes still open, innermost last. Indices stay good when the node vector grows,
  // which references would not.
  std::vector<std::size_t> open_nodes;

  // The returned reference is good until the next `open()` or `leaf()`, which may reallocate the
  // vector. Use `at()` to reach a node after adding others.
  MountedNode& open(std::optional<nivora_layout::Rect> rect = nivora_layout::Rect{0, 0, 10, 10}) {
    const std::size_t i = mounted.nodes.size();
    mounted.nodes.emplace_back();
    MountedNode& n = mounted.nodes.back();
    n.layout_id = nivora_layout::NodeId{i + 1};
    // Without a rectangle the layout gets no entry at all, which is how the tests make a node
    // without bounds.
    if (rect) layout.insert(n.layout_id, *rect);
    open_nodes.push_back(i);
    return n;
  }
  MountedNode& leaf(std::optional<nivora_layout::Rect> rect = nivora_layout::Rect{0, 0, 10, 10}) {
    const std::size_t i = mounted.nodes.size();
    open(rect);
    close();
    return mounted.nodes[i];
  }
  // The end is the node count at the moment of closing, so it is exclusive and covers all
  // descendants. A node 1 with leaves 2 and 3 closes when there are 4 nodes and gets 4. Each call
  // needs a node still open, since `back()` on an empty vector is undefined.
  void close() {
    mounted.nodes[open_nodes.back()].subtree_end = mounted.nodes.size();
    open_nodes.pop_back();
  }
  MountedNode& at(std::size_t i) { return mounted.nodes[i]; }
};

// Replaces whatever semantics the node had. A null label leaves the label unset, so that the
// fallback to the text or the alt text can be tested.
void semantics(MountedNode& n, SemanticRole role, const char* label = nullptr) {
  n.semantics.emplace();
  n.semantics->role = role;
  if (label) n.semantics->label = shared(label);
}
void text(MountedNode& n, const char* s) {
  TextSpec t;
  t.text = s;
  n.text = std::move(t);
}
// The payload is a plain int, which the tests read back with `as<int>()`; another type here would
// need another read there.
void click(MountedNode& n, int msg) { n.on_click = OptMsg(std::in_place, msg); }

// `focused` is an index into the mounted nodes, not a focus id; `focused_index` does that
// translation first.
plat::a11y::TreeUpdate build(const Tree& t, std::optional<std::size_t> focused = std::nullopt) {
  return build_tree(t.mounted, t.layout, focused, kRootName, kTreeId);
}
// Looks the id up instead of relying on the order of the list. A missing id throws, which fails
// the test. The result points into `u`, so `u` must be a named value that outlives it.
const plat::a11y::Node& node(const plat::a11y::TreeUpdate& u, plat::a11y::NodeId id) {
  for (const auto& [i, n] : u.nodes)
    if (i == id) return n;
  throw std::out_of_range("node");
}

TEST(BuildTree, AnEmptyTreeIsTheBareWindow) {
  const auto u = build(Tree{});
  ASSERT_EQ(u.nodes.size(), 1u);
  EXPECT_EQ(u.nodes[0].first, kRootId);
  EXPECT_EQ(u.nodes[0].second.role, Role::Window);
  EXPECT_EQ(u.nodes[0].second.label, "Nivora");
  EXPECT_TRUE(u.nodes[0].second.children.empty());
  // With nothing focused the focus rests on the window itself, so the update names a node that is
  // in its list.
  EXPECT_EQ(u.focus, kRootId);
  ASSERT_TRUE(u.tree.has_value());
  EXPECT_EQ(u.tree->root, kRootId);
  EXPECT_FALSE(u.tree->toolkit_name.has_value());
  EXPECT_EQ(u.tree_id, plat::a11y::TreeId{});
}

TEST(BuildTree, IdsChildrenBoundsAndFocus) {
  Tree t;
  t.open(nivora_layout::Rect{0, 0, 300, 200});   // 0
  t.open(nivora_layout::Rect{10, 10, 100, 50});  //   1
  t.leaf();                                      //     2
  t.leaf();                                      //     3
  t.close();
  t.leaf(std::nullopt);                          //   4, no rectangle
  t.close();
  t.at(3).rare.make().focus_id = 77;
  // Focus id 77 sits on node 3, so the index is 3 and the published focus is 1003.
  const auto u = build(t, focused_index(t.mounted, 77));
  // Five mounted nodes plus the window.
  ASSERT_EQ(u.nodes.size(), 6u);
  EXPECT_EQ(u.nodes[0].second.children, (std::vector<plat::a11y::NodeId>{1000}));
  // Just the direct children: node 1's subtree ends at 4, so the next sibling is node 4, and nodes
  // 2 and 3 appear under 1001 instead.
  EXPECT_EQ(node(u, 1000).children, (std::vector<plat::a11y::NodeId>{1001, 1004}));
  EXPECT_EQ(node(u, 1001).children, (std::vector<plat::a11y::NodeId>{1002, 1003}));
  // A rectangle is position and size, bounds are two corners: 10 + 100 = 110 and 10 + 50 = 60.
  EXPECT_EQ(node(u, 1001).bounds, (plat::a11y::Bounds{10, 10, 110, 60}));
  EXPECT_FALSE(node(u, 1004).bounds.has_value());
  EXPECT_TRUE(node(u, 1003).supports(Action::Focus));
  EXPECT_FALSE(node(u, 1002).supports(Action::Focus));
  EXPECT_EQ(u.focus, 1003u);
  EXPECT_EQ(build(t, focused_index(t.mounted, 78)).focus, kRootId) << "no node carries the focus id";
}

TEST(BuildTree, BoundsAreSummedInSinglePrecision) {
  Tree t;
  // At 2^24 neighbouring floats are 2 apart, so adding a height of 1 is lost. Widening to double
  // before the sum would give 16777217 and fail the check below.
  t.leaf(nivora_layout::Rect{0.1f, 16777216.0f, 0.2f, 1.0f});
  const auto u = build(t);
  const auto b = *node(u, 1000).bounds;
  // The expected value is also summed as float and widened afterwards; the sum of the two widened
  // values is a slightly different double.
  EXPECT_EQ(b.x1, static_cast<double>(0.1f + 0.2f));
  EXPECT_EQ(b.y1, 16777216.0) << "2^24 + 1 rounds back in f32";
}

TEST(BuildTree, RolesAndLabels) {
  // Each case changes a single leaf, which becomes node 1000. The label is compared as an
  // optional, so a missing label and an empty one are different results.
  struct Case {
    const char* what;
    void (*make)(MountedNode&);
    Role role;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {"no semantics, no text", [](MountedNode&) {}, Role::GenericContainer, std::nullopt},
      {"no semantics, text", [](MountedNode& n) { text(n, "hola"); }, Role::GenericContainer, "hola"},
      {"no semantics: alt text is not used", [](MountedNode& n) { n.rare.make().alt_text = shared("alt"); },
       Role::GenericContainer, std::nullopt},
      {"semantics label wins over text", [](MountedNode& n) {
         semantics(n, SemanticRole::Button, "Sumar");
         text(n, "+");
       },
       Role::Button, "Sumar"},
      {"semantics without label takes the text", [](MountedNode& n) {
         // All three sources compete here except the label: the text must win over the alt text.
         semantics(n, SemanticRole::Heading);
         text(n, "Título");
         n.rare.make().alt_text = shared("alt");
       },
       Role::Heading, "Título"},
      {"without text the alt text", [](MountedNode& n) {
         semantics(n, SemanticRole::Image);
         n.rare.make().alt_text = shared("tablero");
       },
       Role::Image, "tablero"},
      {"text area", [](MountedNode& n) { semantics(n, SemanticRole::TextArea); }, Role::MultilineTextInput,
       std::nullopt},
      {"progress bar", [](MountedNode& n) { semantics(n, SemanticRole::ProgressBar); }, Role::ProgressIndicator,
       std::nullopt},
      {"generic", [](MountedNode& n) { semantics(n, SemanticRole::Generic); }, Role::GenericContainer, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    c.make(t.leaf());
    const auto u = build(t);
    const auto& n = node(u, 1000);
    EXPECT_EQ(n.role, c.role);
    EXPECT_EQ(n.label, c.label);
  }
}

TEST(BuildTree, EveryRoleHasItsPlatformRole) {
  // Both enumerations must list the shared roles in the same order with the same numbers. A role
  // inserted in the middle of one of them breaks this test.
  for (std::uint8_t v = 0; v < nivora_compositor::view::kSemanticRoleCount; ++v)
    EXPECT_EQ(static_cast<int>(role_of(static_cast<SemanticRole>(v))), v);
}

TEST(BuildTree, ARoleNumberOutsideTheEnumerationIsAGenericContainer) {
  // The count itself is the first number outside the enumeration, so the boundary is covered as
  // well as the far end of a byte.
  for (const int v : {int{nivora_compositor::view::kSemanticRoleCount}, 200, 255})
    EXPECT_EQ(role_of(static_cast<SemanticRole>(v)), plat::a11y::Role::GenericContainer) << v;
}

TEST(ApplySemantics, CopiesTheRecord) {
  // `make` fills the source record and `check` looks at a fresh node after the copy, so whatever
  // the record leaves unset must show as the node's default.
  struct Case {
    const char* what;
    void (*make)(SemanticsSpec&);
    void (*check)(const plat::a11y::Node&);
  };
  const Case cases[] = {
      {"texts", [](SemanticsSpec& s) {
         s.label = shared("l");
         s.description = shared("d");
         s.value = shared("v");
       },
       [](const plat::a11y::Node& n) {
         EXPECT_EQ(n.label, "l");
         EXPECT_EQ(n.description, "d");
         EXPECT_EQ(n.value, "v");
       }},
      {"checked false wins over pressed true", [](SemanticsSpec& s) {
         // The result must be an engaged false, not an empty state: comparing an empty optional
         // with false would fail.
         s.checked = false;
         s.pressed = true;
       },
       [](const plat::a11y::Node& n) { EXPECT_EQ(n.toggled, false); }},
      {"pressed alone", [](SemanticsSpec& s) { s.pressed = true; },
       [](const plat::a11y::Node& n) { EXPECT_EQ(n.toggled, true); }},
      {"neither: no toggled state", [](SemanticsSpec&) {},
       [](const plat::a11y::Node& n) {
         EXPECT_FALSE(n.toggled.has_value());
         EXPECT_FALSE(n.expanded.has_value());
         EXPECT_FALSE(n.label.has_value());
       }},
      {"expanded false", [](SemanticsSpec& s) { s.expanded = false; },
       [](const plat::a11y::Node& n) { EXPECT_EQ(n.expanded, false); }},
      {"flags only when true", [](SemanticsSpec& s) {
         s.disabled = true;
         // A false flag has to look the same as one that was not given.
         s.read_only = false;
         s.required = true;
       },
       [](const plat::a11y::Node& n) {
         EXPECT_TRUE(n.disabled);
         EXPECT_FALSE(n.read_only);
         EXPECT_TRUE(n.required);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SemanticsSpec s;
    c.make(s);
    plat::a11y::Node n;
    apply_semantics(n, s);
    c.check(n);
  }
}

TEST(ClickTarget, Table) {
  // `index` is the node clicked and `expected` the node whose handler should run, both positions
  // in pre-order.
  struct Case {
    const char* what;
    Tree (*make)();
    std::size_t index;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"past the end", [] { Tree t; click(t.leaf(), 1); return t; }, 1, std::nullopt},
      {"a node with a click message", [] { Tree t; click(t.leaf(), 1); return t; }, 0, 0},
      {"a node with only on_click_at", [] {
         Tree t;
         // The handler returns no message, yet the node is still the target: the choice goes by
         // the handler's presence, not by its result.
         t.leaf().rare.make().on_click_at = PositionFn([](float, float, float, float) { return OptMsg(); });
         return t;
       },
       0, 0},
      {"a transparent node does not reach into its children", [] {
         Tree t;
         // The parent has no semantics, so it is not an element of its own. Its child is published
         // as a separate click target and the parent needs none.
         t.open();
         click(t.leaf(), 1);
         t.close();
         return t;
       },
       0, std::nullopt},
      {"a button wrapping one generic child with a click", [] {
         Tree t;
         semantics(t.open(), SemanticRole::Button, "Sumar");
         // The explicit Generic role counts as transparent here, just like having no semantics, so
         // the button may use this child's click.
         semantics(t.leaf(), SemanticRole::Generic);
         click(t.at(1), 1);
         t.close();
         return t;
       },
       0, 1},
      {"the same button wrapping two clickable children", [] {
         // Two candidates leave no single meaning for a click on the button, so neither is chosen.
         Tree t;
         semantics(t.open(), SemanticRole::Button, "Sumar");
         click(t.leaf(), 1);
         click(t.leaf(), 2);
         t.close();
         return t;
       },
       0, std::nullopt},
      {"elements of their own are skipped, their descendants are not", [] {
         Tree t;
         semantics(t.open(), SemanticRole::Group, "grupo");  // 0
         semantics(t.open(), SemanticRole::Button, "b");     //   1, has its own click
         // The inner button is an element with its own click, so it is no candidate for the group.
         // The search still goes on below it and finds node 2, the one candidate left.
         click(t.at(1), 1);
         click(t.leaf(), 2);                                  //     2, transparent
         t.close();
         t.close();
         return t;
       },
       0, 2},
      {"an element without clickable descendants", [] {
         Tree t;
         semantics(t.open(), SemanticRole::Label, "x");
         t.leaf();
         t.close();
         return t;
       },
       0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tree t = c.make();
    EXPECT_EQ(click_target(t.mounted, c.index), c.expected);
  }
}

TEST(BuildTree, ClickActionFollowsTheClickTarget) {
  Tree t;
  semantics(t.open(), SemanticRole::Button, "uno");  // 0
  click(t.leaf(), 1);                               //   1
  t.close();
  semantics(t.open(), SemanticRole::Button, "dos");  // 2
  click(t.leaf(), 2);                               //   3
  click(t.leaf(), 3);                               //   4
  t.close();
  // Two roots in one list: build the tree of each.
  const auto u = build(t);
  // The first button reaches its single clickable child. The second one has two, so it must not
  // offer an action that would then be ignored.
  EXPECT_TRUE(node(u, 1000).supports(Action::Click));
  EXPECT_TRUE(node(u, 1001).supports(Action::Click));
  EXPECT_FALSE(node(u, 1002).supports(Action::Click));
}

TEST(ResolveAction, Table) {
  // 0 group, 1 button (one generic clickable child 2), 3 node with on_click_at
  // and a rectangle, 4 focusable node, 5 on_click_at without rectangle.
  Tree t;
  semantics(t.open(nivora_layout::Rect{0, 0, 500, 500}), SemanticRole::Group, "g");
  semantics(t.open(), SemanticRole::Button, "Sumar");
  click(t.leaf(), 42);
  t.close();
  // Returns its arguments as the message, so the computed centre and size can be compared
  // directly.
  t.leaf(nivora_layout::Rect{100, 100, 40, 20}).rare.make().on_click_at =
      PositionFn([](float x, float y, float w, float h) {
        return OptMsg(std::in_place, std::vector<float>{x, y, w, h});
      });
  t.leaf().rare.make().focus_id = 9;
  // Still a click target by its handler, but without a rectangle there is no size from which to
  // work out a centre.
  t.leaf(std::nullopt).rare.make().on_click_at =
      PositionFn([](float, float, float, float) { return OptMsg(std::in_place, 1); });
  t.close();

  // Ignored actions and focus moves both come back as nullopt, so a wrong kind of result shows up
  // as a failed comparison with the expected number.
  auto dispatched_int = [&](A11yAction a, std::uint64_t id) -> std::optional<int> {
    auto r = resolve_action(t.mounted, t.layout, a, id);
    if (auto* d = std::get_if<Dispatch>(&r)) return d->msg.as<int>();
    return std::nullopt;
  };
  auto ignored = [&](A11yAction a, std::uint64_t id) {
    return std::holds_alternative<Ignore>(resolve_action(t.mounted, t.layout, a, id));
  };

  EXPECT_EQ(dispatched_int(A11yAction::Click, 1001), 42) << "the button dispatches its child's message";
  EXPECT_EQ(dispatched_int(A11yAction::Click, 1002), 42);
  auto centre = resolve_action(t.mounted, t.layout, A11yAction::Click, 1003);
  ASSERT_TRUE(std::holds_alternative<Dispatch>(centre));
  // Half of 40 × 20 gives 20,10 inside the node; its place at 100,100 plays no part.
  EXPECT_EQ(std::get<Dispatch>(centre).msg.as<std::vector<float>>(), (std::vector<float>{20, 10, 40, 20}));
  EXPECT_TRUE(ignored(A11yAction::Click, 1005)) << "on_click_at without a rectangle gives no message";
  EXPECT_TRUE(ignored(A11yAction::Click, 1000)) << "the group has two click targets below it";
  // Ids below 1000 need their own check, because subtracting 1000 from an unsigned 999 would wrap
  // around to a huge index.
  EXPECT_TRUE(ignored(A11yAction::Click, 999));
  EXPECT_TRUE(ignored(A11yAction::Click, 1));
  // With six nodes this is 1006, the first id past the last node.
  EXPECT_TRUE(ignored(A11yAction::Click, 1000 + t.mounted.nodes.size()));
  EXPECT_TRUE(ignored(A11yAction::Focus, 1000 + t.mounted.nodes.size()));
  EXPECT_TRUE(ignored(A11yAction::Other, 1001));

  auto focus = resolve_action(t.mounted, t.layout, A11yAction::Focus, 1004);
  ASSERT_TRUE(std::holds_alternative<MoveFocus>(focus));
  EXPECT_EQ(std::get<MoveFocus>(focus).focus, 9u);
  // Clearing the focus is a `MoveFocus` with no id, not an `Ignore`: the runtime has to act on it.
  auto clear = resolve_action(t.mounted, t.layout, A11yAction::Focus, 1001);
  ASSERT_TRUE(std::holds_alternative<MoveFocus>(clear));
  EXPECT_FALSE(std::get<MoveFocus>(clear).focus.has_value()) << "a node without focus id clears the focus";
}

TEST(AdapterCell, PostingHandlersTagTheWindow) {
  std::vector<A11yEvent> seen;
  // The three handlers get their own copies of this lambda, but all of them append to the same
  // vector, so the order of the calls is kept.
  auto keep = [&seen](A11yEvent e) { seen.push_back(std::move(e)); };
  const auto h = posting_handlers(7, keep, keep, keep);
  h.activated();
  // The platform's request is translated on the way: the action into the runtime's own
  // enumeration, while target and data pass through as they are.
  h.action(plat::a11y::ActionRequest{Action::Focus, 1003, "x"});
  h.deactivated();
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& e : seen) EXPECT_EQ(e.window_id, 7u);
  EXPECT_TRUE(std::holds_alternative<A11yEvent::InitialTreeRequested>(seen[0].kind));
  const auto& r = std::get<A11yEvent::ActionRequested>(seen[1].kind);
  EXPECT_EQ(r.action, A11yAction::Focus);
  EXPECT_EQ(r.target, 1003u);
  EXPECT_EQ(r.data, "x");
  EXPECT_TRUE(std::holds_alternative<A11yEvent::Deactivated>(seen[2].kind));
}

TEST(AdapterCell, PublishingWithoutAssistiveTechnologyBuildsNothing) {
  // No session bus: the adapter never becomes active.
  plat::testing::TempDir runtime;
  // Both variables must be set before the adapter is built. Unsetting the address is not enough,
  // since a D-Bus client may also look for a socket in the runtime directory, which is therefore
  // pointed at an empty temporary one.
  plat::testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  plat::testing::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
  int posted = 0;
  auto count = [&posted](A11yEvent) { ++posted; };
  AdapterCell cell(std::make_unique<plat::a11y::Adapter>("prueba", posting_handlers(1, count, count, count)));
  Tree t;
  t.leaf();
  publish_tree(cell, t.mounted, t.layout, std::nullopt);
  publish_tree(cell, t.mounted, t.layout, std::nullopt);  // the cell is free again
  // Neither building the adapter nor publishing may call the handlers while nobody is listening.
  EXPECT_EQ(posted, 0);
}

}  // namespace
}  // namespace nivora_ui::a11y
