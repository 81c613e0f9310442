// Size animations on the view tree: (instant → laid-out size) tables with
// injected instants, and the views and keys the registry must leave alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "nivora_compositor/anim/size.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_compositor::anim::ease_out_cubic;
using nivora_compositor::anim::Instant;
using nivora_compositor::anim::reconcile_size_anim;
using nivora_compositor::anim::SizeAnimRegistry;
using nivora_compositor::view::SizeAnimSpec;
using nivora_compositor::view::View;
using plat::flexgrid::Dimension;
using plat::flexgrid::percent;
using plat::flexgrid::px;

struct Msg {};
using V = View<Msg>;

Instant at(std::chrono::milliseconds ms) { return Instant{} + ms; }

// Key 1 is what the registry remembers a panel by, and the one the tests pass to is_animating().
constexpr SizeAnimSpec kPanel{1, ease_out_cubic, 200ms};

// GoogleTest builds a new fixture for each test, so every test starts with an empty registry.
// Within a test the registry carries over from one frame to the next, and running holds the answer
// of the latest frame() call.
class SizeAnim : public ::testing::Test {
 protected:
  SizeAnimRegistry registry;
  bool running = false;

  // A root holding one panel of the given size; returns the panel's size as
  // the layout will see it.
  std::pair<Dimension, Dimension> frame(Dimension w, Dimension h, std::chrono::milliseconds ms,
                                        SizeAnimSpec spec = kPanel) {
    // The view is built anew for every frame, so whatever continues between frames lives in the
    // registry under the spec's key.
    V root = V{}.children(V{}.size(w, h).size_anim(spec));
    running = reconcile_size_anim(root, registry, at(ms));
    // reconcile_size_anim() writes the interpolated size into the child's style, so the value is
    // read back after the call.
    const auto& size = root.node().children.at(0)->style.size;
    return {size.width, size.height};
  }
  // Width stays at 80 px, so any animation seen through this helper comes from the height.
  float height_at(float target, std::chrono::milliseconds ms) { return frame(px(80), px(target), ms).second.value; }
};

TEST_F(SizeAnim, HeightChangeTable) {
  // The first sight of key 1 only records 100 as its size; there is nothing to animate from yet.
  EXPECT_FLOAT_EQ(height_at(100, 0ms), 100);
  EXPECT_FALSE(running) << "a new key shows its size at once";
  struct Case {
    std::chrono::milliseconds ms;
    float height;
    bool running;
  };
  // The 0 ms row sets the new target 300 and starts the animation, so it still shows 100. At 50 ms
  // progress is 50 / 200 = 0.25, eased to 0.578125, which gives 100 + 200 × 0.578125 = 215.625.
  // The rows must run in this order, since the later ones depend on that start.
  const std::vector<Case> table = {
      {0ms, 100, true},
      {50ms, 100 + 200 * ease_out_cubic(0.25f), true},  // 215.625
      {100ms, 100 + 200 * 0.875f, true},
      {199ms, 100 + 200 * ease_out_cubic(0.995f), true},
      {200ms, 300, false},
      {500ms, 300, false},
  };
  for (const Case& c : table) {
    EXPECT_FLOAT_EQ(height_at(300, c.ms), c.height) << c.ms.count() << " ms";
    EXPECT_EQ(running, c.running) << c.ms.count() << " ms";
    // Asked after the frame at the same instant, the registry must agree with what reconcile
    // returned.
    EXPECT_EQ(registry.is_animating(1, at(c.ms)), c.running);
  }
}

TEST_F(SizeAnim, RetargetContinuesFromTheShownHeight) {
  height_at(100, 0ms);
  height_at(300, 0ms);
  const float shown = 100 + 200 * 0.875f;  // at 100 ms
  // The new target starts from the height on show, 275, and not from the old target 300, so the
  // panel does not jump.
  EXPECT_FLOAT_EQ(height_at(100, 100ms), shown);
  // The retarget restarts the full 200 ms: at 200 ms it is halfway, 275 - 175 × 0.875 = 121.875,
  // and it ends at 300 ms.
  EXPECT_FLOAT_EQ(height_at(100, 200ms), shown + (100 - shown) * 0.875f);
  EXPECT_TRUE(running);
  EXPECT_FLOAT_EQ(height_at(100, 300ms), 100);
  EXPECT_FALSE(running);
}

TEST_F(SizeAnim, OnlyPixelSizesTakePart) {
  struct Case {
    Dimension w;
    Dimension h;
  };
  // Doubling the value in the same unit makes a real change between the two frames, one that would
  // start an animation if the size took part.
  const auto doubled = [](Dimension d) { return Dimension{d.unit, d.value * 2}; };
  for (const Case& c : {Case{percent(50), px(100)}, Case{px(100), Dimension::auto_()}, Case{percent(10), percent(20)}}) {
    frame(c.w, c.h, 0ms);
    const auto [w, h] = frame(doubled(c.w), doubled(c.h), 10ms);
    EXPECT_FALSE(running);
    EXPECT_EQ(w, doubled(c.w));
    EXPECT_EQ(h, doubled(c.h));
    // Both dimensions must be in pixels: one percent or auto side keeps the whole view out, and no
    // entry is even recorded for it.
    EXPECT_EQ(registry.size(), 0u);
  }
}

TEST_F(SizeAnim, KeyMissingForOneFrameShowsItsSizeAtOnce) {
  height_at(100, 0ms);
  // The same panel without a size_anim spec, so key 1 is not seen in this frame and its entry is
  // dropped.
  V bare = V{}.children(V{}.size(px(80), px(100)));
  EXPECT_FALSE(reconcile_size_anim(bare, registry, at(10ms)));
  EXPECT_EQ(registry.size(), 0u);
  // With the entry gone, 300 counts as a first size. Had it been kept, this frame would still show
  // 100 and start to animate.
  EXPECT_FLOAT_EQ(height_at(300, 20ms), 300);
  EXPECT_FALSE(running);
}

TEST_F(SizeAnim, DuplicateKeysDoNotKeepAVanishedKeyAlive) {
  const SizeAnimSpec other{2, ease_out_cubic, 200ms};
  V first = V{}.children(V{}.size(px(1), px(1)).size_anim(kPanel), V{}.size(px(1), px(1)).size_anim(kPanel),
                         V{}.size(px(1), px(1)).size_anim(other));
  reconcile_size_anim(first, registry, at(0ms));
  ASSERT_NE(registry.entry(2), nullptr);
  // Two keyed views against two recorded entries: the numbers match although key 2 is gone.
  // Dropping stale keys must therefore go by distinct keys and not by a count of views.
  V second = V{}.children(V{}.size(px(1), px(1)).size_anim(kPanel), V{}.size(px(1), px(1)).size_anim(kPanel));
  reconcile_size_anim(second, registry, at(10ms));
  EXPECT_EQ(registry.entry(2), nullptr);
  EXPECT_EQ(registry.size(), 1u);
}

// NaN never equals itself, so a plain comparison would see a new target in every frame and restart
// the animation for ever. The change at 10 ms may run its 200 ms, after which the same NaN must
// leave the registry idle.
TEST_F(SizeAnim, UnchangedNanTargetLetsTheWindowIdle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  height_at(100, 0ms);
  height_at(nan, 10ms);
  EXPECT_TRUE(running);
  height_at(nan, 300ms);
  EXPECT_FALSE(running);
  EXPECT_TRUE(std::isnan(height_at(nan, 310ms)));
  EXPECT_FALSE(running) << "the same NaN target is not a change";
}

TEST_F(SizeAnim, ZeroDurationAndStartAfterNow) {
  const SizeAnimSpec instant{1, ease_out_cubic, 0ms};
  frame(px(80), px(100), 0ms, instant);
  // With no duration the change is complete in the frame that brings it, with no division by zero
  // showing up as NaN.
  EXPECT_FLOAT_EQ(frame(px(80), px(300), 10ms, instant).second.value, 300);
  EXPECT_FALSE(running);
  // A clock that steps back counts as no time elapsed.
  height_at(100, 100ms);
  EXPECT_FLOAT_EQ(height_at(100, 50ms), 300);
  EXPECT_TRUE(running);
}

TEST_F(SizeAnim, IsAnimatingOfUnknownKeyAndClear) {
  EXPECT_FALSE(registry.is_animating(42, at(0ms)));
  height_at(100, 0ms);
  height_at(300, 0ms);
  // 10 ms is well inside the 200 ms run, so the false after clear() comes from the missing entry
  // and not from a finished animation.
  EXPECT_TRUE(registry.is_animating(1, at(10ms)));
  registry.clear();
  EXPECT_FALSE(registry.is_animating(1, at(10ms)));
}

TEST_F(SizeAnim, DeepTreeInPreOrder) {
  // A chain far deeper than any call stack would take, animated at its foot.
  V chain = V{}.size(px(10), px(10)).size_anim(kPanel);
  // Each pass wraps the chain in a new parent; moving it avoids copying the whole chain every
  // time. Both the reconcile walk and the destruction of the chain have to manage without one call
  // per level.
  for (int i = 0; i < 100'000; ++i) chain = V{}.children(std::move(chain));
  // False because key 1 is new, while the single entry checked next proves that the walk got down
  // to the foot.
  EXPECT_FALSE(reconcile_size_anim(chain, registry, at(0ms)));
  EXPECT_EQ(registry.size(), 1u);
}

}  // namespace
