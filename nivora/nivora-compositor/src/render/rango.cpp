/*
 * Paints a range of mounted nodes into a scene by walking their indices in pre-order. Painting a
 * node may open layers, change the current transform or record a clip rectangle, and each of these
 * is stacked with the index where the node's subtree ends. Before the next node is painted,
 * whatever ended by its index is closed again. paint_node steers the walk by returning either the
 * next index or the end of a subtree to skip. The current transform is the caller's own matrix,
 * changed in place.
 */
#include "nivora_compositor/render/rango.hpp"

#include "nivora_compositor/render/medicion.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "nivora_compositor/render/geometria.hpp"
#include "nivora_compositor/render/medicion_firma.hpp"
#include "nivora_compositor/render/pintado.hpp"
#include "nivora_text/draw.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::rango {

namespace {

using montaje::MountedNode;
using plat::geom::Affine;
using plat::geom::Rect;
using plat::scene::BlendMode;
using plat::scene::FillRule;
using plat::scene::Scene;
using view::Color;

// What closes a mask layer: the mask, and the rectangle and transform it was
// opened with.
struct MaskClose {
  view::ImageBrush mask;
  std::vector<view::ExtraMask> extras;
  Rect rect;
  Affine transform;
  std::optional<view::MaskPlacement> placement;
};

// A scene layer that stays open while the walk is inside a subtree; end is the first index past
// it. With a mask present, the mask has to be painted before the layer is popped.
struct LayerEntry {
  std::size_t end = 0;
  std::optional<MaskClose> mask;
  bool is_clip = false;
};

// Keeps the matrix from before a push, so that leaving the subtree restores it exactly, without an
// inverse.
struct TransformEntry {
  std::size_t end = 0;
  Affine saved;
};

// The layout rectangle of a clipping node, kept for the sticky shifts of its descendants. It is
// recorded even when the clip depth limit stops a clip layer from being opened.
struct ClipRectEntry {
  std::size_t end = 0;
  nivora_layout::Rect rect;
};

// The transform may go to the scene: finite and invertible. A translation
// (every label's, under no transform) is both exactly when its offsets are
// finite, without working out the inverse.
bool usable(const Affine& m) {
  if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) return std::isfinite(m.e) && std::isfinite(m.f);
  return m.inverse().has_value();
}

class RangePainter {
 public:
  RangePainter(Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
               nivora_text::Typesetter& typesetter, std::optional<std::size_t> hover,
               std::optional<std::size_t> drop_hover, Affine& current)
      : scene_(scene), mounted_(mounted), layout_(layout), typesetter_(typesetter), hover_(hover),
        drop_hover_(drop_hover), current_(current) {}

  // Walks the half-open range from start to end. A skipped subtree can carry i past end, which
  // simply finishes the loop; an empty range paints nothing and reports zero figures.
  void run(std::size_t start, std::size_t end, LayerFigures* figures) {
    const std::size_t count = mounted_.nodes.size();
    INVARIANT(start <= count, "range start within the mounted nodes");
    std::size_t i = start;
    while (i < end) {
      close_finished(i);
      INVARIANT(i < count, "range index within the mounted nodes");
      i = paint_node(i, start);
      deepest_ = std::max(deepest_, layers_.size());
    }
    // The node figure is the length of the range, including nodes that were skipped and not
    // painted.
    const LayerFigures counted{deepest_, images_drawn_, nodes_with_image_, end > start ? end - start : 0};
    if (figures) *figures = counted;
    if (medicion::sonda_capas_activa()) {
      medicion::reportar_capas(counted.deepest, counted.images_drawn, counted.nodes_with_image, counted.nodes);
    }
    while (!layers_.empty()) pop_layer_entry();
  }

 private:
  // Several entries may end at one index, hence the loops. A node at 3 whose subtree ends at 7
  // keeps its entries through 4 to 6, and they close on reaching 7 or anything beyond it.
  void close_finished(std::size_t i) {
    while (!layers_.empty() && i >= layers_.back().end) pop_layer_entry();
    while (!transforms_.empty() && i >= transforms_.back().end) {
      current_ = transforms_.back().saved;
      transforms_.pop_back();
    }
    while (!clip_rects_.empty() && i >= clip_rects_.back().end) clip_rects_.pop_back();
  }

  void pop_layer_entry() {
    // The mask is painted while the content's layer is still the top one in the scene, because it
    // acts on what that layer holds. Popping first would apply the mask to the content underneath.
    LayerEntry entry = std::move(layers_.back());
    layers_.pop_back();
    if (entry.mask)
      pintado::paint_mask_close(scene_, entry.mask->mask, entry.mask->extras, entry.mask->rect, entry.mask->transform,
                                entry.mask->placement);
    scene_.pop_layer();
    if (entry.is_clip && clip_depth_ > 0) --clip_depth_;
  }

  // Sets current = current × m for the node's subtree. False when the result
  // cannot go to the scene: the caller then skips the subtree.
  bool push_transform(std::size_t end, const Affine& m) {
    const Affine next = current_ * m;
    if (!usable(next)) return false;
    transforms_.push_back({end, current_});
    current_ = next;
    return true;
  }

  void open_layer(const BlendMode& blend, float alpha, const Rect& rect, std::size_t end, std::optional<MaskClose> mask,
                  bool is_clip) {
    // The scene's push and the entry belong together: the stack must mirror the open layers in
    // order, since pop_layer_entry pops the scene once per entry.
    scene_.push_layer(blend, alpha, current_, rect);
    layers_.push_back({end, std::move(mask), is_clip});
  }

  // Paints node i; returns the next index to visit.
  std::size_t paint_node(std::size_t i, std::size_t start) {
    const MountedNode& node = mounted_.nodes[i];
    // At least i + 1, so that skipping the subtree always moves the walk forward, even if the
    // stored end is not past the node.
    const std::size_t subtree_end = std::max(node.subtree_end, i + 1);
    // A node marked over_layer is left out with its subtree, unless the range starts at it.
    if (i != start && node.over_layer) return subtree_end;
    const std::optional<nivora_layout::Rect> found = layout_.get_in_order(node.layout_id, layout_cursor_);
    // Without a finite rectangle the node itself is not painted, yet its children are still
    // visited because the walk goes on at i + 1.
    if (!found || !geometria::is_finite(*found)) return i + 1;
    const nivora_layout::Rect r = *found;
    const view::ViewRare& rare = *node.rare;

    // Appended before the node's own sticky shift and transform are pushed, so the underlay does
    // not move with them.
    if (node.underlay) scene_.append(*node.underlay, current_);
    if (rare.sticky && !apply_sticky(*rare.sticky, r, subtree_end)) return subtree_end;
    // Recorded after the sticky step, so that a clipping node sticks to its ancestor's rectangle
    // and not to its own.
    if (node.clip) clip_rects_.push_back({subtree_end, r});
    if (const auto m = pintado::resolve_node_transform(rare.transform, rare.translate_fraction, rare.transform_origin, r))
      if (!push_transform(subtree_end, *m)) return subtree_end;

    const float x1 = r.x + r.w, y1 = r.y + r.h;
    const Rect rect{r.x, r.y, x1, y1};
    // Blend, alpha and mask layers nest in this order and close in reverse: the mask cuts the
    // content first, then the alpha fades it, and the blend mixes the result into the scene.
    if (rare.blend) open_layer(*rare.blend, 1.0f, rect, subtree_end, std::nullopt, false);
    // The alpha is clamped to 0 through 1, so 1.5 becomes 1. A NaN also becomes 1, because fmin
    // returns its other argument.
    if (node.alpha) open_layer(BlendMode{}, std::fmax(0.0f, std::fmin(*node.alpha, 1.0f)), rect, subtree_end, std::nullopt, false);
    // The mask is drawn when the subtree closes, since it needs the finished content. The
    // transform is stored with it because current_ may by then still hold that of a descendant.
    if (rare.mask)
      open_layer(BlendMode{}, 1.0f, rect, subtree_end,
                 MaskClose{*rare.mask, rare.extra_masks, rect, current_, rare.mask_placement}, false);

    if (rare.shadow) draw_shadow(*rare.shadow, node.radius, r);
    // Later effects are painted first, so the first in the list ends up on top.
    for (auto it = rare.effects.rbegin(); it != rare.effects.rend(); ++it)
      if (const auto* shadow = std::get_if<view::BoxShadow>(&*it)) draw_shadow(*shadow, node.radius, r);
    draw_background(node, rare, i, r, rect);
    draw_border(node, rare, r, rect);
    if (rare.image) draw_image(node, rare, r, rect);
    if (node.painter) run_painter(node, r);
    if (node.text) draw_text(node, r);

    // The clip opens after the node's own drawing, so it cuts the descendants but not the node's
    // background, border or text. At kMaxClipDepth the descendants are painted without a further
    // clip layer.
    if (node.clip && clip_depth_ < kMaxClipDepth) {
      if (auto shape = geometria::clip_shape(r, rare.clip_box_inset, rare.clip_svg_path, rare.clip_polygon,
                                             rare.clip_ellipse, rare.clip_inset)) {
        std::visit([&](const auto& s) { scene_.push_layer(BlendMode{}, 1.0f, current_, s, shape->rule); }, shape->shape);
        layers_.push_back({subtree_end, std::nullopt, true});
        ++clip_depth_;
      }
    }
    return i + 1;
  }

  // The sticky shift against the nearest clipping ancestor (or an unbounded
  // viewport). False when the shifted transform cannot be used.
  bool apply_sticky(const view::Sticky& sticky, const nivora_layout::Rect& r, std::size_t end) {
    // With no clipping ancestor the viewport runs from 0 to FLT_MAX, so the top and left edges can
    // still hold a node.
    constexpr float kMax = FLT_MAX;
    float left = 0, top = 0, right = kMax, bottom = kMax;
    if (!clip_rects_.empty()) {
      const nivora_layout::Rect& v = clip_rects_.back().rect;
      left = v.x, top = v.y, right = v.x + v.w, bottom = v.y + v.h;
    }
    // The node moves just far enough to respect its inset: with the viewport top at 100, an inset
    // of 10 and the node at 80, dy is 30.
    float dy = 0;
    if (sticky.top) {
      const float t = top + *sticky.top;
      if (t > r.y) dy = t - r.y;
    }
    // The bottom edge is tried when the top one caused no shift, so the top wins if both would
    // apply. Left and right are paired in the same way.
    if (dy == 0 && sticky.bottom) {
      const float b = bottom - *sticky.bottom;
      if (r.y + r.h > b) dy = b - (r.y + r.h);
    }
    float dx = 0;
    if (sticky.left) {
      const float l = left + *sticky.left;
      if (l > r.x) dx = l - r.x;
    }
    if (dx == 0 && sticky.right) {
      const float rr = right - *sticky.right;
      if (r.x + r.w > rr) dx = rr - (r.x + r.w);
    }
    if (dx == 0 && dy == 0) return true;
    return push_transform(end, Affine::translate(dx, dy));
  }

  void draw_shadow(const view::BoxShadow& s, double radius, const nivora_layout::Rect& r) {
    // The comparisons are negated so that NaN fails them too and nothing is drawn.
    if (!(s.colour.a > 0) || !(r.w > 0) || !(r.h > 0)) return;
    // The spread grows the area on all sides after the offset: x 10, width 100, dx 4 and spread 6
    // run from 8 to 120.
    const Rect area{r.x + s.dx - s.spread, r.y + s.dy - s.spread, r.x + r.w + s.dx + s.spread,
                    r.y + r.h + s.dy + s.spread};
    // The corner grows with the spread, and a negative spread can reduce it no further than to a
    // square corner.
    const double corner = std::max(0.0, s.spread + radius);
    if (!std::isfinite(area.x0) || !std::isfinite(area.y0) || !std::isfinite(area.x1) || !std::isfinite(area.y1) ||
        !std::isfinite(corner) || !std::isfinite(s.blur) || s.blur < 0)
      return;
    scene_.draw_blurred_rounded_rect(current_, area, s.colour, corner, s.blur);
  }

  void draw_background(const MountedNode& node, const view::ViewRare& rare, std::size_t i,
                       const nivora_layout::Rect& r, const Rect& rect) {
    // A drop hover outranks a plain hover, and both fall back to the normal background. A chosen
    // colour replaces the gradient; if none is found, the gradient or background below is painted
    // as usual.
    std::optional<Color> chosen;
    if (drop_hover_ == i)
      chosen = rare.drop_hover_fill ? rare.drop_hover_fill : node.hover_background ? node.hover_background : node.background;
    else if (hover_ == i)
      chosen = node.hover_background ? node.hover_background : node.background;
    const auto shape = [&] { return geometria::node_rrect(rect.x0, rect.y0, rect.x1, rect.y1, node.radius, rare.corner_radii, 0); };
    if (chosen) {
      scene_.fill(FillRule::NonZero, current_, *chosen, std::nullopt, shape());
    } else if (rare.background_gradient) {
      // The brush maps the unit square onto the node; a node without area has
      // nothing to fill and no invertible brush transform.
      if (!(r.w > 0) || !(r.h > 0)) return;
      // For a node at (20, 10) of 200 by 50, the brush's middle (0.5, 0.5) lands on (120, 35).
      const Affine brush = Affine::translate(r.x, r.y) * Affine::scale(r.w, r.h);
      scene_.fill(FillRule::NonZero, current_, *rare.background_gradient, brush, shape());
    } else if (node.background) {
      scene_.fill(FillRule::NonZero, current_, *node.background, std::nullopt, shape());
    }
  }

  void draw_border(const MountedNode& node, const view::ViewRare& rare, const nivora_layout::Rect& r, const Rect& rect) {
    if (!rare.border) return;
    const view::Border& b = *rare.border;
    if (!(b.width > 0) || !std::isfinite(b.width) || !(r.h > 0) || !(r.w > 0) || !(b.colour.a > 0)) return;
    plat::scene::Stroke style;
    style.width = b.width;
    style.join = plat::scene::Join::Round;
    style.miter_limit = 4.0;
    style.start_cap = style.end_cap = plat::scene::Cap::Round;
    // A stroke reaches half its width to either side of its path, which is why half the width is
    // handed to the outline.
    scene_.stroke(style, current_, b.colour, std::nullopt,
                  geometria::node_rrect(rect.x0, rect.y0, rect.x1, rect.y1, node.radius, rare.corner_radii, b.width * 0.5));
  }

  void draw_image(const MountedNode& node, const view::ViewRare& rare, const nivora_layout::Rect& r, const Rect& rect) {
    // Counted before the checks, so this figure can be higher than the number of images drawn.
    ++nodes_with_image_;
    const view::ImageBrush& brush = *rare.image;
    const std::uint32_t iw = brush.image.width(), ih = brush.image.height();
    if (iw == 0 || ih == 0 || !(r.w > 0) || !(r.h > 0)) return;
    const double w = r.w, h = r.h, sx = w / iw, sy = h / ih;
    Affine m;
    switch (rare.image_fit.value_or(view::ImageFit::Contain)) {
      case view::ImageFit::Cover:
      case view::ImageFit::Contain: {
        const bool cover = rare.image_fit == view::ImageFit::Cover;
        const double s = cover ? std::max(sx, sy) : std::min(sx, sy);
        // The scaled image is centred. A 100 by 50 image in a 200 by 200 node is scaled by 2 and
        // moved down 50 for Contain, or scaled by 4 and moved left 100 for Cover.
        m = {s, 0, 0, s, r.x + (w - s * iw) / 2, r.y + (h - s * ih) / 2};
        break;
      }
      case view::ImageFit::Fill:
        m = {sx, 0, 0, sy, r.x, r.y};
        break;
      case view::ImageFit::None:
        m = {1, 0, 0, 1, r.x + (w - iw) / 2, r.y + (h - ih) / 2};
        break;
    }
    const Affine full = current_ * m;
    if (!usable(full)) return;
    const bool clipped = clip_depth_ < kMaxClipDepth;
    // The image's clip layer lasts for one draw and never enters layers_, so it is added to the
    // depth by hand.
    deepest_ = std::max(deepest_, layers_.size() + (clipped ? 1 : 0));
    ++images_drawn_;
    if (clipped)
      scene_.push_layer(BlendMode{}, 1.0f, current_,
                        geometria::node_rrect(rect.x0, rect.y0, rect.x1, rect.y1, node.radius, rare.corner_radii, 0));
    scene_.draw_image(brush, full);
    if (clipped) scene_.pop_layer();
  }

  // The painter draws in layout coordinates; its drawing is recorded apart
  // and appended under the current transform so that it moves with the node.
  // Under the identity it draws into the scene directly (the same output).
  void run_painter(const MountedNode& node, const nivora_layout::Rect& r) {
    if (current_ == Affine::identity()) {
      node.painter(scene_, typesetter_, r.x, r.y, r.w, r.h);
      return;
    }
    // The recording scene is shared by all painters of this range; without the reset, earlier
    // drawings would be appended again.
    painter_scene_.reset();
    node.painter(painter_scene_, typesetter_, r.x, r.y, r.w, r.h);
    scene_.append(painter_scene_, current_);
  }

  void draw_text(const MountedNode& node, const nivora_layout::Rect& r) {
    const view::TextSpec& t = *node.text;
    const std::optional<std::string_view> family =
        t.family ? std::optional<std::string_view>(*t.family) : std::nullopt;
    const view::RunBrush brush{t.colour.r, t.colour.g, t.colour.b, t.colour.a};
    // The same extra pixel that measuring adds to a known width. It keeps the text from wrapping
    // anew and lets a plain text find the layout that was measured at this width.
    const float max_width = r.w + 1;
    bool centre = t.align == view::TextAlign::Center;
    bool runs = false;
    nivora_text::Layout own;
    // Points either at own or at a layout kept by the mounted tree, so that a kept one is drawn
    // without a copy.
    const nivora_text::Layout* laid = &own;
    if (t.is_rich()) {
      own = typesetter_.layout_spans(t.text, t.size, brush, t.weight, t.line_height, t.italic, family, t.underline,
                                     t.strikethrough, *t.spans, max_width, t.align);
      runs = true;
    } else if (!t.runs) {
      laid = &plain_layout(node, t.nowrap ? std::nullopt : std::optional<float>(max_width), own);
    } else {
      own = typesetter_.layout_runs(t.text, t.size, brush, *t.runs, t.align, t.line_height, t.weight, t.underline,
                                    t.strikethrough, family);
      runs = true;
      centre = false;  // coloured runs are never centred vertically
    }
    double y = r.y;
    // A text 16 high in a node of 40 starts 12 down; one taller than the node starts at the node's
    // top.
    if (centre) y = r.y + std::max(0.0, (double{r.h} - laid->height) / 2);
    const Affine at = current_ * Affine::translate(r.x, y);
    if (!usable(at)) return;
    // Texts with runs or spans were given their brush during layout, while a plain text receives
    // its colour here.
    if (runs) nivora_text::draw_layout_runs_xf(scene_, *laid, at);
    else nivora_text::draw_layout_xf(scene_, *laid, t.colour, at);
  }

  // A plain text's layout at `limit`: the one the tree keeps for the node
  // while its signature, decorations, width and fonts hold (the mount notes
  // the signature; nodes it did not mount, such as memoised content, hash
  // their own), else the typesetter's, laid into `own`.
  const nivora_text::Layout& plain_layout(const MountedNode& node, std::optional<float> limit,
                                          nivora_text::Layout& own) {
    const view::TextSpec& t = *node.text;
    auto lay_out = [&] {
      return typesetter_.layout_clamped(nivora_text::shape_key_of(t, limit), t.max_lines,
                                        t.ellipsis);
    };
    std::optional<std::uint64_t> sig = mounted_.texts.noted(node.layout_id);
    if (!sig) sig = medicion::measure_sig_of(node);
    // Without a signature there is nothing to match a kept layout by, so the text is laid out
    // afresh into the caller's own, which must outlive the returned reference.
    if (!sig) {
      own = lay_out();
      return own;
    }
    return mounted_.texts.laid(node.layout_id, texto::shaping_of(t, *sig, limit, typesetter_.font_epoch()), lay_out);
  }

  Scene& scene_;
  const montaje::Mounted& mounted_;
  const nivora_layout::ComputedLayout& layout_;
  nivora_text::Typesetter& typesetter_;
  std::optional<std::size_t> hover_;
  std::optional<std::size_t> drop_hover_;
  // Refers to the caller's matrix, so pushes and restores during the walk are visible there.
  Affine& current_;

  std::size_t layout_cursor_ = 0;  // the layout's entries are in the nodes' pre-order
  std::vector<LayerEntry> layers_;
  std::vector<TransformEntry> transforms_;
  std::vector<ClipRectEntry> clip_rects_;
  // Counts the open clip layers in layers_, not those opened for blend, alpha or masks.
  int clip_depth_ = 0;
  std::size_t deepest_ = 0;
  std::size_t images_drawn_ = 0;
  std::size_t nodes_with_image_ = 0;
  Scene painter_scene_;
};

}  // namespace

// Starts with empty stacks, so transform must already hold what the ancestors of start contribute.
// Clip rectangles of ancestors before start are not known here, and a sticky node then uses the
// unbounded viewport.
void paint_range(Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                 nivora_text::Typesetter& typesetter, std::optional<std::size_t> hover,
                 std::optional<std::size_t> drop_hover, std::size_t start, std::size_t end, Affine& transform,
                 LayerFigures* figures) {
  RangePainter(scene, mounted, layout, typesetter, hover, drop_hover, transform).run(start, end, figures);
}

}  // namespace nivora_compositor::render::rango
