// Hero transitions: an element that moves to a new place in the layout, or is
// replaced by another node with the same hero tag, flies from its old
// rectangle to its new one instead of jumping.
//
// The registry remembers each tag's rectangle from the last frame it was seen
// in. When the rectangle changes, a flight starts: for its duration the node
// is drawn with a transform that maps its new rectangle onto the old one,
// about the new rectangle's centre, easing towards identity. A change during a
// flight does not restart it; the flight always ends in the current
// rectangle. When a flight ends it is dropped and the node keeps the
// transform mounting and the implicit animations gave it.
//
// A tag missing for a frame (or whose node has no rectangle) is forgotten, so
// nothing flies when it comes back. Rectangles are compared by bit pattern. A
// zero width or height counts as 1e-6 in the scale, a zero duration as
// 1e-6 s. Nothing fails. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "nivora_compositor/anim/timing.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/geom/affine.hpp"

namespace nivora_compositor::hero {

using anim::Duration;
using anim::Easing;
using anim::Instant;
using nivora_layout::Rect;
using plat::geom::Affine;

struct Flight {
  Rect from;  // the rectangle before the change
  Easing easing = nullptr;
  Instant start{};
  Duration duration{};
};

// The transform that, applied about the centre of `to`, places it exactly
// over `from`: scale old/new (new sides at least 1e-6) plus the translation
// between the centres.
[[nodiscard]] Affine back_transform(const Rect& to, const Rect& from) noexcept;

class HeroRegistry {
 public:
  HeroRegistry() = default;

  // Advances every hero node to `now`, setting the transform of the nodes in
  // flight. True when some flight set a transform this frame.
  [[nodiscard]] bool reconcile(render::montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                               Instant now);

  [[nodiscard]] const Flight* flight(std::uint64_t tag) const;
  [[nodiscard]] std::optional<Rect> rectangle(std::uint64_t tag) const;
  [[nodiscard]] std::size_t flight_count() const noexcept { return flights_.size(); }
  [[nodiscard]] std::size_t tag_count() const noexcept { return rects_.size(); }

 private:
  struct Seen {
    Rect rect;
    std::uint64_t seen_frame = 0;
  };
  anim::KeyMap<Seen> rects_;
  anim::KeyMap<Flight> flights_;
  std::uint64_t frame_ = 0;
};

}  // namespace nivora_compositor::hero
