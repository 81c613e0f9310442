#include "nivora_compositor/render/cache.hpp"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "nivora_compositor/render/rango.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_compositor::render::cache {

namespace {

using montaje::MountedNode;
using plat::geom::Affine;

template <class T, class F>
void optional_field(BoundaryHasher& h, const std::optional<T>& value, F&& feed) {
  h.flag(value.has_value());
  if (value) feed(*value);
}

void hash_affine(BoundaryHasher& h, const Affine& m) {
  for (const double c : m.coeffs()) h.f64(c);
}

void hash_point(BoundaryHasher& h, const plat::geom::Point& p) {
  h.f64(p.x);
  h.f64(p.y);
}

void hash_insets(BoundaryHasher& h, const view::Insets& in) {
  h.f32(in.top);
  h.f32(in.right);
  h.f32(in.bottom);
  h.f32(in.left);
}

void hash_shadow(BoundaryHasher& h, const view::BoxShadow& s) {
  hash_color(s.colour, h);
  h.f64(s.blur);
  h.f64(s.spread);
  h.f64(s.dx);
  h.f64(s.dy);
}

void hash_gradient(BoundaryHasher& h, const view::Gradient& g) {
  h.u8(static_cast<std::uint8_t>(g.kind.index()));
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, plat::scene::LinearGradient>) {
          hash_point(h, kind.start);
          hash_point(h, kind.end);
        } else if constexpr (std::is_same_v<K, plat::scene::RadialGradient>) {
          hash_point(h, kind.start_center);
          hash_point(h, kind.end_center);
          h.f32(kind.start_radius);
          h.f32(kind.end_radius);
        } else {
          hash_point(h, kind.center);
          h.f32(kind.start_angle);
          h.f32(kind.end_angle);
        }
      },
      g.kind);
  h.u8(static_cast<std::uint8_t>(g.extend));
  h.u64(g.stops.size());
  for (const auto& stop : g.stops) {
    h.f32(stop.offset);
    hash_color(stop.color, h);
    h.u8(static_cast<std::uint8_t>(stop.space));
  }
}

void hash_image(BoundaryHasher& h, const view::ImageBrush& brush) {
  h.u64(brush.image.id());
  h.u8(static_cast<std::uint8_t>(brush.image.format()));
  h.u8(static_cast<std::uint8_t>(brush.image.alpha_type()));
  h.u32(brush.image.width());
  h.u32(brush.image.height());
  h.u8(static_cast<std::uint8_t>(brush.x_extend));
  h.u8(static_cast<std::uint8_t>(brush.y_extend));
  h.u8(static_cast<std::uint8_t>(brush.quality));
  h.f32(brush.alpha);
}

void hash_polygon_point(BoundaryHasher& h, const view::PolygonPoint& p) {
  h.f32(p.x_px);
  h.f32(p.x_percent);
  h.f32(p.y_px);
  h.f32(p.y_percent);
}

void hash_ellipse_radius(BoundaryHasher& h, const view::EllipseRadius& r) {
  h.f32(r.px);
  h.f32(r.percent_w);
  h.f32(r.percent_h);
  h.f32(r.percent_diagonal);
  h.f32(r.keyword);
}

void hash_brush(BoundaryHasher& h, const view::RunBrush& b) {
  h.f32(b.red);
  h.f32(b.green);
  h.f32(b.blue);
  h.f32(b.alpha);
}

void hash_optional_f32(BoundaryHasher& h, const std::optional<float>& v) {
  optional_field(h, v, [&](float x) { h.f32(x); });
}

void hash_optional_bool(BoundaryHasher& h, const std::optional<bool>& v) {
  optional_field(h, v, [&](bool x) { h.flag(x); });
}

// A text's settings as the boundary hash takes them: the common encoding,
// plus colours and the brushes of runs and spans.
void hash_painted(BoundaryHasher& h, const view::Color& colour) { hash_color(colour, h); }
void hash_painted(BoundaryHasher& h, const std::vector<view::TextRun>& runs) {
  h.u64(runs.size());
  for (const auto& [span, brush] : runs) {
    h.u64(span.start);
    h.u64(span.end);
    hash_brush(h, brush);
  }
}
void hash_painted(BoundaryHasher& h, const std::vector<view::TextSpan>& spans) {
  h.u64(spans.size());
  for (const view::TextSpan& s : spans) {
    h.u64(s.range.start);
    h.u64(s.range.end);
    optional_field(h, s.family, [&](const std::string& f) { h.bytes(f); });
    hash_optional_f32(h, s.size);
    hash_optional_f32(h, s.weight);
    optional_field(h, s.brush, [&](const view::RunBrush& b) { hash_brush(h, b); });
    hash_optional_bool(h, s.italic);
    hash_optional_bool(h, s.underline);
    hash_optional_bool(h, s.strikethrough);
  }
}
template <class T>
void hash_painted(BoundaryHasher& h, const T& value) {
  nivora_text::hash_setting(h, value);
}
template <class T>
void hash_painted(BoundaryHasher& h, const std::optional<T>& value) {
  optional_field(h, value, [&](const T& v) { hash_painted(h, v); });
}

void hash_text(BoundaryHasher& h, const view::TextSpec& t) {
  nivora_text::walk_column<view::kTextSpecFields, &nivora_text::HashPlaces::paint>(
      t, [&](const auto&, const auto& value) { hash_painted(h, value); });
}

// Attributes beyond the classic list that the painter also reads: a change
// to any of them alone must not leave an old recording in use.
void hash_painted_extras(BoundaryHasher& h, const view::NodeAttributes& node, const view::ViewRare& rare) {
  h.flag(node.over_layer);
  optional_field(h, rare.blend, [&](const view::BlendMode& b) {
    h.u8(static_cast<std::uint8_t>(b.mix));
    h.u8(static_cast<std::uint8_t>(b.compose));
  });
  optional_field(h, rare.sticky, [&](const view::Sticky& s) {
    hash_optional_f32(h, s.top);
    hash_optional_f32(h, s.right);
    hash_optional_f32(h, s.bottom);
    hash_optional_f32(h, s.left);
  });
  optional_field(h, rare.transform_origin, [&](const view::TransformOrigin& o) {
    h.f64(o.offset.first);
    h.f64(o.offset.second);
    h.f64(o.fraction.first);
    h.f64(o.fraction.second);
  });
  optional_field(h, rare.clip_box_inset, [&](const view::Insets& in) { hash_insets(h, in); });
  optional_field(h, rare.clip_inset, [&](const view::Insets& in) { hash_insets(h, in); });
  optional_field(h, rare.clip_polygon, [&](const view::ClipPolygon& p) {
    h.u8(p.fill_rule);
    h.u64(p.points.size());
    for (const auto& point : p.points) hash_polygon_point(h, point);
  });
  optional_field(h, rare.clip_svg_path, [&](const view::ClipSvgPath& p) {
    h.u8(p.fill_rule);
    h.bytes(p.path);
  });
  optional_field(h, rare.clip_ellipse, [&](const view::ClipEllipse& e) {
    hash_polygon_point(h, e.centre);
    hash_ellipse_radius(h, e.rx);
    hash_ellipse_radius(h, e.ry);
  });
  h.u64(rare.effects.size());
  for (const view::NodeEffect& effect : rare.effects) {
    h.u8(static_cast<std::uint8_t>(effect.index()));
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, view::BlurEffect>) {
            h.f32(e.radius);
          } else if constexpr (std::is_same_v<E, view::ColorMatrixEffect>) {
            for (const float v : e.matrix) h.f32(v);
          } else {
            hash_shadow(h, e);
          }
        },
        effect);
  }
  optional_field(h, rare.mask, [&](const view::ImageBrush& m) { hash_image(h, m); });
  h.u64(rare.extra_masks.size());
  for (const view::ExtraMask& m : rare.extra_masks) {
    hash_image(h, m.image);
    h.u8(static_cast<std::uint8_t>(m.compose));
  }
  optional_field(h, rare.mask_placement, [&](const view::MaskPlacement& p) {
    optional_field(h, p.clip_insets, [&](const view::Insets& in) { hash_insets(h, in); });
    optional_field(h, p.origin_insets, [&](const view::Insets& in) { hash_insets(h, in); });
    for (const view::MaskLength& l : {p.position_x, p.position_y}) {
      h.u8(l.kind);
      h.f32(l.value);
    }
    h.u8(p.size.kind);
    h.f32(p.size.width);
    h.u8(p.size.height_kind);
    h.f32(p.size.height);
    h.flag(p.repeat_x);
    h.flag(p.repeat_y);
    h.flag(p.alpha_mode);
  });
}

// The rare attributes of a node's box (corners, border, shadow), and those
// of its placement and brushes: the boundary hash reads them on either side
// of the node's alpha and clip, and the painted-attribute comparison reads
// both.
void hash_rare_box(BoundaryHasher& h, const view::ViewRare& rare) {
  optional_field(h, rare.corner_radii, [&](const std::array<double, 4>& c) {
    for (const double v : c) h.f64(v);
  });
  optional_field(h, rare.border, [&](const view::Border& b) {
    h.f64(b.width);
    hash_color(b.colour, h);
  });
  optional_field(h, rare.shadow, [&](const view::BoxShadow& s) { hash_shadow(h, s); });
}

void hash_rare_placement_and_brushes(BoundaryHasher& h, const view::ViewRare& rare) {
  optional_field(h, rare.transform, [&](const Affine& m) { hash_affine(h, m); });
  optional_field(h, rare.translate_fraction, [&](const std::pair<double, double>& f) {
    h.f64(f.first);
    h.f64(f.second);
  });
  optional_field(h, rare.background_gradient, [&](const view::Gradient& g) { hash_gradient(h, g); });
  optional_field(h, rare.image, [&](const view::ImageBrush& b) { hash_image(h, b); });
  optional_field(h, rare.image_fit, [&](view::ImageFit f) { h.u8(static_cast<std::uint8_t>(f)); });
}

void hash_node(BoundaryHasher& h, const MountedNode& node, std::size_t i, std::size_t start,
               const nivora_layout::ComputedLayout& layout, std::size_t& cursor, float ox, float oy) {
  const view::ViewRare& rare = *node.rare;
  if (const auto r = layout.get_in_order(node.layout_id, cursor)) {
    h.f32(r->x - ox);
    h.f32(r->y - oy);
    h.f32(r->w);
    h.f32(r->h);
  } else {
    h.u32(0xffffffffU);
  }
  optional_field(h, node.background, [&](const view::Color& c) { hash_color(c, h); });
  h.f64(node.radius);
  hash_rare_box(h, rare);
  hash_optional_f32(h, node.alpha);
  h.flag(node.clip);
  hash_rare_placement_and_brushes(h, rare);
  optional_field(h, node.text, [&](const view::TextSpec& t) { hash_text(h, t); });
  // The shape of the subtree: where the node's own layers and clips close.
  h.u64(std::max(node.subtree_end, i + 1) - start);
  hash_painted_extras(h, node, rare);
}

bool lies_in(std::optional<std::size_t> index, std::size_t start, std::size_t end) {
  return index && *index >= start && *index < end;
}

// Paints [start, end) as part of painting the whole tree. The range painter
// draws an over-layer root that opens its range, so a piece that starts at
// one (past node 0) first steps over it: over layers stay out of the main
// scene exactly as when the tree is painted in one range.
void paint_direct(plat::scene::Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                  nivora_text::Typesetter& typesetter, std::optional<std::size_t> hover,
                  std::optional<std::size_t> drop_hover, std::size_t start, std::size_t end) {
  while (start > 0 && start < end && mounted.nodes[start].over_layer)
    start = std::max(mounted.nodes[start].subtree_end, start + 1);
  if (start >= end) return;
  Affine transform;
  rango::paint_range(scene, mounted, layout, typesetter, hover, drop_hover, start, end, transform);
}

}  // namespace


void hash_color(const view::Color& colour, BoundaryHasher& hasher) noexcept {
  hasher.f32(colour.r);
  hasher.f32(colour.g);
  hasher.f32(colour.b);
  hasher.f32(colour.a);
}

std::uint64_t boundary_hash(std::span<const montaje::MountedNode> nodes, std::size_t count,
                            const nivora_layout::ComputedLayout& layout, std::size_t start, std::size_t end, float ox,
                            float oy) {
  BoundaryHasher h;
  h.u64(end > start ? end - start : 0);
  std::size_t cursor = start;  // node i is the layout's entry i when the mount and the flatten agree
  for (std::size_t i = start; i < end; ++i) {
    INVARIANT(i < count && i < nodes.size(), "boundary node within the mounted nodes");
    hash_node(h, nodes[i], i, start, layout, cursor, ox, oy);
  }
  return h.finish();
}

namespace {

using plat::base::same_bits;

bool same_colour(const view::Color& a, const view::Color& b) noexcept {
  return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b) && same_bits(a.a, b.a);
}

// One text setting as the hash takes it: floats by their bits. Lists (runs,
// spans) are not compared: present on either side, they count as changed.
template <class T>
bool same_setting(const T& a, const T& b) noexcept {
  if constexpr (std::is_floating_point_v<T>) {
    return same_bits(a, b);
  } else if constexpr (std::is_same_v<T, view::Color>) {
    return same_colour(a, b);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                       std::is_same_v<T, nivora_text::GivenBidiLevels>) {
    return a == b;
  } else if constexpr (requires { a.has_value(); *a; }) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if constexpr (requires { same_setting(*a, *b); }) return same_setting(*a, *b);
    return false;
  } else {
    return false;
  }
}

bool same_text(const view::TextSpec& a, const view::TextSpec& b) {
  bool same = true;
  nivora_text::walk_column<view::kTextSpecFields, &nivora_text::HashPlaces::paint>(
      a, [&](const auto& field, const auto& value) { same = same && same_setting(value, b.*(field.member)); });
  return same;
}

// The rare attributes the boundary hash reads, in its order.
std::uint64_t rare_paint_hash(const view::NodeAttributes& node) {
  const view::ViewRare& rare = *node.rare;
  BoundaryHasher h;
  hash_rare_box(h, rare);
  hash_rare_placement_and_brushes(h, rare);
  hash_painted_extras(h, node, rare);
  return h.finish();
}

}  // namespace

bool same_painted_attributes(const view::NodeAttributes& before, const view::NodeAttributes& now) {
  const auto same_optional = [](const auto& a, const auto& b, auto same) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
  };
  return same_optional(before.background, now.background, same_colour) && same_bits(before.radius, now.radius) &&
         same_optional(before.alpha, now.alpha, [](float a, float b) { return same_bits(a, b); }) &&
         before.clip == now.clip && before.over_layer == now.over_layer &&
         same_optional(before.text, now.text, same_text) &&
         (!before.rare && !now.rare ? true : rare_paint_hash(before) == rare_paint_hash(now));
}

// Both checks run over every node of a frame: most nodes have no rare box,
// whose defaults carry none of these attributes.
bool has_layering_attribute(const MountedNode& node) noexcept {
  if (node.clip || node.alpha || node.over_layer) return true;
  if (!node.rare) return false;
  const view::ViewRare& rare = *node.rare;
  return rare.blend || rare.transform || rare.translate_fraction || rare.mask || rare.sticky || rare.clip_inset ||
         rare.clip_ellipse || rare.clip_polygon || rare.clip_svg_path || rare.clip_box_inset;
}

bool has_live_attribute(const MountedNode& node) noexcept {
  // An exit ghost's underlay is drawn from an animation's snapshot and
  // changes from frame to frame with nothing hashed changing.
  if (node.painter || node.underlay) return true;
  if (!node.rare) return false;
  const view::ViewRare& rare = *node.rare;
  return rare.paint_gpu || rare.paint_over || rare.mask || rare.anim || rare.ripple || rare.hero;
}

void RepaintCache::gc() {
  std::sort(seen_.begin(), seen_.end());
  std::erase_if(scenes_,
                [&](const auto& entry) { return !std::binary_search(seen_.begin(), seen_.end(), entry.first); });
}

void RepaintCache::clear() {
  scenes_.clear();
  seen_.clear();
}

void paint_cached(plat::scene::Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                  nivora_text::Typesetter& typesetter, std::optional<std::size_t> hover,
                  std::optional<std::size_t> drop_hover, RepaintCache& cache) {
  const std::size_t n = mounted.nodes.size();
  cache.begin_frame();

  std::vector<RepaintCache::Candidate>& candidates = cache.candidates_;
  std::vector<std::size_t>& layering = cache.layering_;
  // live_before[i]: nodes with a live attribute before node i, so that a
  // boundary's check is one subtraction instead of a second walk. Counting
  // starts at the first boundary: no check reaches back before it, and a tree
  // without boundaries pays nothing for it.
  std::vector<std::uint32_t>& live_before = cache.live_before_;
  candidates.clear();
  layering.clear();
  live_before.resize(n + 1);
  live_before[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (!layering.empty() && layering.back() <= i) layering.pop_back();
    const MountedNode& node = mounted.nodes[i];
    const std::size_t end = std::min(std::max(node.subtree_end, i + 1), n);
    // An over-layer subtree is not part of the main scene (except at the
    // root, which the range painter always draws): no boundary there.
    const bool in_main_scene = i == 0 || !node.over_layer;
    if (layering.empty() && in_main_scene && node.rare->repaint_boundary)
      candidates.push_back({i, end, *node.rare->repaint_boundary});
    if (has_layering_attribute(node)) layering.push_back(end);
    live_before[i + 1] = candidates.empty() ? 0 : live_before[i] + (has_live_attribute(node) ? 1 : 0);
  }
  if (candidates.empty()) {
    cache.gc();
    paint_direct(scene, mounted, layout, typesetter, hover, drop_hover, 0, n);
    return;
  }

  // Whether the hash of `c` is known to equal the recording's without taking
  // it: this tree was re-mounted from the one the hash was last confirmed on,
  // no node of the same range changed, and the layout is the same.
  const bool marks = mounted.predecessor != 0 && mounted.changed.size() == n && layout.stamp().has_value();
  const auto unchanged_since = [&](const RepaintCache::Recording& r, const RepaintCache::Candidate& c) {
    return marks && r.mount == mounted.predecessor && r.start == c.start && r.end == c.end && r.layout == layout.stamp() &&
           std::find(mounted.changed.begin() + static_cast<std::ptrdiff_t>(c.start),
                     mounted.changed.begin() + static_cast<std::ptrdiff_t>(c.end), 1) ==
               mounted.changed.begin() + static_cast<std::ptrdiff_t>(c.end);
  };

  std::size_t h = 0;
  for (const RepaintCache::Candidate& c : candidates) {
    if (c.start < h) continue;
    if (h < c.start) paint_direct(scene, mounted, layout, typesetter, hover, drop_hover, h, c.start);
    const std::optional<nivora_layout::Rect> rect = layout.get(mounted.nodes[c.start].layout_id);
    const float ox = rect ? rect->x : 0.0f, oy = rect ? rect->y : 0.0f;
    const bool live = live_before[c.end] != live_before[c.start];
    if (live || lies_in(hover, c.start, c.end) || lies_in(drop_hover, c.start, c.end)) {
      paint_direct(scene, mounted, layout, typesetter, hover, drop_hover, c.start, c.end);
    } else {
      auto found = cache.scenes_.find(c.key);
      if (found != cache.scenes_.end() && unchanged_since(found->second, c)) {
        ++cache.hits_;
      } else {
        const std::uint64_t hash = boundary_hash(mounted.nodes, n, layout, c.start, c.end, ox, oy);
        if (found != cache.scenes_.end() && found->second.hash == hash) {
          ++cache.hits_;
        } else {
          ++cache.misses_;
          // Re-recorded into the old recording's storage.
          if (found == cache.scenes_.end()) found = cache.scenes_.try_emplace(c.key).first;
          plat::scene::Scene& recorded = found->second.scene;
          recorded.reset();
          Affine transform = Affine::translate(-double{ox}, -double{oy});
          rango::paint_range(recorded, mounted, layout, typesetter, hover, drop_hover, c.start, c.end,
                             transform);
          found->second.hash = hash;
        }
      }
      RepaintCache::Recording& recording = found->second;
      recording.mount = mounted.number.value();
      recording.start = c.start;
      recording.end = c.end;
      recording.layout = layout.stamp();
      cache.seen_.push_back(c.key);
      scene.append(recording.scene, Affine::translate(double{ox}, double{oy}));
    }
    h = c.end;
  }
  if (h < n) paint_direct(scene, mounted, layout, typesetter, hover, drop_hover, h, n);
  cache.gc();
}

}  // namespace nivora_compositor::render::cache
