// The replay of decoded scene commands on a Cairo context.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "damage.hpp"
#include "internal.hpp"
#include "plat/geom/bez_path.hpp"

namespace plat::raster::detail {

FrameCaches::FrameCaches() {
  hinted = cairo_font_options_create();
  unhinted = cairo_font_options_create();
  for (cairo_font_options_t* o : {hinted, unhinted}) {
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);  // positions come from the layout
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  }
  cairo_font_options_set_hint_style(hinted, CAIRO_HINT_STYLE_SLIGHT);
  // The positions still come from the layout: what hinted metrics change is
  // the box Cairo keeps of each glyph. Without them Cairo measures a hinted
  // glyph unhinted, at its em size, and the hinted image reaches past that box
  // (a top snapped a row up). Cairo clips a run to its glyphs' boxes only when
  // the area drawn cuts the run or the boxes overlap, so that ink came and went
  // with band edges and redrawn rows, and with the order in which bands filled
  // Cairo's glyph cache, which is one for the process.
  cairo_font_options_set_hint_metrics(hinted, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(unhinted, CAIRO_HINT_STYLE_NONE);
}

FrameCaches::~FrameCaches() {
  cairo_font_options_destroy(hinted);
  cairo_font_options_destroy(unhinted);
}

void FrameCaches::end_frame() {
  images.end_frame(frame);
  shadows.end_frame(frame);
  fonts.end_frame(frame);
}

namespace {

using scene::Command;

cairo_operator_t operator_of(const scene::BlendMode& blend) {
  using scene::Compose;
  using scene::Mix;
  // Cairo's blend operators composite source-over; a non-normal mix with
  // another compose falls back to that.
  switch (blend.mix) {
    case Mix::Normal: break;
    case Mix::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case Mix::Screen: return CAIRO_OPERATOR_SCREEN;
    case Mix::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case Mix::Darken: return CAIRO_OPERATOR_DARKEN;
    case Mix::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case Mix::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case Mix::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case Mix::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case Mix::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case Mix::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case Mix::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case Mix::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case Mix::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case Mix::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case Mix::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
  }
  switch (blend.compose) {
    case Compose::Clear: return CAIRO_OPERATOR_CLEAR;
    case Compose::Copy: return CAIRO_OPERATOR_SOURCE;
    case Compose::Dest: return CAIRO_OPERATOR_DEST;
    case Compose::SrcOver: return CAIRO_OPERATOR_OVER;
    case Compose::DestOver: return CAIRO_OPERATOR_DEST_OVER;
    case Compose::SrcIn: return CAIRO_OPERATOR_IN;
    case Compose::DestIn: return CAIRO_OPERATOR_DEST_IN;
    case Compose::SrcOut: return CAIRO_OPERATOR_OUT;
    case Compose::DestOut: return CAIRO_OPERATOR_DEST_OUT;
    case Compose::SrcAtop: return CAIRO_OPERATOR_ATOP;
    case Compose::DestAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case Compose::Xor: return CAIRO_OPERATOR_XOR;
    case Compose::Plus: return CAIRO_OPERATOR_ADD;
    case Compose::PlusLighter: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

cairo_extend_t extend_of(scene::Extend e) {
  switch (e) {
    case scene::Extend::Pad: return CAIRO_EXTEND_PAD;
    case scene::Extend::Repeat: return CAIRO_EXTEND_REPEAT;
    case scene::Extend::Reflect: return CAIRO_EXTEND_REFLECT;
  }
  return CAIRO_EXTEND_PAD;
}

cairo_line_cap_t cap_of(scene::Cap c) {
  switch (c) {
    case scene::Cap::Butt: return CAIRO_LINE_CAP_BUTT;
    case scene::Cap::Square: return CAIRO_LINE_CAP_SQUARE;
    case scene::Cap::Round: return CAIRO_LINE_CAP_ROUND;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t join_of(scene::Join j) {
  switch (j) {
    case scene::Join::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case scene::Join::Miter: return CAIRO_LINE_JOIN_MITER;
    case scene::Join::Round: return CAIRO_LINE_JOIN_ROUND;
  }
  return CAIRO_LINE_JOIN_ROUND;
}

float unit_alpha(float a) { return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f; }  // NaN gives 0

// A layer that composites like plain drawing: it only clips.
bool plain(const scene::BeginLayerCommand& l) {
  return l.kind == scene::LayerKind::Normal && l.blend == scene::BlendMode{} && l.alpha >= 1.0f;
}
// A layer whose result depends on being composited alone (any compose or mix
// other than normal source-over, or a mask).
bool isolating(const scene::BeginLayerCommand& l) {
  return l.kind != scene::LayerKind::Normal || !(l.blend == scene::BlendMode{});
}

// The luminance of each premultiplied pixel (so luminance times alpha) becomes
// its alpha; colour is dropped.
void luminance_to_alpha(cairo_surface_t* group) {
  cairo_surface_t* image = cairo_surface_map_to_image(group, nullptr);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = row[x];
        const double lum = 0.2125 * ((p >> 16) & 0xff) + 0.7154 * ((p >> 8) & 0xff) + 0.0721 * (p & 0xff);
        row[x] = static_cast<std::uint32_t>(std::min(255L, std::lround(lum))) << 24;
      }
    }
    cairo_surface_mark_dirty(image);
  }
  cairo_surface_unmap_image(group, image);
}

// Copies the box [x0, x1) × [y0, y1) of one ARGB32 surface of the frame's
// size into another.
void copy_box(cairo_surface_t* from, cairo_surface_t* to, const PixelArea& box) {
  cairo_surface_flush(from);
  cairo_surface_flush(to);
  const unsigned char* in = cairo_image_surface_get_data(from);
  unsigned char* out = cairo_image_surface_get_data(to);
  const int in_stride = cairo_image_surface_get_stride(from), out_stride = cairo_image_surface_get_stride(to);
  for (std::uint32_t y = box.y0; y < box.y1; ++y)
    std::memcpy(out + static_cast<std::ptrdiff_t>(y) * out_stride + std::size_t{box.x0} * 4,
                in + static_cast<std::ptrdiff_t>(y) * in_stride + std::size_t{box.x0} * 4,
                std::size_t{box.x1 - box.x0} * 4);
  cairo_surface_mark_dirty_rectangle(to, static_cast<int>(box.x0), static_cast<int>(box.y0),
                                     static_cast<int>(box.x1 - box.x0), static_cast<int>(box.y1 - box.y0));
}

class Replay {
 public:
  Replay(cairo_t* cr, FrameCaches& caches, const scene::Resources& resources, const std::vector<Command>& commands,
         const Plan& plan, RowSpan rows)
      : cr_(cr),
        impl_(caches),
        resources_(resources),
        commands_(commands),
        plan_(plan),
        frame_(cairo_get_target(cr)),
        rows_(rows) {}

  // Draws the commands at `order`. Answers the first error of the drawing
  // done off cr_.
  cairo_status_t run(std::span<const std::uint32_t> order) {
    for (std::size_t p = 0; p < order.size(); ++p) {
      const std::uint32_t i = order[p];
      if (plan_.ends[i] != 0) {
        if (const std::size_t past = draw_whole(order, p); past != p) {
          p = past - 1;
          continue;
        }
      }
      const Command& c = commands_[i];
      if (const auto* d = std::get_if<scene::DrawCommand>(&c)) {
        draw(*d, c);
      } else if (const auto* l = std::get_if<scene::BeginLayerCommand>(&c)) {
        begin_layer(*l, i, plan_.flat[i]);
      } else if (std::holds_alternative<scene::EndLayerCommand>(c)) {
        end_layer();
      } else {
        blurred_rect(std::get<scene::BlurredRoundedRectCommand>(c));
      }
    }
    while (!layers_.empty()) end_layer();
    return status_;
  }

 private:
  struct Layer {
    std::uint32_t begin = 0;  // the index of its command
    bool flat = true;
    scene::LayerKind kind = scene::LayerKind::Normal;
    scene::BlendMode blend;
    float alpha = 1.0f;
  };

  // The device rectangle that may change: the clip's extents, within the
  // command's bounds.
  geom::Rect device_area(const Command* command) {
    const std::optional<geom::Rect> bounds = command ? scene::command_bounds(*command) : std::nullopt;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_restore(cr_);
    geom::Rect area{x0, y0, x1, y1};
    if (bounds) area = area.intersected(bounds->inflated(1, 1));
    return area;
  }

  // Sets the source for `paint`; the current matrix is `geometry` again on
  // return. False when the paint draws nothing.
  // `command` (when given) bounds the pixels that per-pixel paints compute.
  bool set_paint(const scene::PaintRef& paint, const geom::Affine& brush, const geom::Affine& geometry,
                 const Command* command) {
    if (const auto* color = std::get_if<scene::Color>(&paint)) {
      set_source_color(cr_, *color);
      return true;
    }
    if (!drawable(brush)) return false;
    const cairo_matrix_t brush_matrix = to_cairo(brush), geometry_matrix = to_cairo(geometry);
    if (const auto* g = std::get_if<scene::GradientRef>(&paint)) {
      if (g->stops.empty()) return false;
      if (g->stops.size() == 1) {
        set_source_color(cr_, g->stops[0].color);
        return true;
      }
      if (const auto* sweep = std::get_if<scene::SweepGradient>(&g->kind)) {
        SurfaceRef s = sweep_surface(*g, *sweep, brush, device_area(command));
        if (!s) return false;
        cairo_identity_matrix(cr_);
        cairo_set_source_surface(cr_, s.get(), 0, 0);
        cairo_set_matrix(cr_, &geometry_matrix);
        return true;
      }
      cairo_pattern_t* pattern = nullptr;
      const std::optional<DeviceGradient> placed = device_gradient(g->kind, brush);
      if (placed) {
        pattern = placed->radial
                      ? cairo_pattern_create_radial(placed->start.x, placed->start.y, placed->start_radius,
                                                    placed->end.x, placed->end.y, placed->end_radius)
                      : cairo_pattern_create_linear(placed->start.x, placed->start.y, placed->end.x, placed->end.y);
      } else if (const auto* l = std::get_if<scene::LinearGradient>(&g->kind)) {
        if (!l->start.is_finite() || !l->end.is_finite()) return false;
        pattern = cairo_pattern_create_linear(l->start.x, l->start.y, l->end.x, l->end.y);
      } else {
        const auto& r = std::get<scene::RadialGradient>(g->kind);
        if (!r.start_center.is_finite() || !r.end_center.is_finite() || !(r.start_radius >= 0) ||
            !(r.end_radius >= 0) || !std::isfinite(r.start_radius) || !std::isfinite(r.end_radius))
          return false;
        pattern = cairo_pattern_create_radial(r.start_center.x, r.start_center.y, r.start_radius, r.end_center.x,
                                              r.end_center.y, r.end_radius);
      }
      double previous = 0.0;
      for (const scene::ColorStop& stop : g->stops) {
        previous = std::max(previous, clamp_unit(stop.offset));
        cairo_pattern_add_color_stop_rgba(pattern, previous, clamp_unit(stop.color.r), clamp_unit(stop.color.g),
                                          clamp_unit(stop.color.b), clamp_unit(stop.color.a));
      }
      cairo_pattern_set_extend(pattern, extend_of(g->extend));
      if (placed)
        cairo_identity_matrix(cr_);
      else
        cairo_set_matrix(cr_, &brush_matrix);
      cairo_set_source(cr_, pattern);
      cairo_pattern_destroy(pattern);
      cairo_set_matrix(cr_, &geometry_matrix);
      return true;
    }
    const auto& ref = std::get<scene::ImageRef>(paint);
    if (!ref.image || ref.image->width() == 0 || ref.image->height() == 0) return false;
    cairo_surface_t* image = impl_.images.surface(*ref.image, impl_.frame);
    if (!image) return false;
    if (ref.x_extend != ref.y_extend) {
      // Cairo extends both axes alike: sample the image ourselves.
      SurfaceRef s = image_shader_surface(image, ref, brush, device_area(command));
      if (!s) return false;
      cairo_identity_matrix(cr_);
      cairo_set_source_surface(cr_, s.get(), 0, 0);
      cairo_set_matrix(cr_, &geometry_matrix);
      return true;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_pattern_set_extend(pattern, extend_of(ref.x_extend));
    cairo_pattern_set_filter(pattern, ref.quality == scene::ImageQuality::Low      ? CAIRO_FILTER_NEAREST
                                      : ref.quality == scene::ImageQuality::Medium ? CAIRO_FILTER_BILINEAR
                                                                                   : CAIRO_FILTER_GOOD);
    cairo_set_matrix(cr_, &brush_matrix);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_set_matrix(cr_, &geometry_matrix);
    return true;
  }

  static float paint_alpha(const scene::PaintRef& paint) {
    const auto* image = std::get_if<scene::ImageRef>(&paint);
    return image ? unit_alpha(image->alpha) : 1.0f;
  }

  void set_stroke(const scene::Stroke& s, scene::Cap cap) {
    cairo_set_line_width(cr_, s.width);
    cairo_set_line_join(cr_, join_of(s.join));
    cairo_set_miter_limit(cr_, std::isfinite(s.miter_limit) && s.miter_limit >= 1.0 ? s.miter_limit : 1.0);
    cairo_set_line_cap(cr_, cap_of(cap));
    // Cairo refuses (and stops drawing altogether on) negative or all-zero
    // dashes; a recorded scene never holds them, a hand-made one may.
    double total = 0.0;
    bool usable = !s.dash_pattern.empty();
    for (double d : s.dash_pattern) {
      usable = usable && std::isfinite(d) && d >= 0.0;
      total += d;
    }
    if (usable && total > 0.0 && std::isfinite(total)) {
      cairo_set_dash(cr_, s.dash_pattern.data(), static_cast<int>(s.dash_pattern.size()),
                     std::isfinite(s.dash_offset) ? s.dash_offset : 0.0);
    }
  }

  void draw(const scene::DrawCommand& d, const Command& command) {
    if (const auto* run = std::get_if<const scene::GlyphRunResource*>(&d.geometry)) {
      draw_glyphs(d, **run, command);
      return;
    }
    const auto& path = std::get<scene::PathRef>(d.geometry);
    if (path.tags.empty() || !drawable(d.transform)) return;
    const auto* stroke = std::get_if<scene::Stroke>(&d.style);
    if (stroke && (!std::isfinite(stroke->width) || stroke->width < 0)) return;
    const float alpha = paint_alpha(d.paint);
    if (alpha <= 0.0f) return;
    const cairo_matrix_t matrix = to_cairo(d.transform);

    cairo_save(cr_);
    if (alpha < 1.0f) push_alpha_group(command);
    cairo_set_matrix(cr_, &matrix);
    cairo_new_path(cr_);
    bool drawn = false;
    if (append_path(cr_, path) && set_paint(d.paint, d.brush_transform, d.transform, &command)) {
      drawn = true;
      if (!stroke) {
        cairo_set_fill_rule(cr_, std::get<scene::FillRule>(d.style) == scene::FillRule::EvenOdd
                                     ? CAIRO_FILL_RULE_EVEN_ODD
                                     : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
      } else if (stroke->start_cap == stroke->end_cap || !stroke->dash_pattern.empty()) {
        // Dashes take the start cap at both ends of every dash.
        set_stroke(*stroke, stroke->start_cap);
        cairo_stroke(cr_);
      } else {
        stroke_with_two_caps(*stroke, path, command);
      }
    }
    cairo_new_path(cr_);
    if (alpha < 1.0f) {
      cairo_pop_group_to_source(cr_);
      if (drawn) cairo_paint_with_alpha(cr_, alpha);
    }
    cairo_restore(cr_);
  }

  // A command that no cut may cross is drawn through a group (a translucent
  // paint, or the coverage of two caps) clipped to its own box first. The
  // group's surface covers the clip, and Cairo samples a paint through a
  // transform from the origin of what it composites, the group's surface
  // too (see DeviceGradient): clipped to the rows no cut crosses, the group
  // is the same whatever rows are drawn. The current path is dropped and the
  // matrix kept.
  void clip_to_own_box(const Command& command) {
    if (!changed_by_cuts(command)) return;
    const geom::Rect box = command_box(command, resources_);
    const double x0 = std::floor(box.x0 - kBleed), y0 = std::floor(box.y0 - kBleed);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr_, &matrix);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x0, y0, std::ceil(box.x1 + kBleed) - x0, std::ceil(box.y1 + kBleed) - y0);
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &matrix);
  }

  // Opens the group a translucent paint is drawn in, then painted with the
  // paint's alpha.
  void push_alpha_group(const Command& command) {
    clip_to_own_box(command);
    cairo_push_group(cr_);
    never_clear(cairo_get_group_target(cr_));
  }

  // Draws what begins at order[at] and must be drawn whole, whole when the
  // rows drawn cut it: on a surface of the frame's size that holds the rows'
  // pixels under it, clipped only by the layers open around it (which only
  // clip), as a whole frame draws it; then copies the rows back. Compositing
  // works pixel by pixel, so what lies beyond the rows there changes nothing
  // within them. Answers the position in `order` past it, or `at` when the
  // rows hold it whole.
  std::size_t draw_whole(std::span<const std::uint32_t> order, std::size_t at) {
    const std::uint32_t begin = order[at], end = plan_.ends[begin];
    const auto width = static_cast<std::uint32_t>(cairo_image_surface_get_width(frame_));
    const auto height = static_cast<std::uint32_t>(cairo_image_surface_get_height(frame_));
    const PixelArea area = round_out(command_box(commands_[begin], resources_), kBleed, width, height);
    if (area.empty() || (area.y0 >= rows_.top && area.y1 <= rows_.bottom)) return at;
    if (std::ranges::any_of(layers_, [](const Layer& l) { return !l.flat; })) return at;  // never: see whole_units
    std::size_t past = at;
    while (past < order.size() && order[past] < end) ++past;
    const PixelArea kept{area.x0, std::max(area.y0, rows_.top), area.x1, std::min(area.y1, rows_.bottom)};
    if (kept.empty()) return past;
    SurfaceRef& whole = impl_.whole;
    if (!whole || static_cast<std::uint32_t>(cairo_image_surface_get_width(whole.get())) != width ||
        static_cast<std::uint32_t>(cairo_image_surface_get_height(whole.get())) != height)
      whole = SurfaceRef(
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (const cairo_status_t bad = cairo_surface_status(whole.get()); bad != CAIRO_STATUS_SUCCESS) {
      whole.reset();
      note(bad);
      return past;
    }
    copy_box(frame_, whole.get(), kept);
    std::vector<std::uint32_t> unit;
    for (const Layer& l : layers_) unit.push_back(l.begin);
    unit.insert(unit.end(), order.begin() + static_cast<std::ptrdiff_t>(at),
                order.begin() + static_cast<std::ptrdiff_t>(past));
    cairo_t* cr = cairo_create(whole.get());
    note(Replay(cr, impl_, resources_, commands_, plan_, RowSpan{0, height}).run(unit));
    note(cairo_status(cr));
    cairo_destroy(cr);
    copy_box(whole.get(), frame_, kept);
    return past;
  }

  void note(cairo_status_t status) {
    if (status_ == CAIRO_STATUS_SUCCESS) status_ = status;
  }

  // Cairo has one cap for both ends: stroke with butt caps and add each end's
  // cap, as one coverage mask so that overlaps are not painted twice. The
  // group's end brings back the paint as set_paint left it, in the space it
  // was set in (setting it again here would place it in the shape's space).
  void stroke_with_two_caps(const scene::Stroke& stroke, const scene::PathRef& path, const Command& command) {
    cairo_path_t* outline = cairo_copy_path(cr_);
    clip_to_own_box(command);
    cairo_new_path(cr_);
    cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
    never_clear(cairo_get_group_target(cr_));
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    cairo_append_path(cr_, outline);
    set_stroke(stroke, scene::Cap::Butt);
    cairo_stroke(cr_);
    add_caps(cr_, path, stroke.start_cap, stroke.end_cap, stroke.width / 2);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
    cairo_pattern_t* coverage = cairo_pop_group(cr_);
    cairo_mask(cr_, coverage);
    cairo_pattern_destroy(coverage);
    cairo_path_destroy(outline);
  }

  void draw_glyphs(const scene::DrawCommand& d, const scene::GlyphRunResource& run, const Command& command) {
    if (!drawable(d.transform) || !(run.font_size > 0.0f) || !std::isfinite(run.font_size)) return;
    const auto* stroke = std::get_if<scene::Stroke>(&d.style);
    if (stroke && (!std::isfinite(stroke->width) || stroke->width < 0)) return;
    const geom::Affine slant = run.glyph_transform ? scene::to_affine(*run.glyph_transform) : geom::Affine{};
    const geom::Affine font_matrix = geom::Affine{slant.a, slant.b, slant.c, slant.d, 0, 0} * geom::Affine::scale(run.font_size);
    if (!drawable(font_matrix)) return;
    FontCache::Entry* face = impl_.fonts.face(run.font, coords_of(run), impl_.frame);
    if (!face) return;
    const float alpha = paint_alpha(d.paint);
    if (alpha <= 0.0f) return;

    glyphs_.clear();
    for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end; ++i) {
      const scene::Glyph& g = resources_.glyphs[i];
      if (std::isfinite(g.x) && std::isfinite(g.y)) glyphs_.push_back({g.id, g.x, g.y});
    }
    if (glyphs_.empty()) return;

    const cairo_matrix_t matrix = to_cairo(d.transform);
    const cairo_matrix_t font = to_cairo(font_matrix);
    cairo_save(cr_);
    if (alpha < 1.0f) push_alpha_group(command);
    cairo_set_matrix(cr_, &matrix);
    cairo_set_font_face(cr_, FontCache::cairo_face(*face));
    cairo_set_font_matrix(cr_, &font);
    cairo_set_font_options(cr_, run.hint ? impl_.hinted : impl_.unhinted);
    const bool drawn = set_paint(d.paint, d.brush_transform, d.transform, nullptr);
    if (drawn) {
      auto glyphs_lock = FontCache::drawing_glyphs();
      FontCache::hold_scaled_font(*face, cr_);
      if (stroke) {
        cairo_new_path(cr_);
        cairo_glyph_path(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
        glyphs_lock.unlock();
        set_stroke(*stroke, stroke->start_cap);
        cairo_stroke(cr_);
      } else {
        cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
      }
    }
    if (alpha < 1.0f) {
      cairo_pop_group_to_source(cr_);
      if (drawn) cairo_paint_with_alpha(cr_, alpha);
    }
    cairo_restore(cr_);
  }

  std::span<const std::int16_t> coords_of(const scene::GlyphRunResource& run) const {
    return std::span(resources_.normalized_coords).subspan(run.coords_begin, run.coords_end - run.coords_begin);
  }

  void begin_layer(const scene::BeginLayerCommand& l, std::uint32_t index, bool flat) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    bool ok = !l.clip.tags.empty() && drawable(l.transform);
    if (ok) {
      const cairo_matrix_t matrix = to_cairo(l.transform);
      cairo_set_matrix(cr_, &matrix);
      ok = append_path(cr_, l.clip);
    }
    if (!ok) {
      // A layer that cannot be clipped shows nothing (and, as a mask, masks nothing).
      cairo_new_path(cr_);
      cairo_identity_matrix(cr_);
      cairo_rectangle(cr_, 0, 0, 0, 0);
      flat = true;
    }
    cairo_set_fill_rule(cr_, l.clip_rule == scene::FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    cairo_identity_matrix(cr_);
    if (!flat) {
      cairo_push_group(cr_);
      never_clear(cairo_get_group_target(cr_));
    }
    layers_.push_back({index, flat, l.kind, l.blend, unit_alpha(l.alpha)});
  }

  void end_layer() {
    if (layers_.empty()) return;
    const Layer layer = layers_.back();
    layers_.pop_back();
    if (!layer.flat) {
      cairo_identity_matrix(cr_);
      if (layer.kind == scene::LayerKind::LuminanceMask) {
        luminance_to_alpha(cairo_get_group_target(cr_));
        cairo_pattern_t* mask = cairo_pop_group(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_source_rgba(cr_, 0, 0, 0, layer.alpha);
        cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_IN);
        cairo_mask(cr_, mask);
        cairo_pattern_destroy(mask);
      } else {
        cairo_pop_group_to_source(cr_);
        cairo_set_operator(cr_, operator_of(layer.blend));
        cairo_paint_with_alpha(cr_, layer.alpha);
      }
    }
    cairo_restore(cr_);
  }

  void blurred_rect(const scene::BlurredRoundedRectCommand& b) {
    const geom::Rect r = b.rect.normalized();
    if (!(b.color.a > 0.0f) || !drawable(b.transform) || !std::isfinite(r.x0) || !std::isfinite(r.y0) ||
        !std::isfinite(r.x1) || !std::isfinite(r.y1) || r.is_empty() || !std::isfinite(b.std_dev))
      return;
    const double radius = std::isfinite(b.radius) ? std::max(0.0, static_cast<double>(b.radius)) : 0.0;
    const cairo_matrix_t matrix = to_cairo(b.transform);
    cairo_save(cr_);
    cairo_set_matrix(cr_, &matrix);
    set_source_color(cr_, b.color);
    if (!(b.std_dev > 0.0f)) {
      cairo_new_path(cr_);
      const geom::BezPath sharp = geom::to_path(geom::RoundedRect::uniform(r, std::min(radius, std::min(r.width(), r.height()) / 2)));
      for (const geom::PathEl& el : sharp.elements()) {
        const auto& p = el.points;
        if (el.verb == geom::PathVerb::MoveTo) cairo_move_to(cr_, p[0].x, p[0].y);
        if (el.verb == geom::PathVerb::LineTo) cairo_line_to(cr_, p[0].x, p[0].y);
        if (el.verb == geom::PathVerb::CubicTo) cairo_curve_to(cr_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        if (el.verb == geom::PathVerb::Close) cairo_close_path(cr_);
      }
      cairo_fill(cr_);
    } else {
      const ShadowCache::Mask mask = impl_.shadows.mask(r.width(), r.height(), radius, b.std_dev, impl_.frame);
      // User space to mask pixels; a rectangle or blur too large for any mask
      // gives no usable mapping and draws nothing.
      const geom::Affine to_mask_space{mask.scale, 0, 0, mask.scale, -(r.x0 - mask.reach) * mask.scale,
                                       -(r.y0 - mask.reach) * mask.scale};
      if (mask.surface && drawable(to_mask_space)) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.surface);
        const cairo_matrix_t to_mask = to_cairo(to_mask_space);
        cairo_pattern_set_matrix(pattern, &to_mask);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_mask(cr_, pattern);
        cairo_pattern_destroy(pattern);
      }
    }
    cairo_restore(cr_);
  }

  cairo_t* cr_;
  FrameCaches& impl_;
  const scene::Resources& resources_;
  const std::vector<Command>& commands_;  // all the frame's
  const Plan& plan_;
  cairo_surface_t* frame_;  // the surface of the whole frame
  RowSpan rows_;            // the rows of it drawn
  cairo_status_t status_ = CAIRO_STATUS_SUCCESS;
  std::vector<Layer> layers_;
  std::vector<cairo_glyph_t> glyphs_;
};

bool identity_linear(const geom::Affine& m) { return m.a == 1.0 && m.b == 0.0 && m.c == 0.0 && m.d == 1.0; }

}  // namespace

std::vector<bool> flat_layers(const std::vector<Command>& commands) {
  std::vector<bool> flat(commands.size(), false);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (const auto* l = std::get_if<scene::BeginLayerCommand>(&commands[i])) {
      if (isolating(*l))
        for (std::size_t k : open) flat[k] = false;
      flat[i] = plain(*l);
      open.push_back(i);
    } else if (std::holds_alternative<scene::EndLayerCommand>(commands[i]) && !open.empty()) {
      open.pop_back();
    }
  }
  return flat;
}

bool changed_by_cuts(const Command& command) {
  if (const auto* b = std::get_if<scene::BlurredRoundedRectCommand>(&command)) {
    // The cached mask is drawn through its own scale and the command's transform.
    const geom::Rect r = b->rect.normalized();
    return b->std_dev > 0.0f &&
           (!identity_linear(b->transform) || shadow_mask_scale(r.width(), r.height(), b->std_dev) != 1.0);
  }
  const auto* d = std::get_if<scene::DrawCommand>(&command);
  if (d == nullptr) return false;
  if (std::holds_alternative<scene::Stroke>(d->style)) return true;
  // The box Cairo takes from a glyph's metrics may fall a row or a column
  // short of its image (a sliver of the outline past the metrics), and Cairo
  // clips a run to its glyphs' boxes only where the area drawn cuts them.
  if (std::holds_alternative<const scene::GlyphRunResource*>(d->geometry)) return true;
  if (const auto* g = std::get_if<scene::GradientRef>(&d->paint))
    return g->stops.size() > 1 && !std::holds_alternative<scene::SweepGradient>(g->kind) &&
           !device_gradient(g->kind, d->brush_transform);
  if (const auto* image = std::get_if<scene::ImageRef>(&d->paint))
    // Unequal extends are sampled per device pixel (image_shader_surface); a
    // translation alone is a whole-pixel offset and a fixed sub-pixel phase.
    return image->x_extend == image->y_extend && !identity_linear(d->brush_transform);
  return false;
}

cairo_status_t replay_commands(cairo_t* cr, FrameCaches& caches, const scene::Resources& resources,
                               const std::vector<scene::Command>& commands, const Plan& plan,
                               std::span<const std::uint32_t> order, RowSpan rows) {
  return Replay(cr, caches, resources, commands, plan, rows).run(order);
}

}  // namespace plat::raster::detail
