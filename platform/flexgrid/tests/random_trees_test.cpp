// Random trees with random, often invalid, styles: every computation ends,
// and every box is finite and non-negative in size.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "fixture.hpp"

namespace {
using namespace flexgrid_test;

struct Random {
  std::mt19937 rng;
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  float number() {
    switch (below(8)) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return std::numeric_limits<float>::infinity();
      case 2: return -static_cast<float>(below(50));
      default: return static_cast<float>(below(200)) / 2.0f;
    }
  }
  Dimension length() {
    switch (below(4)) {
      case 0: return auto_length;
      case 1: return percent(number());
      default: return px(number());
    }
  }
  TrackSize track() {
    switch (below(6)) {
      case 0: return track_px(number());
      case 1: return track_percent(number());
      case 2: return track_fr(number());
      case 3: return track_min_content();
      case 4: return track_max_content();
      default: return minmax({TrackBreadth::Kind::Px, number()}, {TrackBreadth::Kind::Fr, 1});
    }
  }
  GridPlacement placement() {
    switch (below(4)) {
      case 0: return GridPlacement::line(static_cast<std::int16_t>(below(9) - 4));
      case 1: return GridPlacement::span(static_cast<std::int16_t>(below(4)));
      default: return {};
    }
  }
  Style style() {
    S s;
    if (below(4) == 0) s.grid().columns({track(), track()}).rows({track()}).auto_rows({track()});
    if (below(10) == 0) s.none();
    if (below(8) == 0) s.absolute().inset(length(), length(), length(), length());
    if (below(2) == 0) s.size(length(), length());
    if (below(4) == 0) s.min_w(length()).max_h(length());
    if (below(6) == 0) s.ratio(number());
    if (below(3) == 0) s.pad(number(), number(), number(), number());
    if (below(4) == 0) s.margin(length(), length(), length(), length());
    if (below(3) == 0) s.gap(length(), length());
    s.dir(static_cast<FlexDirection>(below(4))).wrap(static_cast<FlexWrap>(below(3)));
    if (below(2) == 0) s.grow(number()).shrink(number()).basis(length());
    if (below(2) == 0) s.items(static_cast<AlignItems>(below(7))).justify(static_cast<AlignContent>(below(9)));
    if (below(3) == 0) s.content(static_cast<AlignContent>(below(9))).self(static_cast<AlignItems>(below(7)));
    if (below(4) == 0) s.overflow(static_cast<Overflow>(below(4)), static_cast<Overflow>(below(4)));
    if (below(4) == 0) s.row(placement(), placement()).col(placement(), placement());
    return s;
  }
  Fx tree(int depth) {
    const int kids = depth > 0 ? below(5) : 0;
    if (kids == 0 && below(2) == 0) return text(style(), below(8), static_cast<float>(below(40)), static_cast<float>(below(20)));
    Fx fx = node(style());
    for (int i = 0; i < kids; ++i) fx.children.push_back(tree(depth - 1));
    return fx;
  }
};

TEST(FlexgridRandomTrees, EveryBoxIsFinite) {
  Random r{std::mt19937(20261214)};
  for (int round = 0; round < 300; ++round) {
    const Fx fx = r.tree(4);
    for (const bool rounded : {false, true}) {
      const auto boxes = run(fx, 640, 480, rounded);
      ASSERT_FALSE(boxes.empty()) << "round " << round;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h))
            << "round " << round << " node " << i;
        ASSERT_GE(b.w, 0.0f) << "round " << round << " node " << i;
        ASSERT_GE(b.h, 0.0f) << "round " << round << " node " << i;
      }
    }
  }
}

}  // namespace
