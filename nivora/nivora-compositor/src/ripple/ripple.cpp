/*
 * Keeps a list of running splashes and paints each as a circle that grows from its starting point
 * and fades, clipped to the rounded outline of its node. Triggering only records a splash;
 * painting first drops the finished ones, then finds each node by key in the mounted tree and its
 * rectangle in the layout. The result tells the caller whether splashes are still running.
 */
#include <algorithm>
#include <cmath>

#include "nivora_compositor/render/geometria.hpp"
#include "nivora_compositor/ripple/ripple.hpp"
#include "plat/geom/shapes.hpp"

namespace nivora_compositor::ripple {

namespace {

// With duplicate keys the first node in tree order wins. A match has a rare record, which draw
// relies on for the corner radii.
const render::montaje::MountedNode* node_with_key(const render::montaje::Mounted& mounted, std::uint64_t key) {
  for (const auto& node : mounted.nodes)
    if (node.rare && node.rare->ripple && node.rare->ripple->key == key) return &node;
  return nullptr;
}

void draw(plat::scene::Scene& scene, const Splash& splash, const render::montaje::MountedNode& node,
          const nivora_layout::Rect& r, Instant now) {
  if (!render::geometria::is_finite(r) || !(r.w > 0) || !(r.h > 0)) return;
  const double x = r.x, y = r.y, w = r.w, h = r.h;
  const double cx = x + splash.point_x;
  const double cy = y + splash.point_y;
  if (!std::isfinite(cx) || !std::isfinite(cy)) return;
  // Farthest corner: the circle covers the whole node at its end.
  double reach = 0;
  // On a 100 × 40 node hit at its top left corner, the reach is hypot(100, 40), about 107.7.
  for (const auto& [px, py] : {std::pair{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}})
    reach = std::max(reach, std::hypot(px - cx, py - cy));
  const float q = splash.raw(now);
  // The radius follows the eased progress but the opacity the raw one: under ease_out_cubic, half
  // way through, the circle has 0.875 of its reach and half its alpha.
  const double radius = double{splash.easing ? splash.easing(q) : q} * reach;
  if (!(radius > 0)) return;
  const float alpha = splash.colour.a * (1.0f - q);
  if (!(alpha > 0)) return;

  const auto clip = render::geometria::node_rrect(x, y, x + w, y + h, node.radius, node.rare->corner_radii, 0);
  scene.push_layer(plat::scene::BlendMode{}, 1.0f, plat::geom::Affine{}, clip);
  scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine{}, splash.colour.with_alpha(alpha), std::nullopt,
             plat::geom::Circle{{cx, cy}, radius});
  scene.pop_layer();
}

}  // namespace

void RippleRegistry::trigger(std::uint64_t key, float point_x, float point_y, Color colour, Duration duration,
                             Instant now) {
  splashes_.push_back({now, duration, anim::ease_out_cubic, key, colour, point_x, point_y});
}

bool RippleRegistry::paint(plat::scene::Scene& scene, const render::montaje::Mounted& mounted,
                           const nivora_layout::ComputedLayout& layout, Instant now) {
  std::erase_if(splashes_, [&](const Splash& s) { return s.done(now); });
  if (splashes_.empty()) return false;
  for (const Splash& splash : splashes_) {
    const auto* node = node_with_key(mounted, splash.key);
    // A splash whose node is not mounted stays in the list, so paint returns true until its time
    // runs out.
    if (node == nullptr) continue;
    if (const auto rect = layout.get(node->layout_id)) draw(scene, splash, *node, *rect, now);
  }
  return true;
}

}  // namespace nivora_compositor::ripple
