// Ripples: the expanding, fading circle of colour that answers a press on a
// node with a RippleSpec.
//
// The runtime's press handling starts a splash with trigger(); every frame
// paint() drops finished splashes and draws the others over the painted tree,
// in the order they were started. A splash finds its node by ripple key, not
// by index, so it survives re-mounting; while no node carries its key it is
// not drawn but keeps running. The circle is centred on the press point,
// grows with ease_out_cubic to the node's farthest corner and fades linearly;
// it is drawn in window coordinates, clipped to the node's rounded rectangle.
//
// Bad numbers draw nothing: a node without a rectangle, with a zero, negative
// or non-finite size, a non-finite press point or colour alpha leaves the
// splash invisible (it still ends on time). Nothing fails. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "nivora_compositor/anim/timing.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/view/types.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_compositor::ripple {

using anim::Duration;
using anim::Easing;
using anim::Instant;
using view::Color;

struct Splash {
  Instant start{};
  Duration duration{};
  Easing easing = anim::ease_out_cubic;  // of the radius
  std::uint64_t key = 0;
  Color colour{};
  float point_x = 0;  // press point from the node's top-left corner
  float point_y = 0;

  // Linear progress in [0, 1]; 1 for a zero duration.
  [[nodiscard]] float raw(Instant now) const noexcept { return anim::linear_progress(start, duration, now); }
  [[nodiscard]] bool done(Instant now) const noexcept { return anim::span_done(start, duration, now); }
};

class RippleRegistry {
 public:
  RippleRegistry() = default;

  // Starts a splash for the node whose ripple key is `key`.
  void trigger(std::uint64_t key, float point_x, float point_y, Color colour, Duration duration, Instant now);

  // Drops finished splashes and draws the others into `scene`. True while
  // some splash is still running.
  bool paint(plat::scene::Scene& scene, const render::montaje::Mounted& mounted,
             const nivora_layout::ComputedLayout& layout, Instant now);

  [[nodiscard]] const std::vector<Splash>& splashes() const noexcept { return splashes_; }

 private:
  std::vector<Splash> splashes_;  // in the order they were started
};

}  // namespace nivora_compositor::ripple
