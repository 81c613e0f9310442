/*
 * Animates a tagged element that changes place between frames. Reconciling compares the laid-out
 * rectangle of a hero node with the one stored for its tag, starts a flight when they differ, and
 * writes an in-between transform into the node until the flight lands. Rectangles and flights
 * carry over from call to call; the lookups only read them.
 */
#include <algorithm>

#include "nivora_compositor/hero/hero.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_compositor::hero {

namespace {

using plat::base::same_bits;

bool same_rect(const Rect& a, const Rect& b) noexcept {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.w, b.w) && same_bits(a.h, b.h);
}

}  // namespace

// The shift joins the two centres, so scaling about the centre of `to` and then shifting lays it
// over `from`. From x 0, w 100 to x 300, w 200 gives sx 0.5 and tx 50 - 400 = -350. The floor
// avoids division by a zero size.
Affine back_transform(const Rect& to, const Rect& from) noexcept {
  const double sx = double{from.w} / std::max(double{to.w}, 1e-6);
  const double sy = double{from.h} / std::max(double{to.h}, 1e-6);
  const float tx = (from.x + 0.5f * from.w) - (to.x + 0.5f * to.w);
  const float ty = (from.y + 0.5f * from.h) - (to.y + 0.5f * to.h);
  return {sx, 0, 0, sy, tx, ty};
}

bool HeroRegistry::reconcile(render::montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                             Instant now) {
  const std::uint64_t frame = ++frame_;
  std::size_t distinct_seen = 0;
  bool flying = false;

  for (auto& node : mounted.nodes) {
    view::ViewRare* rare = node.rare.get_mut();
    if (rare == nullptr || !rare->hero) continue;
    const auto rect = layout.get(node.layout_id);
    if (!rect) continue;
    const view::HeroSpec& spec = *rare->hero;

    auto [seen, created] = rects_.try_emplace(spec.tag);
    if (seen->second.seen_frame != frame) {
      seen->second.seen_frame = frame;
      ++distinct_seen;
    }
    auto flight = flights_.find(spec.tag);
    // A tag just created has no old place to leave from, and a running flight keeps its origin and
    // start time even if the target moves again.
    if (!created && !same_rect(seen->second.rect, *rect) && flight == flights_.end())
      flight = flights_.emplace(spec.tag, Flight{seen->second.rect, spec.easing, now, spec.duration}).first;

    if (flight != flights_.end()) {
      const Flight& f = flight->second;
      const float duration = std::max(anim::seconds_f32(f.duration), 1e-6f);
      const float t = std::min(1.0f, anim::seconds_f32(anim::elapsed_since(f.start, now)) / duration);
      if (t >= 1.0f) {
        // Landed: the node keeps its own transform (and whatever the
        // implicit animations wrote this frame).
        flights_.erase(flight);
      } else {
        const double p = f.easing ? f.easing(t) : t;
        const Affine b = back_transform(*rect, f.from);
        // Goes from the back transform at p = 0 to identity at p = 1: at p = 0.5 a scale of 0.5
        // becomes 0.75 and a shift of -350 becomes -175.
        rare->transform = Affine{b.a + (1 - b.a) * p, b.b - b.b * p, b.c - b.c * p,
                                 b.d + (1 - b.d) * p, b.e - b.e * p, b.f - b.f * p};
        flying = true;
      }
    }
    seen->second.rect = *rect;
  }

  // Forget tags no node showed; with duplicated tags only the count of
  // distinct tags tells whether an entry went stale.
  if (rects_.size() != distinct_seen) {
    std::erase_if(rects_, [&](const auto& kv) { return kv.second.seen_frame != frame; });
    std::erase_if(flights_, [&](const auto& kv) { return !rects_.contains(kv.first); });
  }
  return flying;
}

// The pointer is into the registry's own entry, which a later reconcile erases on landing.
const Flight* HeroRegistry::flight(std::uint64_t tag) const {
  const auto it = flights_.find(tag);
  return it == flights_.end() ? nullptr : &it->second;
}

std::optional<Rect> HeroRegistry::rectangle(std::uint64_t tag) const {
  const auto it = rects_.find(tag);
  if (it == rects_.end()) return std::nullopt;
  return it->second.rect;
}

}  // namespace nivora_compositor::hero
