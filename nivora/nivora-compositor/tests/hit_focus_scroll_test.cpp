// Keyboard focus order and traversal, and scroll chains: who is in a chain,
// in which order, and how much of a delta each handler passes on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nivora_compositor/render/hit.hpp"
#include "support.hpp"

namespace {

using compositor_test::TreeBuilder;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::AnyMsg;
using nivora_compositor::view::OptMsg;
using nivora_compositor::view::ScrollFn;
using nivora_compositor::view::ScrollRest;
using nivora_compositor::view::ScrollRestFn;
using R = nivora_layout::Rect;
namespace hit = nivora_compositor::render::hit;

// Small trees are put together by hand and questioned through the hit functions. The scroll tests
// go through ScrollFixture, whose handlers log each call and give fixed answers: consume() finds
// the chain under a point, feeds it a delta and returns the messages. Comparing the messages with
// the log tells who answered, who was merely asked, and with what delta. The NaN below serves as a
// bad coordinate, delta or rest.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FocusOrder, TreeOrderOfNodesWithARectangle) {
  TreeBuilder t;
  t.open(R{0, 0, 100, 100}).rare.make().focus_id = 9;
  t.leaf(std::nullopt).rare.make().focus_id = 4;  // no rectangle: left out
  t.leaf(R{0, 0, 10, 10});                        // no focus id
  t.leaf(R{0, 0, 0, 0}).rare.make().focus_id = 2;  // empty, but laid out
  t.close();
  // A second node at the top level, after the first subtree is closed, with an id that is already
  // taken.
  t.leaf(R{200, 0, 10, 10}).rare.make().focus_id = 9;
  // Duplicates stay in the list, in tree order; next_focus is what copes with them.
  EXPECT_EQ(hit::focus_order(t.mounted, t.layout), (std::vector<std::uint64_t>{9, 2, 9}));
}

TEST(NextFocus, WrapsAndRestarts) {
  constexpr std::nullopt_t none = std::nullopt;
  struct Case {
    std::vector<std::uint64_t> order;
    std::optional<std::uint64_t> current;
    bool backwards;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {{5, 7, 9}, 5, false, 7},
      {{5, 7, 9}, 7, true, 5},
      {{5, 7, 9}, 9, false, 5},     // wraps to the first
      {{5, 7, 9}, 5, true, 9},      // and back to the last
      {{5, 7, 9}, none, false, 5},  // no focus yet
      {{5, 7, 9}, none, true, 9},
      {{5, 7, 9}, 4, false, 5},  // a focus no longer in the order
      {{5, 7, 9}, 4, true, 9},
      {{}, none, false, none},
      {{}, 5, true, none},
      {{5}, 5, false, 5},
      {{5}, 5, true, 5},
      // A duplicated id counts at its first position only, so focus never
      // steps onto itself or back into a loop.
      {{5, 5, 7}, 5, false, 7},
      {{5, 5, 7}, 5, true, 7},
      {{5, 5, 7}, 7, false, 5},
      {{5, 5, 7}, 7, true, 5},
      {{5, 7, 5}, 5, false, 7},
      {{5, 7, 5}, 7, false, 5},
      {{5, 5}, 5, false, 5},
  };
  for (const Case& c : cases) {
    // Spells out the case for the failure message, since the rows have no names.
    std::string name = "[";
    for (const auto id : c.order) name += std::to_string(id) + " ";
    name += "] from " + (c.current ? std::to_string(*c.current) : "none") + (c.backwards ? " backwards" : " forwards");
    EXPECT_EQ(hit::next_focus(c.order, c.current, c.backwards), c.want) << name;
  }
}

// Walking forwards goes 3, 5, 7, 9 and round again. If the second 3 counted as a stop, the step
// from 7 would land on it and start over, and 9 would not be reached.
TEST(NextFocus, TabVisitsEveryDistinctIdOfAnOrderWithDuplicates) {
  const std::vector<std::uint64_t> order{3, 5, 5, 7, 3, 9};
  for (const bool backwards : {false, true}) {
    std::set<std::uint64_t> seen;
    std::optional<std::uint64_t> focus;
    // Eight presses go round the four distinct ids twice. The result can be dereferenced because
    // the order is not empty.
    for (int press = 0; press < 8; ++press) seen.insert(*(focus = hit::next_focus(order, focus, backwards)));
    EXPECT_EQ(seen, (std::set<std::uint64_t>{3, 5, 7, 9})) << backwards;
  }
}

TEST(ClampRest, BetweenZeroAndTheDelta) {
  struct Case {
    float rest, delta, want;
  };
  const Case cases[] = {
      {-20, -50, -20}, {-80, -50, -50}, {10, -50, 0},  // negative deltas
      {30, 50, 30},    {80, 50, 50},    {-10, 50, 0},  // positive deltas
      {0, 0, 0},       {5, 0, 0},       {-5, 0, 0},   // a zero delta passes nothing on
      {-0.0f, 50, 0},
  };
  // Equality treats -0 and 0 as the same, so the last row does not pin the sign of the zero.
  for (const Case& c : cases) EXPECT_EQ(hit::clamp_rest(c.rest, c.delta), c.want) << c.rest << " of " << c.delta;
  // A NaN rest comes out as NaN here; it is the chain that makes it scroll nothing further, as
  // RestsPassOnClampedToTheDelta shows.
  EXPECT_TRUE(std::isnan(hit::clamp_rest(kNaN, 50)));  // passed on unchanged
  EXPECT_TRUE(std::isnan(hit::clamp_rest(kNaN, -50)));
  // With a delta that is not a number there is no range to clamp to, and nothing is passed on.
  EXPECT_EQ(hit::clamp_rest(30, kNaN), 0);
}

// A list inside a panel, both scrollable; every handler call is recorded.
struct ScrollFixture {
  struct Call {
    // The label the handler was made with, not an index read from the tree; tests choose it to
    // match the node, or to differ on purpose.
    std::size_t node;
    float dx, dy;
    // Compares floats exactly, so a NaN that reached a handler would make the comparison fail.
    bool operator==(const Call&) const = default;
  };
  TreeBuilder tree;
  // Shared with the handlers, which hold their own pointer to it, so the log does not depend on
  // the fixture's address.
  std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

  // Answers with the same rest whatever delta arrives, which lets a test return rests that are
  // reversed, too large or not a number.
  ScrollRestFn rest_handler(std::size_t node, std::optional<int> msg, float rest_dx, float rest_dy) {
    return ScrollRestFn([calls = calls, node, msg, rest_dx, rest_dy](float dx, float dy) {
      calls->push_back({node, dx, dy});
      return ScrollRest{msg ? OptMsg(AnyMsg(*msg)) : std::nullopt, rest_dx, rest_dy};
    });
  }
  // An empty msg makes the handler decline: it is logged, and the delta goes on to the next in the
  // chain.
  ScrollFn scroll_handler(std::size_t node, std::optional<int> msg) {
    return ScrollFn([calls = calls, node, msg](float dx, float dy) -> OptMsg {
      calls->push_back({node, dx, dy});
      return msg ? OptMsg(AnyMsg(*msg)) : std::nullopt;
    });
  }
  // Panel 0 (on_scroll answering 100) holding list 1 (on_scroll_rest
  // answering 1 with the given rest).
  void list_in_panel(float rest_dx, float rest_dy) {
    tree.open(R{0, 0, 200, 200}).rare.make().on_scroll = scroll_handler(0, 100);
    tree.leaf(R{0, 0, 100, 100}).rare.make().on_scroll_rest = rest_handler(1, 1, rest_dx, rest_dy);
    tree.close();
  }
  // The default point (50, 50) lies inside both the list and the panel that list_in_panel lays
  // out.
  std::vector<int> consume(float dx, float dy, float x = 50, float y = 50) {
    const auto chain = hit::hit_test_scroll_chain(tree.mounted, tree.layout, x, y);
    std::vector<int> out;
    for (const AnyMsg& m : hit::consume_scroll_chain(tree.mounted, chain, dx, dy)) out.push_back(m.as<int>());
    return out;
  }
};

TEST(ScrollChain, RestsPassOnClampedToTheDelta) {
  using Call = ScrollFixture::Call;
  struct Case {
    const char* name;
    float rest_dy;
    std::vector<Call> calls;
    std::vector<int> messages;
  };
  const Case cases[] = {
      {"a rest of 30 from 50 reaches the panel", 30, {{1, 0, 50}, {0, 0, 30}}, {1, 100}},
      {"a reversed rest is clamped to 0 and the panel is not called", -10, {{1, 0, 50}}, {1}},
      {"a rest larger than the delta passes on the delta", 80, {{1, 0, 50}, {0, 0, 50}}, {1, 100}},
      {"a rest that is not a number scrolls nothing further", kNaN, {{1, 0, 50}}, {1}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, since list_in_panel adds to the tree and the log keeps growing.
    ScrollFixture f;
    f.list_in_panel(0, c.rest_dy);
    EXPECT_EQ(f.consume(0, 50), c.messages) << c.name;
    EXPECT_EQ(*f.calls, c.calls) << c.name;
  }
}

TEST(ScrollChain, RestsClampPerComponent) {
  using Call = ScrollFixture::Call;
  ScrollFixture f;
  f.list_in_panel(-20, kNaN);
  EXPECT_EQ(f.consume(-50, 40), (std::vector<int>{1, 100}));
  // Horizontally -20 lies between -50 and 0 and passes; vertically the NaN becomes 0. The panel is
  // still called, because one component is left.
  EXPECT_EQ(*f.calls, (std::vector<Call>{{1, -50, 40}, {0, -20, 0}}));
}

TEST(ScrollChain, PlainScrollHandlersTakeAllOrPassAll) {
  using Call = ScrollFixture::Call;
  ScrollFixture f;
  f.tree.open(R{0, 0, 200, 200}).rare.make().on_scroll = f.scroll_handler(0, 100);
  f.tree.open(R{0, 0, 150, 150}).rare.make().on_scroll = f.scroll_handler(1, 101);
  // Has a handler but answers no message, so the full (3, -4) is offered to node 1 unchanged.
  f.tree.leaf(R{0, 0, 100, 100}).rare.make().on_scroll = f.scroll_handler(2, std::nullopt);
  f.tree.close();
  f.tree.close();
  EXPECT_EQ(f.consume(3, -4), (std::vector<int>{101}));  // node 1 takes it all: the panel is not asked
  EXPECT_EQ(*f.calls, (std::vector<Call>{{2, 3, -4}, {1, 3, -4}}));
}

TEST(ScrollChain, BothHandlersActAsTheRestHandlerAlone) {
  using Call = ScrollFixture::Call;
  ScrollFixture f;
  f.tree.open(R{0, 0, 200, 200}).rare.make().on_scroll = f.scroll_handler(0, 100);
  MountedNode& both = f.tree.leaf(R{0, 0, 100, 100});
  // Labelled 9 although the node is 1: had this handler been called, the log would show it.
  both.rare.make().on_scroll = f.scroll_handler(9, 109);
  // No message, yet a rest of 7. For a rest handler it is the rest that decides what the panel
  // gets, not the missing message.
  both.rare.make().on_scroll_rest = f.rest_handler(1, std::nullopt, 0, 7);
  f.tree.close();
  EXPECT_EQ(f.consume(0, 10), (std::vector<int>{100}));
  EXPECT_EQ(*f.calls, (std::vector<Call>{{1, 0, 10}, {0, 0, 7}}));
}

TEST(ScrollChain, TinyAndBadDeltasReachNoHandler) {
  // The third pair has both components at 1e-4 in size, so the limit itself still counts as too
  // small.
  for (const auto& [dx, dy] : {std::pair{0.00005f, 0.0f}, std::pair{0.0f, 0.0f}, std::pair{-1e-4f, 1e-4f},
                              std::pair{kNaN, 0.0f}, std::pair{kNaN, kNaN}}) {
    ScrollFixture f;
    f.list_in_panel(0, 30);
    EXPECT_TRUE(f.consume(dx, dy).empty()) << dx << ", " << dy;
    EXPECT_TRUE(f.calls->empty()) << dx << ", " << dy;
  }
  // A NaN component beside a real one: only the real one is offered.
  ScrollFixture f;
  f.list_in_panel(0, 0);
  EXPECT_EQ(f.consume(kNaN, 5), (std::vector<int>{1}));
  // The NaN component arrives as 0, and the list's rest of 0 keeps the panel out of it.
  EXPECT_EQ(*f.calls, (std::vector<ScrollFixture::Call>{{1, 0, 5}}));
}

TEST(ScrollChain, InnermostAndTopmostFirstInPaintOrderOnly) {
  ScrollFixture f;
  TreeBuilder& t = f.tree;
  t.open(R{0, 0, 300, 300}).rare.make().on_scroll = f.scroll_handler(0, 0);  // 0
  t.open(R{0, 0, 200, 200});                                                   // 1, not scrollable
  t.leaf(R{0, 0, 100, 100}).rare.make().on_scroll_rest = f.rest_handler(2, 0, 0, 0);
  MountedNode& over = t.leaf(R{0, 0, 100, 100});  // 3: an over layer takes no precedence
  over.over_layer = true;
  over.rare.make().on_scroll = f.scroll_handler(3, 0);
  t.leaf(R{0, 0, 100, 100}).rare.make().on_scroll = f.scroll_handler(4, 0);
  t.leaf(R{150, 150, 10, 10}).rare.make().on_scroll = f.scroll_handler(5, 0);  // not under the point
  t.close();
  MountedNode& clipped = t.open(R{0, 0, 20, 20});  // 6: clips its child away from the point
  clipped.clip = true;
  t.leaf(R{0, 0, 100, 100}).rare.make().on_scroll = f.scroll_handler(7, 0);
  t.close();
  t.close();
  // Reverse paint order: siblings 4, 3 and 2 from the top down, then their ancestor 0. Node 1 has
  // no handler, and node 6 clips at 20, which keeps 7 away from (50, 50).
  EXPECT_EQ(hit::hit_test_scroll_chain(t.mounted, t.layout, 50, 50), (std::vector<std::size_t>{4, 3, 2, 0}));
  // Now the point is inside the clip, and 7 comes first because it is painted last.
  EXPECT_EQ(hit::hit_test_scroll_chain(t.mounted, t.layout, 10, 10), (std::vector<std::size_t>{7, 4, 3, 2, 0}));
  EXPECT_TRUE(hit::hit_test_scroll_chain(t.mounted, t.layout, kNaN, 10).empty());
  EXPECT_TRUE(hit::hit_test_scroll_chain(t.mounted, t.layout, 400, 10).empty());
}

TEST(ScrollChainDeathTest, AnIndexBeyondTheTreeIsAProgramFault) {
  TreeBuilder t;
  t.leaf(R{0, 0, 10, 10});
  // The tree has a single node, so index 3 is out of range. A chain must be used with the tree it
  // was found in.
  const std::vector<std::size_t> chain{3};
  // The delta of 5 is large enough not to be dropped as tiny before the chain is looked at.
  EXPECT_DEATH((void)hit::consume_scroll_chain(t.mounted, chain, 0, 5), "scroll chain index");
}

}  // namespace
