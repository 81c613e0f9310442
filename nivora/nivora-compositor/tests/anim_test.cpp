// Implicit animations and exit ghosts, driven frame by frame with injected
// instants: tables of (instant → value), ghosts and underlays, and the inputs
// that used to keep a window redrawing or keep stale state alive.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "nivora_compositor/anim/implicit.hpp"
#include "plat/scene/replay.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_compositor::anim::AnimEntry;
using nivora_compositor::anim::AnimProps;
using nivora_compositor::anim::AnimRegistry;
using nivora_compositor::anim::ease_out_cubic;
using nivora_compositor::anim::Ghost;
using nivora_compositor::anim::Instant;
using nivora_compositor::anim::LiveExitNode;
using nivora_compositor::render::montaje::Mounted;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::AnimSpec;
using nivora_compositor::view::Color;
using plat::geom::Affine;
using plat::scene::Scene;
using R = nivora_layout::Rect;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kGreen{0, 1, 0, 1};

// Instants are counted from the clock's epoch, so a test sets any time it needs and does not
// depend on real time.
Instant at(std::chrono::milliseconds ms) { return Instant{} + ms; }
// Progress equals elapsed time over duration here, which lets expected values be worked out by
// hand.
float linear(float t) { return t; }

// Under the default easing, half the duration gives a progress of 0.875, the factor the colour
// tests mix with.
AnimSpec spec(std::uint64_t key, std::chrono::milliseconds duration, float (*easing)(float) = ease_out_cubic) {
  AnimSpec s;
  s.key = key;
  s.duration = duration;
  s.easing = easing;
  return s;
}

// What one animated node carries in a frame.
struct Shown {
  AnimSpec anim;
  std::optional<Affine> transform = std::nullopt;
  std::optional<float> alpha = std::nullopt;
  double radius = 0;
  std::optional<Color> background = std::nullopt;
};

// A root without animation and one 100 × 40 leaf per entry, side by side.
struct Frame {
  // The frame owns the tree, and node() and mounted() return references into it, so they must not
  // be used after the frame is gone.
  compositor_test::TreeBuilder tree;
  explicit Frame(const std::vector<Shown>& shown) {
    tree.open(R{0, 0, 1000, 100});
    float x = 0;
    for (const Shown& s : shown) {
      MountedNode& n = tree.leaf(R{x, 0, 100, 40});
      // make() gives the leaf its rare record, where the animation spec and the transform live.
      n.rare.make().anim = s.anim;
      n.rare.make().transform = s.transform;
      n.alpha = s.alpha;
      n.radius = s.radius;
      n.background = s.background;
      x += 100;
    }
    tree.close();
  }
  // The root takes index 0, so leaf k sits at k + 1.
  MountedNode& node(std::size_t k) { return tree.node(k + 1); }
  Mounted& mounted() { return tree.mounted; }
};

void expect_colour(const std::optional<Color>& c, Color expected) {
  // A failed ASSERT leaves this helper, not the calling test. It keeps the lines below from
  // reading an empty optional.
  ASSERT_TRUE(c.has_value());
  EXPECT_FLOAT_EQ(c->r, expected.r);
  EXPECT_FLOAT_EQ(c->g, expected.g);
  EXPECT_FLOAT_EQ(c->b, expected.b);
  EXPECT_FLOAT_EQ(c->a, expected.a);
}

// Blends each channel on its own, alpha included: mix(kRed, kBlue, 0.875f) is (0.125, 0, 0.875,
// 1).
Color mix(Color a, Color b, float p) {
  return {a.r + (b.r - a.r) * p, a.g + (b.g - a.g) * p, a.b + (b.b - a.b) * p, a.a + (b.a - a.a) * p};
}

// A scene holding one red square, as a painted snapshot.
Scene square() {
  // In dumps this square shows as the path M0,0 L10,0 L10,10 L0,10 Z, which the ghost tests look
  // for.
  Scene s;
  s.fill(plat::scene::FillRule::NonZero, Affine{}, kRed, std::nullopt, plat::geom::Rect{0, 0, 10, 10});
  return s;
}

// Input outside 0 to 1 is clamped and NaN counts as 0. In between, 0.5 gives 1 - 0.5³ = 0.875.
TEST(EaseOutCubic, Table) {
  struct Case {
    float t;
    float expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{0, 0}, Case{0.5f, 0.875f}, Case{1, 1}, Case{-0.5f, 0}, Case{-1e30f, 0}, Case{2, 1},
                        Case{1e30f, 1}, Case{nan, 0}})
    EXPECT_FLOAT_EQ(ease_out_cubic(c.t), c.expected) << "t=" << c.t;
}

TEST(AnimEntryValue, StartAfterNowAndZeroDuration) {
  AnimEntry e;
  e.from.radius = 0;
  e.to.radius = 10;
  e.start = at(100ms);
  e.duration = 200ms;
  e.easing = linear;
  // A start after now counts as no time elapsed.
  EXPECT_DOUBLE_EQ(e.value(at(50ms)).radius, 0);
  EXPECT_FALSE(e.done(at(50ms)));
  // 200 ms is 100 ms into a run of 200, so the radius is half of 10.
  EXPECT_DOUBLE_EQ(e.value(at(200ms)).radius, 5);
  EXPECT_TRUE(e.done(at(300ms)));
  // Zero and negative durations are complete at once, without the easing.
  e.easing = nullptr;
  for (auto d : {0ns, -5ns}) {
    e.duration = d;
    // The start at 100 ms still lies ahead, yet the end value is expected: a duration of zero or
    // less outweighs a start after now.
    EXPECT_DOUBLE_EQ(e.value(at(0ms)).radius, 10);
    EXPECT_TRUE(e.done(at(0ms)));
  }
}

TEST(AnimEntryValue, AbsentSidesStandForIdentityAndOpaque) {
  AnimEntry e;
  e.duration = 100ms;
  e.easing = linear;
  e.to.alpha = 0.5f;  // absent → 0.5 animates from 1
  e.to.transform = Affine::translate(10, 0);
  const AnimProps half = e.value(at(50ms));
  // Half way from the implied 1 to 0.5 is 0.75, and half way from identity to a shift of 10 is 5.
  EXPECT_FLOAT_EQ(*half.alpha, 0.75f);
  EXPECT_EQ(*half.transform, Affine::translate(5, 0));

  std::swap(e.from, e.to);  // 0.5 → absent animates to 1
  const AnimProps back = e.value(at(50ms));
  EXPECT_FLOAT_EQ(*back.alpha, 0.75f);
  EXPECT_EQ(*back.transform, Affine::translate(5, 0));
  // The background is absent on both sides, so it must stay absent rather than turn into some
  // default colour.
  EXPECT_FALSE(e.value(at(100ms)).background.has_value());
}

class Implicit : public ::testing::Test {
 protected:
  // The registry is the state that carries over between steps, since each call of shown_at builds
  // a new frame. Every test gets a fresh fixture and so starts with an empty registry.
  AnimRegistry registry;

  // Reconciles one frame of one node and returns what it shows.
  bool step(Frame& frame, std::chrono::milliseconds ms) { return registry.reconcile(frame.mounted(), at(ms)); }
  // Returns a copy of the node, because the frame it belongs to is destroyed on return.
  MountedNode shown_at(const Shown& s, std::chrono::milliseconds ms, bool* running = nullptr) {
    Frame f({s});
    const bool r = step(f, ms);
    if (running) *running = r;
    return f.node(0);
  }
};

TEST_F(Implicit, BackgroundRedToBlueTable) {
  const AnimSpec s = spec(1, 300ms);
  // The first sight of a key shows its values at once. This frame gives the change to blue a
  // colour to start from.
  shown_at({s, {}, {}, 0, kRed}, 0ms);
  struct Case {
    std::chrono::milliseconds ms;
    Color expected;
    bool running;
  };
  // The target changes at 0 ms (frame above showed red); the table follows.
  const std::vector<Case> table = {
      {0ms, kRed, true},
      {150ms, mix(kRed, kBlue, 0.875f), true},
      {300ms, kBlue, false},
      {450ms, kBlue, false},
  };
  // The rows run in order on one registry. Sending blue again with the same key is no new change,
  // so the run begun at 0 ms goes on to its end at 300 ms.
  for (const Case& c : table) {
    bool running = false;
    const MountedNode n = shown_at({s, {}, {}, 0, kBlue}, c.ms, &running);
    expect_colour(n.background, c.expected);
    EXPECT_EQ(running, c.running) << c.ms.count() << " ms";
  }
}

// A new target in mid-run starts from the colour on screen and gets the whole 300 ms again, so the
// run that was due to end at 300 ms now ends at 450 ms.
TEST_F(Implicit, RetargetContinuesFromScreenWithFullDuration) {
  const AnimSpec s = spec(1, 300ms);
  shown_at({s, {}, {}, 0, kRed}, 0ms);
  shown_at({s, {}, {}, 0, kBlue}, 0ms);
  const Color on_screen = mix(kRed, kBlue, 0.875f);
  // The frame that brings the new target must still show the old mix; anything else would be a
  // visible jump.
  expect_colour(shown_at({s, {}, {}, 0, kGreen}, 150ms).background, on_screen);
  // 150 ms after the retarget is half of the new run, hence 0.875 of the way from the screen
  // colour to green.
  expect_colour(shown_at({s, {}, {}, 0, kGreen}, 300ms).background, mix(on_screen, kGreen, 0.875f));
  bool running = false;
  shown_at({s, {}, {}, 0, kGreen}, 449ms, &running);
  // 449 ms is 299 ms into the run, one short of its end.
  EXPECT_TRUE(running);
  expect_colour(shown_at({s, {}, {}, 0, kGreen}, 450ms, &running).background, kGreen);
  EXPECT_FALSE(running);
}

TEST_F(Implicit, OpacityAndRadiusTable) {
  const AnimSpec s = spec(1, 100ms, linear);
  // Puts an absent opacity and a radius of 0 on record as the state the first row animates away
  // from.
  shown_at({s, {}, {}, 0, {}}, 0ms);
  struct Case {
    std::chrono::milliseconds ms;
    std::optional<float> target;
    double radius;
    std::optional<float> alpha;
    double shown_radius;
  };
  // Two runs on one registry: the change at 0 ms ends at 100 ms and the one at 200 ms ends at 300
  // ms. The radius target stays 8 in the second run, so it holds still while the opacity moves.
  const std::vector<Case> table = {
      {0ms, 0.5f, 8, 1.0f, 0},       // absent → 0.5 starts at 1
      {50ms, 0.5f, 8, 0.75f, 4},
      {100ms, 0.5f, 8, 0.5f, 8},
      {200ms, std::nullopt, 8, 0.5f, 8},  // 0.5 → absent starts at 0.5
      {250ms, std::nullopt, 8, 0.75f, 8},
      {300ms, std::nullopt, 8, std::nullopt, 8},
  };
  for (const Case& c : table) {
    const MountedNode n = shown_at({s, {}, c.target, c.radius, {}}, c.ms);
    // Presence is compared apart from the value, because a finished fade to absent must leave no
    // opacity at all, not an opacity of 1.
    EXPECT_EQ(n.alpha.has_value(), c.alpha.has_value()) << c.ms.count();
    if (n.alpha && c.alpha) {
      EXPECT_FLOAT_EQ(*n.alpha, *c.alpha) << c.ms.count();
    }
    EXPECT_DOUBLE_EQ(n.radius, c.shown_radius) << c.ms.count();
  }
}

// With a colour on one side only there is nothing to mix, so the new state shows from the first
// frame of the change, both when the colour appears and when it goes.
TEST_F(Implicit, BackgroundAddedOrRemovedIsNotBlended) {
  const AnimSpec s = spec(1, 300ms);
  shown_at({s, {}, {}, 0, {}}, 0ms);
  bool running = false;
  expect_colour(shown_at({s, {}, {}, 0, kRed}, 10ms, &running).background, kRed);
  EXPECT_TRUE(running);  // the change still runs its course, showing the new state
  // By 400 ms the run begun at 10 ms is over, so this is a new change, from red to no background.
  EXPECT_FALSE(shown_at({s, {}, {}, 0, {}}, 400ms).background.has_value());
}

TEST_F(Implicit, TransformAnimatesCoefficientByCoefficient) {
  const AnimSpec s = spec(1, 200ms, linear);
  shown_at({s, {}, {}, 0, {}}, 0ms);
  const MountedNode n = shown_at({s, Affine::scale(3), {}, 0, {}}, 100ms);
  EXPECT_EQ(n.rare->transform, Affine{}) << "the change starts now, from identity";
  // 100 ms into 200, the coefficients are half way from 1 to 3, which is a scale of 2.
  EXPECT_EQ(shown_at({s, Affine::scale(3), {}, 0, {}}, 200ms).rare->transform, Affine::scale(2));
  EXPECT_EQ(shown_at({s, Affine::scale(3), {}, 0, {}}, 300ms).rare->transform, Affine::scale(3));
}

// With appear set, a key seen for the first time starts from opacity 0 and the enter transform,
// unlike the plain keys above. The row at 150 ms checks that the entrance does not start over.
TEST_F(Implicit, AppearFadesInOnceFromEnter) {
  AnimSpec s = spec(1, 100ms, linear);
  s.appear = true;
  s.enter = Affine::translate(0, 20);
  struct Case {
    std::chrono::milliseconds ms;
    float alpha;
    double dy;
  };
  for (const Case& c : {Case{0ms, 0, 20}, Case{50ms, 0.5f, 10}, Case{100ms, 1, 0}, Case{150ms, 1, 0}}) {
    const MountedNode n = shown_at({s, {}, {}, 0, {}}, c.ms);
    // Once done the node shows its own values: no opacity, no transform.
    EXPECT_FLOAT_EQ(n.alpha.value_or(1), c.alpha) << c.ms.count();
    // The f coefficient is the vertical shift, which goes from 20 to 0; a missing transform reads
    // as identity, with a shift of 0.
    EXPECT_DOUBLE_EQ(n.rare->transform.value_or(Affine{}).f, c.dy) << c.ms.count();
  }
}

TEST_F(Implicit, ZeroDurationNeverAnimates) {
  const AnimSpec s = spec(1, 0ms);
  // Starts as true, so the false expected below must come from the reconcile call.
  bool running = true;
  shown_at({s, {}, {}, 0, kRed}, 0ms, &running);
  EXPECT_FALSE(running);
  const MountedNode n = shown_at({s, {}, 0.3f, 5, kBlue}, 1ms, &running);
  EXPECT_FALSE(running);
  expect_colour(n.background, kBlue);
  EXPECT_FLOAT_EQ(*n.alpha, 0.3f);
  EXPECT_DOUBLE_EQ(n.radius, 5);
}

// NaN differs from itself, so a plain comparison would see a change in each frame and keep the
// window redrawing.
TEST_F(Implicit, UnchangedNanTargetLetsTheWindowIdle) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const AnimSpec s = spec(1, 300ms);
  bool running = false;
  shown_at({s, {}, {}, 0, {}}, 0ms);
  shown_at({s, {}, {}, nan, {}}, 10ms, &running);
  EXPECT_TRUE(running);  // a real change to NaN animates once
  // The run begun at 10 ms ended at 310 ms, so the window should be idle from here on.
  shown_at({s, {}, {}, nan, {}}, 400ms, &running);
  EXPECT_FALSE(running);
  shown_at({s, {}, {}, nan, {}}, 420ms, &running);
  EXPECT_FALSE(running) << "the same NaN target is not a change";
  EXPECT_TRUE(std::isnan(shown_at({s, {}, {}, nan, {}}, 430ms).radius));
}

TEST_F(Implicit, DuplicateKeysDoNotKeepAVanishedKeyAlive) {
  Frame first({{spec(1, 100ms)}, {spec(1, 100ms)}, {spec(2, 100ms)}});
  // All keys are seen for the first time here, so nothing animates.
  EXPECT_FALSE(step(first, 0ms));
  ASSERT_NE(registry.entry(2), nullptr);
  // Two nodes, both key 1: two seen keys but one distinct; key 2 is gone.
  Frame second({{spec(1, 100ms)}, {spec(1, 100ms)}});
  EXPECT_FALSE(step(second, 10ms));
  EXPECT_EQ(registry.entry(2), nullptr);
  EXPECT_EQ(registry.entry_count(), 1u);
}

TEST_F(Implicit, KeyMissingForOneFrameShowsItsValuesAtOnce) {
  const AnimSpec s = spec(1, 300ms);
  shown_at({s, {}, {}, 0, kRed}, 0ms);
  Frame empty({});
  EXPECT_FALSE(step(empty, 10ms));
  // One frame without the key is enough to drop its entry, so the next frame counts as a first
  // sight and shows blue without a run from red.
  EXPECT_EQ(registry.entry(1), nullptr);
  bool running = true;
  expect_colour(shown_at({s, {}, {}, 0, kBlue}, 20ms, &running).background, kBlue);
  EXPECT_FALSE(running);
}

TEST_F(Implicit, NodesWithoutSpecAreUntouched) {
  compositor_test::TreeBuilder tree;
  MountedNode& n = tree.leaf(R{0, 0, 10, 10});
  n.alpha = 0.25f;
  n.background = kRed;
  EXPECT_FALSE(registry.reconcile(tree.mounted, at(0ms)));
  // Reconciling must not create a rare record on a node that has none.
  EXPECT_FALSE(tree.node(0).rare.has_value());
  EXPECT_FLOAT_EQ(*tree.node(0).alpha, 0.25f);
  EXPECT_EQ(registry.entry_count(), 0u);
}

class Ghosts : public Implicit {
 protected:
  // One frame: reconcile, underlays, then the snapshot of every node that can
  // exit (a red square standing in for its painted subtree).
  bool frame(Frame& f, std::chrono::milliseconds ms) {
    // Reconcile notices removals and switches, so it must run before this frame's snapshots are
    // stored. A ghost then shows the content painted in an earlier frame, not the new one.
    const bool running = registry.reconcile(f.mounted(), at(ms));
    registry.prepare_underlays(f.mounted(), at(ms));
    for (const LiveExitNode& e : AnimRegistry::live_exit_nodes(f.mounted())) {
      const auto& n = f.mounted().nodes[e.index];
      // 50 and 20 are half of the leaf's 100 × 40, the centre that an exit transform keeps in
      // place.
      registry.store_live_exit(e.key, square(), 50, 20, *n.rare->anim);
    }
    return running;
  }
};

// Follows a ghost from the frame in which its node is missing to its end 200 ms later, through its
// values, its replay and its removal.
TEST_F(Ghosts, RemovalLeavesAFadingMovingGhost) {
  AnimSpec s = spec(7, 200ms, linear);
  s.exit_on_removal = true;
  s.exit = Affine::scale(2);
  Frame alive({{s}});
  EXPECT_FALSE(frame(alive, 0ms));
  EXPECT_TRUE(registry.has_live_exit(7));

  Frame gone({});
  // The ghost starts at 100 ms, when the absence is first seen, not at 0 ms, when the node was
  // last shown.
  EXPECT_TRUE(frame(gone, 100ms));
  // The pointer is read only before the next frame call, which removes the ghost.
  const Ghost* g = registry.ghost(7);
  ASSERT_NE(g, nullptr);
  struct Case {
    std::chrono::milliseconds ms;
    float alpha;
    double scale;
  };
  // At 150 ms a quarter of the run is over: opacity 0.75 and a scale of 1.25, a quarter of the way
  // from 1 to 2.
  for (const Case& c : {Case{100ms, 1, 1}, Case{150ms, 0.75f, 1.25}, Case{200ms, 0.5f, 1.5}, Case{300ms, 0, 2}}) {
    EXPECT_FLOAT_EQ(g->alpha(at(c.ms)), c.alpha) << c.ms.count();
    // About the centre (50, 20): the centre stays put.
    const Affine m = *g->xf(at(c.ms));
    EXPECT_DOUBLE_EQ(m.a, c.scale);
    EXPECT_DOUBLE_EQ(m.e, 50 - 50 * c.scale);
    EXPECT_DOUBLE_EQ(m.f, 20 - 20 * c.scale);
  }

  Scene target;
  EXPECT_TRUE(registry.replay_ghosts(target, at(200ms), 800, 600));
  // At 200 ms the scale is 1.5, so the shift is 50 - 75 = -25 across and 20 - 30 = -10 down. The
  // layer is clipped to the 800 × 600 passed in.
  EXPECT_EQ(compositor_test::dump(target),
            "layer mix0/compose3 alpha=0.5 xf=id clip=M0,0 L800,0 L800,600 L0,600 Z\n"
            "  fill xf=M(1.5,0,0,1.5,-25,-10) rgba(1,0,0,1) path=M0,0 L10,0 L10,10 L0,10 Z\n"
            "end\n");

  // 300 ms is exactly the end of the run, and the ghost must already be gone in that frame.
  EXPECT_FALSE(frame(gone, 300ms));
  EXPECT_EQ(registry.ghost_count(), 0u);
  Scene after;
  EXPECT_FALSE(registry.replay_ghosts(after, at(300ms), 800, 600));
  EXPECT_TRUE(after.is_empty());
}

TEST_F(Ghosts, ComingBackCancelsTheGhost) {
  AnimSpec s = spec(7, 200ms, linear);
  s.exit_on_removal = true;
  Frame alive({{s}});
  frame(alive, 0ms);
  Frame gone({});
  EXPECT_TRUE(frame(gone, 10ms));
  EXPECT_EQ(registry.ghost_count(), 1u);
  Frame back({{s}});
  // The returned node must replace its ghost at once, or both would be drawn. It shows without a
  // run of its own, so the frame reports nothing running.
  EXPECT_FALSE(frame(back, 20ms));
  EXPECT_EQ(registry.ghost_count(), 0u);
  EXPECT_TRUE(registry.has_live_exit(7));
}

TEST_F(Ghosts, HoldStaysOpaqueUntilItsEnd) {
  AnimSpec s = spec(3, 100ms, linear);
  s.exit_on_removal = true;
  s.ghost_hold = true;
  Frame alive({{s}});
  frame(alive, 0ms);
  Frame gone({});
  frame(gone, 0ms);
  const Ghost* g = registry.ghost(3);
  ASSERT_NE(g, nullptr);
  // With ghost_hold the opacity ignores the easing: it stays 1 up to 99 ms and drops to 0 at 100
  // ms.
  for (auto [ms, alpha] : {std::pair{0ms, 1.0f}, {50ms, 1.0f}, {99ms, 1.0f}, {100ms, 0.0f}})
    EXPECT_FLOAT_EQ(g->alpha(at(ms)), alpha) << ms.count();
  // The spec has no exit transform, so the ghost has none either.
  EXPECT_FALSE(g->xf(at(50ms)).has_value());
  Scene target;
  registry.replay_ghosts(target, at(50ms), 100, 100);
  // The space after the number makes the match exact, so that a longer number starting with 1 does
  // not pass.
  EXPECT_NE(compositor_test::dump(target).find("alpha=1 "), std::string::npos);
  EXPECT_FALSE(frame(gone, 100ms));
  EXPECT_EQ(registry.ghost(3), nullptr);
}

TEST_F(Ghosts, SwitchDrawsTheOldContentBeneathTheNew) {
  AnimSpec s = spec(5, 200ms, linear);
  // The key stays mounted throughout this test; what marks the content as replaced is the change
  // of exit_token from 1 to 2.
  s.exit_token = 1;
  s.ghost_under = true;
  s.fade_on_switch = true;
  s.enter = Affine::translate(0, 10);
  s.exit = Affine::translate(30, 0);
  Frame first({{s}});
  EXPECT_FALSE(frame(first, 0ms));
  // The first content has nothing before it, so no underlay is attached.
  EXPECT_FALSE(first.node(0).underlay);

  s.exit_token = 2;
  Frame switched({{s}});
  EXPECT_TRUE(frame(switched, 100ms));
  // The new content enters from `enter` and from opacity 0.
  EXPECT_FLOAT_EQ(*switched.node(0).alpha, 0);
  EXPECT_EQ(switched.node(0).rare->transform, Affine::translate(0, 10));
  ASSERT_TRUE(switched.node(0).underlay);
  EXPECT_EQ(registry.underlay_keys(), std::vector<std::uint64_t>{5});
  // The layer clip reaches a million units each way, unlike the clip of ghosts replayed above the
  // tree, which takes the size passed to replay_ghosts.
  EXPECT_EQ(compositor_test::dump(*switched.node(0).underlay),
            "layer mix0/compose3 alpha=1 xf=id clip=M-1e+06,-1e+06 L1e+06,-1e+06 L1e+06,1e+06 L-1e+06,1e+06 Z\n"
            "  fill xf=id rgba(1,0,0,1) path=M0,0 L10,0 L10,10 L0,10 Z\n"
            "end\n");
  Scene top;
  EXPECT_TRUE(registry.replay_ghosts(top, at(100ms), 100, 100));
  EXPECT_TRUE(top.is_empty()) << "an underlay ghost is not drawn again above the tree";

  // Half way: half faded, half moved, under the half-entered node.
  Frame later({{s}});
  EXPECT_TRUE(frame(later, 200ms));
  // 100 ms into 200: the new content is at opacity 0.5 with 5 of its 10 units left, and the old
  // content is at 0.5, moved 15 of 30.
  EXPECT_FLOAT_EQ(*later.node(0).alpha, 0.5f);
  EXPECT_EQ(later.node(0).rare->transform, Affine::translate(0, 5));
  EXPECT_EQ(compositor_test::dump(*later.node(0).underlay),
            "layer mix0/compose3 alpha=0.5 xf=id clip=M-1e+06,-1e+06 L1e+06,-1e+06 L1e+06,1e+06 L-1e+06,1e+06 Z\n"
            "  fill xf=T(15,0) rgba(1,0,0,1) path=M0,0 L10,0 L10,10 L0,10 Z\n"
            "end\n");

  Frame settled({{s}});
  // The switch at 100 ms is over after 200 ms, so the underlay and its key must both be gone.
  EXPECT_FALSE(frame(settled, 300ms));
  EXPECT_FALSE(settled.node(0).underlay);
  EXPECT_TRUE(registry.underlay_keys().empty());
}

TEST_F(Ghosts, SwitchWithoutUnderlayIsReplayedAboveTheTree) {
  AnimSpec s = spec(5, 100ms, linear);
  s.exit_token = 1;
  Frame first({{s}});
  frame(first, 0ms);
  // Any different token is a switch; 9 need not follow on from 1.
  s.exit_token = 9;
  Frame switched({{s}});
  EXPECT_TRUE(frame(switched, 0ms));
  EXPECT_FALSE(switched.node(0).underlay);
  // Without fade_on_switch and enter the new content shows as it is.
  EXPECT_FALSE(switched.node(0).alpha.has_value());
  Scene top;
  // 50 ms into 100, a linear ghost is at half opacity.
  EXPECT_TRUE(registry.replay_ghosts(top, at(50ms), 100, 100));
  EXPECT_NE(compositor_test::dump(top).find("alpha=0.5 "), std::string::npos);
}

// Key 9 leaves at 30 ms and key 2 at 60 ms. As the older ghost has the higher key, drawing in key
// order would fail this test.
TEST_F(Ghosts, OlderGhostsAreDrawnFirst) {
  AnimSpec high = spec(9, 300ms, linear);
  high.exit_on_removal = true;
  AnimSpec low = spec(2, 300ms, linear);
  low.exit_on_removal = true;
  Frame both({{high}, {low}});
  frame(both, 0ms);
  Frame only_low({{low}});
  frame(only_low, 30ms);  // key 9 leaves first
  Frame none({});
  EXPECT_TRUE(frame(none, 60ms));
  Scene target;
  ASSERT_TRUE(registry.replay_ghosts(target, at(60ms), 100, 100));
  std::vector<float> alphas;
  (void)plat::scene::replay(target.encoding(), [&](const plat::scene::Command& c) {
    // Each ghost is drawn inside its own layer, so the layer alphas in replay order show which
    // ghost comes first.
    if (const auto* layer = std::get_if<plat::scene::BeginLayerCommand>(&c)) alphas.push_back(layer->alpha);
  });
  ASSERT_EQ(alphas.size(), 2u);
  EXPECT_FLOAT_EQ(alphas[0], 0.9f);  // key 9, 30 ms into 300
  EXPECT_FLOAT_EQ(alphas[1], 1.0f);  // key 2, just started
}

TEST_F(Ghosts, ZeroDurationGhostIsGoneInItsFirstFrame) {
  AnimSpec s = spec(4, 0ms);
  s.exit_on_removal = true;
  Frame alive({{s}});
  frame(alive, 0ms);
  Frame gone({});
  // A ghost with a run time reports true in its first frame; with a duration of 0 it is over
  // before it can ask for another.
  EXPECT_FALSE(frame(gone, 0ms));
  EXPECT_EQ(registry.ghost_count(), 0u);
}

TEST_F(Ghosts, LiveExitNodesInTreeOrder) {
  AnimSpec token = spec(1, 10ms);
  token.exit_token = 4;
  AnimSpec removal = spec(2, 10ms);
  removal.exit_on_removal = true;
  // The leaves sit at indices 1 to 3 after the root. The middle one has neither an exit token nor
  // exit_on_removal, so index 2 is left out; the last number of each expected entry is the key.
  Frame f({{token}, {spec(3, 10ms)}, {removal}});
  EXPECT_EQ(AnimRegistry::live_exit_nodes(f.mounted()),
            (std::vector<LiveExitNode>{{1, 2, 1}, {3, 4, 2}}));
}

}  // namespace
