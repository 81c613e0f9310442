/*
 * Works out node transforms and paints mask images over content that is already drawn.
 * paint_mask_close opens a mask layer, draws the mask and its extras into it and pops it, which
 * applies the combined mask to what lies beneath. Each image goes through draw_mask_layer, which
 * sizes a tile, finds its offset and repeats it along both axes. The layer holding the masked
 * content belongs to the caller, who pops it afterwards.
 */
#include "nivora_compositor/render/pintado.hpp"

#include <algorithm>
#include <cmath>

namespace nivora_compositor::render::pintado {

using plat::geom::Affine;
using plat::geom::Rect;
using plat::scene::BlendMode;
using plat::scene::Compose;
using plat::scene::FillRule;
using plat::scene::Mix;

// Applies the transform around a pivot: the pivot is moved to zero, the matrix applied, and the
// pivot moved back. For a rect at (100, 50) of 200 by 40 with origin fraction (0.5, 0.5) and no
// offset, the point (200, 70) is the pivot.
std::optional<Affine> resolve_node_transform(const std::optional<Affine>& transform,
                                             const std::optional<std::pair<double, double>>& fraction,
                                             const std::optional<view::TransformOrigin>& origin,
                                             const nivora_layout::Rect& rect) {
  if (!transform && !fraction) return std::nullopt;
  const double w = rect.w, h = rect.h;
  Affine m = transform.value_or(Affine::identity());
  if (fraction) {
    // Adding to the translation part shifts the node after its own scale or rotation, so a
    // fraction of 0.5 on a width of 200 moves it by 100 whatever the scale.
    m.e += w * fraction->first;
    m.f += h * fraction->second;
  }
  const view::TransformOrigin o = origin.value_or(view::TransformOrigin{});
  const double px = rect.x + o.offset.first + w * o.fraction.first;
  const double py = rect.y + o.offset.second + h * o.fraction.second;
  return Affine::translate(px, py) * m * Affine::translate(-px, -py);
}

// Kind 4 covers the box and kind 5 fits inside it, both keeping the ratio: a 100 by 50 image in a
// 200 by 200 box becomes 400 by 200 or 200 by 100. The image sides must not be zero.
std::pair<double, double> mask_tile_size(const view::MaskSize& size, double iw, double ih, double bw, double bh) {
  switch (size.kind) {
    case 4: {
      const double s = std::max(bw / iw, bh / ih);
      return {s * iw, s * ih};
    }
    case 5: {
      const double s = std::min(bw / iw, bh / ih);
      return {s * iw, s * ih};
    }
    case 0:
    case 1:
    case 2: {
      const auto side = [](std::uint8_t kind, float value, double box) -> std::optional<double> {
        if (kind == 1) return double{value};
        if (kind == 2) return value / 100.0 * box;
        return std::nullopt;  // auto
      };
      // The size's kind doubles as the kind of its width, while the height has its own. A lone
      // given side sets the other by the image's ratio.
      const std::optional<double> tw = side(size.kind, size.width, bw);
      const std::optional<double> th = side(size.height_kind, size.height, bh);
      if (tw && th) return {*tw, *th};
      if (tw) return {*tw, *tw * ih / iw};
      if (th) return {*th * iw / ih, *th};
      return {iw, ih};
    }
    default:  // 3, natural size, and unknown kinds
      return {iw, ih};
  }
}

// A percentage is taken of the space left over, so 50 in a box of 200 with a tile of 50 gives 75.
// A tile larger than the box gives a negative offset.
double mask_offset(const view::MaskLength& length, double box, double tile) {
  if (length.kind == 1) return length.value;
  if (length.kind == 2) return length.value / 100.0 * (box - tile);
  return 0;
}

std::vector<double> tile_positions(double start, double tile, double extent, bool repeat) {
  std::vector<double> out;
  if (!std::isfinite(start) || !std::isfinite(tile) || !std::isfinite(extent)) return out;
  if (!repeat) {
    out.push_back(start);
    return out;
  }
  if (tile <= 0) return out;
  // The tiling moves by whole tiles to its last position at or before 0: a
  // remainder, not a loop, so a start of ±1e30 takes one step and still
  // covers the box.
  start = std::fmod(start, tile);
  // Stepping back one tile covers the strip before the first position: start 30, tile 50 and
  // extent 120 give -20, 30 and 80.
  if (start > 0) start -= tile;
  for (double p = start; p < extent && out.size() < kMaxTilesPerAxis; p = start + tile * static_cast<double>(out.size()))
    out.push_back(p);
  return out;
}

void draw_mask_layer(plat::scene::Scene& scene, const view::ImageBrush& brush, const Rect& box, const Affine& t,
                     const std::optional<view::MaskPlacement>& placement) {
  // An empty image counts as one pixel per side, which keeps the divisions by iw and ih defined.
  const double iw = std::max<double>(brush.image.width(), 1);
  const double ih = std::max<double>(brush.image.height(), 1);
  const double bw = box.width(), bh = box.height();
  const Rect image_rect{0, 0, iw, ih};
  const auto draw_at = [&](const Affine& m) {
    const Affine full = t * m;
    if (!full.is_finite()) return;
    scene.fill(FillRule::NonZero, full, brush, std::nullopt, image_rect);
  };
  if (!placement) {
    draw_at(Affine::translate(box.x0, box.y0) * Affine::scale(bw / iw, bh / ih));
    return;
  }
  const auto [tw, th] = mask_tile_size(placement->size, iw, ih, bw, bh);
  if (!(tw > 0.5) || !(th > 0.5)) return;  // also refuses NaN
  const std::vector<double> columns =
      tile_positions(mask_offset(placement->position_x, bw, tw), tw, bw, placement->repeat_x);
  const std::vector<double> rows = tile_positions(mask_offset(placement->position_y, bh, th), th, bh, placement->repeat_y);
  const Affine tile_scale = Affine::scale(tw / iw, th / ih);
  for (const double px : columns)
    for (const double py : rows) draw_at(Affine::translate(box.x0 + px, box.y0 + py) * tile_scale);
}

namespace {

Rect shrunk(const Rect& r, const std::optional<view::Insets>& insets) {
  if (!insets) return r;
  Rect out{r.x0 + insets->left, r.y0 + insets->top, r.x1 - insets->right, r.y1 - insets->bottom};
  // Insets larger than the rectangle collapse it to zero size instead of turning it inside out.
  out.x1 = std::max(out.x1, out.x0);
  out.y1 = std::max(out.y1, out.y0);
  return out;
}

// The extra mask is the source and the mask gathered so far the destination, so Subtract keeps the
// extra where nothing was gathered yet.
Compose compose_of(view::MaskCompose c) {
  switch (c) {
    case view::MaskCompose::Subtract:
      return Compose::SrcOut;
    case view::MaskCompose::Intersect:
      return Compose::SrcIn;
    case view::MaskCompose::Exclude:
      return Compose::Xor;
    case view::MaskCompose::Add:
      break;
  }
  return Compose::SrcOver;
}

}  // namespace

void paint_mask_close(plat::scene::Scene& scene, const view::ImageBrush& mask, std::span<const view::ExtraMask> extras,
                      const Rect& rect, const Affine& t, const std::optional<view::MaskPlacement>& placement) {
  const Rect clip_box = placement ? shrunk(rect, placement->clip_insets) : rect;
  const Rect box = placement ? shrunk(rect, placement->origin_insets) : rect;
  if (placement && placement->alpha_mode)
    scene.push_layer(BlendMode{Mix::Normal, Compose::DestIn}, 1.0f, t, clip_box);
  else
    scene.push_luminance_mask_layer(1.0f, t, clip_box);
  draw_mask_layer(scene, mask, box, t, placement);
  // The extras combine in list order inside the mask layer, before its pop touches the content.
  // All of them share the first mask's box and placement.
  for (const view::ExtraMask& extra : extras) {
    if (extra.compose == view::MaskCompose::Add) {
      draw_mask_layer(scene, extra.image, box, t, placement);
      continue;
    }
    // The extra gets its own layer so that its tiles are gathered first and then composed with the
    // earlier masks as one image.
    scene.push_layer(BlendMode{Mix::Normal, compose_of(extra.compose)}, 1.0f, t, clip_box);
    draw_mask_layer(scene, extra.image, box, t, placement);
    scene.pop_layer();
  }
  scene.pop_layer();
}

}  // namespace nivora_compositor::render::pintado
