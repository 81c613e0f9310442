/*
 * Mounts a widget's view into a flat pre-order list of nodes, lays it out, and answers questions
 * about the result. Lookups walk the node list; pointer queries first pick a node with a hit walk
 * and one predicate per gesture, then call that node's handler or return its stored message,
 * without changing the tree. Painting records a scene from the same nodes and rectangles, and
 * rendering rasterises it and undoes the premultiplied alpha. The frame class instead keeps the
 * layout tree and passes each frame's results into the next one.
 */
#include "nivora_widget_testing/montaje.hpp"

#include <memory>

#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/base/invariant.hpp"
#include "plat/fonts/installed.hpp"

namespace nivora_widget_testing {

namespace hit = nivora_compositor::render::hit;
using nivora_compositor::view::OptMsg;

nivora_text::Typesetter& typesetter() {
  // One instance per thread, built on that thread's first call and shared by measuring and
  // painting there. The reference must not outlive the thread.
  thread_local nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  return ts;
}

Montaje::Montaje(nivora_compositor::view::NodePtr view, float width, float height) {
  // Mounting comes first: it fills the layout tree and yields the root, and the leaf measurer
  // reads the mounted nodes.
  mounted_ = nivora_compositor::render::montaje::mount(tree_, std::move(view));
  auto laid = tree_.compute_with_measure_reciclando(
      mounted_.root, width, height, nivora_compositor::render::montaje::LeafMeasure(typesetter(), mounted_));
  INVARIANT(laid.has_value(), "layout of the widget's tree");
  layout_ = std::move(*laid);
}

const MountedNode& Montaje::node(std::size_t i) const {
  INVARIANT(i < mounted_.nodes.size(), "node index inside the tree");
  return mounted_.nodes[i];
}

// Goes through node(), so a bad index stops there before the layout is asked.
Rect Montaje::rect(std::size_t i) const {
  const auto r = layout_.get(node(i).layout_id);
  INVARIANT(r.has_value(), "layout rectangle of the node");
  return *r;
}

std::vector<std::size_t> Montaje::find(const std::function<bool(const MountedNode&)>& pred) const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < mounted_.nodes.size(); ++i)
    if (pred(mounted_.nodes[i])) out.push_back(i);
  return out;
}

// Nodes without semantics never match, whatever the role.
std::vector<std::size_t> Montaje::with_role(SemanticRole role) const {
  return find([role](const MountedNode& n) { return n.semantics && n.semantics->role == role; });
}

// Gives an empty string both for a missing label and for one that is itself empty; with_label
// tells them apart, since it matches only nodes that carry a label.
std::string Montaje::label_of(const MountedNode& node) {
  return node.semantics && node.semantics->label ? *node.semantics->label : std::string{};
}

std::optional<std::size_t> Montaje::with_label(std::string_view label) const {
  const auto found = find([label](const MountedNode& n) { return n.semantics && n.semantics->label && *n.semantics->label == label; });
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<std::size_t> Montaje::parent(std::size_t i) const {
  std::optional<std::size_t> out;
  // In pre-order, node k's subtree covers k up to but not including subtree_end, so each match is
  // an ancestor and the last is the nearest. With ends 5, 4, 3, 4, 5 for nodes 0 to 4, node 3
  // matches 0 and then 1, so its parent is 1.
  for (std::size_t k = 0; k < i; ++k)
    if (mounted_.nodes[k].subtree_end > i) out = k;
  return out;
}

std::vector<std::size_t> Montaje::children(std::size_t i) const {
  std::vector<std::size_t> out;
  // Jumping to subtree_end skips a child's descendants and lands on its next sibling. With ends 5,
  // 4, 3, 4, 5, the root's children are 1 and then 4.
  for (std::size_t k = i + 1; k < node(i).subtree_end; k = mounted_.nodes[k].subtree_end) out.push_back(k);
  return out;
}

std::optional<std::size_t> Montaje::click_target(float x, float y) const {
  return hit::hit_test_pred(mounted_, layout_, x, y, hit::IsClickTarget{});
}

// The order of the checks is the precedence: the first handler present decides, even if it yields
// nothing, and the plain message is reached only when no positional or drag handler is set.
std::optional<AnyMsg> Montaje::click(float x, float y) const {
  const auto target = click_target(x, y);
  if (!target) return std::nullopt;
  const MountedNode& n = node(*target);
  const Rect r = rect(*target);
  if (n.rare->on_click_screen) {
    // A rectangle not wider than half a pixel is replaced by the point.
    return r.w > 0.5f ? n.rare->on_click_screen(r.x, r.y, r.w, r.h) : n.rare->on_click_screen(x, y, 0, 0);
  }
  if (n.rare->on_click_at) return n.rare->on_click_at(x - r.x, y - r.y, r.w, r.h);
  if (n.rare->draggable_at || n.rare->on_drag || n.rare->on_fling) return std::nullopt;  // a drag, no click
  return n.on_click;
}

std::optional<AnyMsg> Montaje::right_click(float x, float y) const {
  const auto target = hit::hit_test_pred(mounted_, layout_, x, y, hit::IsRightClickTarget{});
  if (!target) return std::nullopt;
  const MountedNode& n = node(*target);
  const Rect r = rect(*target);
  // Unlike click(), the screen variant gets the pointer's own position and the node's size, not
  // the node's corner.
  if (n.rare->on_right_click_screen) return n.rare->on_right_click_screen(x, y, r.w, r.h);
  if (n.rare->on_right_click_at) return n.rare->on_right_click_at(x - r.x, y - r.y, r.w, r.h);
  return n.rare->on_right_click;
}

std::optional<AnyMsg> Montaje::double_tap(float x, float y, bool* exclusive) const {
  const auto target = hit::hit_test_pred(mounted_, layout_, x, y, hit::IsDoubleTapTarget{});
  if (!target) return std::nullopt;
  const MountedNode& n = node(*target);
  // Written only when a target is hit, even if that node then yields no message; on a miss the
  // caller's value stays, so initialise it beforehand.
  if (exclusive) *exclusive = n.rare->double_tap_exclusive;
  const Rect r = rect(*target);
  if (n.rare->on_double_tap_at) return n.rare->on_double_tap_at(x - r.x, y - r.y, r.w, r.h);
  return n.rare->on_double_tap;
}

std::optional<std::size_t> Montaje::hover_target(float x, float y) const {
  return hit::hit_test_pred(mounted_, layout_, x, y, hit::IsHoverTarget{});
}

std::optional<AnyMsg> Montaje::pointer_enter(float x, float y) const {
  const auto target = hover_target(x, y);
  return target ? node(*target).rare->on_pointer_enter : std::nullopt;
}

std::optional<AnyMsg> Montaje::pointer_leave(float x, float y) const {
  const auto target = hover_target(x, y);
  return target ? node(*target).rare->on_pointer_leave : std::nullopt;
}

std::optional<std::uint64_t> Montaje::drag_payload(float x, float y) const {
  // Drags start from the click target, so a node must satisfy that predicate for its payload to be
  // found.
  const auto target = click_target(x, y);
  return target ? node(*target).rare->drag_payload : std::nullopt;
}

std::optional<AnyMsg> Montaje::drag_start(float x, float y) const {
  const auto target = click_target(x, y);
  if (!target) return std::nullopt;
  const MountedNode& n = node(*target);
  if (!n.rare->draggable_at) return std::nullopt;
  // The handler receives the press point relative to the node's corner: a press at x 30 on a node
  // at x 20 arrives as 10.
  const Rect r = rect(*target);
  return n.rare->draggable_at(false, 1, 0, x - r.x, y - r.y);
}

std::optional<std::size_t> Montaje::drop_target(float x, float y) const {
  return hit::hit_test_pred(mounted_, layout_, x, y, hit::IsDropTarget{});
}

std::optional<AnyMsg> Montaje::drop(float x, float y, std::uint64_t payload) const {
  const auto target = drop_target(x, y);
  if (!target) return std::nullopt;
  // Called without a check of its own, so this relies on IsDropTarget accepting only nodes that
  // have on_drop.
  return node(*target).rare->on_drop(payload);
}

plat::scene::Scene Montaje::scene(std::optional<std::size_t> hover) const {
  plat::scene::Scene scene;
  plat::geom::Affine transform = plat::geom::Affine::identity();
  // Paints the full node range, 0 to size, starting from the identity transform.
  nivora_compositor::render::rango::paint_range(scene, mounted_, layout_, typesetter(), hover, std::nullopt, 0,
                                                mounted_.nodes.size(), transform);
  // The over layer goes on top of the whole tree, as the window paints it.
  (void)nivora_compositor::render::capas::paint_over_at(scene, mounted_, layout_, typesetter(), 0, 0);
  return scene;
}

plat::raster::RgbaImage Montaje::render(std::uint32_t width, std::uint32_t height, plat::scene::Color base,
                                        std::optional<std::size_t> hover) const {
  plat::raster::Rasterizer raster;
  auto image = raster.render_image(scene(hover), width, height, base);
  INVARIANT(image.has_value(), "offscreen render of the widget");
  // Premultiplied to straight.
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    const unsigned a = image->pixels[i + 3];
    // Alpha 0 would divide by zero, and at 255 both forms are equal.
    if (a == 0 || a == 255) continue;
    // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
    // cap keeps a colour above its alpha from wrapping in the byte.
    for (int k = 0; k < 3; ++k)
      image->pixels[i + k] = static_cast<std::uint8_t>(std::min(255u, (image->pixels[i + k] * 255u + a / 2) / a));
  }
  return std::move(*image);
}

// Hands the previous frame's state to the mount and layout calls for reuse; on the first frame the
// optionals are empty.
std::size_t Marcos::frame(nivora_compositor::view::NodePtr view) {
  auto remount = nivora_compositor::render::retenido::mount_incremental_reciclando(tree_, std::move(view),
                                                                                  std::move(retained_),
                                                                                  std::move(mounted_));
  // Root and measurer come from remount, because mounted_ has already been given away.
  auto laid = tree_.compute_with_measure_reciclando(
      remount.mounted.root, width_, height_,
      nivora_compositor::render::montaje::LeafMeasure(typesetter(), remount.mounted), std::move(layout_));
  INVARIANT(laid.has_value(), "layout of the widget's tree");
  layout_ = std::move(*laid);
  // The moved-from members must be refilled before the next call, which passes them on again.
  retained_ = std::move(remount.retained);
  mounted_ = std::move(remount.mounted);
  return mounted_->nodes.size();
}

}  // namespace nivora_widget_testing
