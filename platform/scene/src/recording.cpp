/*
 * Turns drawing calls into parallel streams of path tags and data, draw tags and data, transforms
 * and styles, with side tables for stops, glyphs and runs. A fill, stroke or layer writes its
 * transform and style if they changed, then any brush transform marker, then the path, then the
 * draw object; the replay reads them back in that order, so it must hold. Glyph runs carry their
 * own transform and style instead. last_transform_ and last_style_ mirror what was last written,
 * and the force flags override them after a reset or an append.
 */
#include "plat/scene/recording.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "plat/base/numeric.hpp"

namespace plat::scene {

using plat::base::float_bits;

namespace {

std::uint32_t bits(double value) { return float_bits(static_cast<float>(value)); }

// One byte each, with mix lowest, then compose, then kind: mix 1, compose 3, kind 1 packs to 1 +
// 768 + 65536 = 66305. The replay unpacks with the same shifts, so both must change together.
std::uint32_t pack_blend(LayerKind kind, BlendMode blend) {
  return static_cast<std::uint32_t>(blend.mix) | static_cast<std::uint32_t>(blend.compose) << 8 |
         static_cast<std::uint32_t>(kind) << 16;
}

// A dash pattern that cannot be drawn (a negative or non-finite length, all
// lengths 0, too many) is dropped when recorded, so the encoding always says
// what will be drawn: a solid line.
bool drawable_dashes(const std::vector<double>& dashes) {
  if (dashes.empty() || dashes.size() > kMaxDashes) return false;
  double total = 0.0;
  for (double d : dashes) {
    // Written as !(d >= 0) so that NaN is refused along with negatives; isfinite then catches
    // +infinity.
    if (!(d >= 0.0) || !std::isfinite(d)) return false;
    total += d;
  }
  // {0, 4} passes while {0, 0} does not. Finite lengths can still sum to infinity, hence the
  // second test.
  return total > 0.0 && std::isfinite(total);
}

// The style record of a stroke (see StyleWord).
void stroke_record(const Stroke& s, std::vector<StylePair>& out) {
  const bool dashed = drawable_dashes(s.dash_pattern);
  const std::size_t n = dashed ? s.dash_pattern.size() : 0;
  const std::uint32_t flags = StyleWord::kStroke | static_cast<std::uint32_t>(s.join) << StyleWord::kJoinShift |
                              static_cast<std::uint32_t>(s.start_cap) << StyleWord::kStartCapShift |
                              static_cast<std::uint32_t>(s.end_cap) << StyleWord::kEndCapShift |
                              static_cast<std::uint32_t>(n) << StyleWord::kDashCountShift;
  out.clear();
  out.push_back({flags, bits(s.width)});
  // The offset is zeroed along with a refused pattern, so two solid strokes that differ only there
  // give equal records.
  out.push_back({bits(s.miter_limit), bits(dashed ? s.dash_offset : 0.0)});
  // Two dashes to a pair, with an odd count padded by 0: {4, 2, 1} becomes (4, 2), (1, 0), four
  // pairs in all with the two above. The count in the flags tells the reader that the last 0 is
  // padding.
  for (std::size_t i = 0; i < n; i += 2)
    out.push_back({bits(s.dash_pattern[i]), i + 1 < n ? bits(s.dash_pattern[i + 1]) : 0u});
}

// A solid colour looks the same under any transform, so no marker or transform is spent on it.
bool needs_brush_transform(const Brush& brush) { return !std::holds_alternative<Color>(brush); }

}  // namespace

// last_transform_ can keep its old value, because the force flag set by encoding_.reset() makes
// the next comparison irrelevant.
void Scene::reset() {
  encoding_.reset();
  last_style_.clear();
}

// Compares the narrowed floats, so two double transforms that round to the same floats share one
// entry.
void Scene::encode_transform(const geom::Affine& transform) {
  const Transform t = to_transform(transform);
  // NaN differs from itself, so a broken transform is always restated.
  if ((encoding_.flags & EncodingFlags::kForceNextTransform) || !(t == last_transform_)) {
    encoding_.path_tags.push_back(static_cast<std::uint8_t>(PathTag::Transform));
    encoding_.transforms.push_back(t);
    last_transform_ = t;
    encoding_.flags &= ~EncodingFlags::kForceNextTransform;
  }
}

// Compares whole records, so a stroke differing only in a dash length is written again. The style
// must not be a view of last_style_, which is overwritten here.
void Scene::encode_style(std::span<const StylePair> style) {
  if ((encoding_.flags & EncodingFlags::kForceNextStyle) || !std::ranges::equal(style, last_style_)) {
    encoding_.path_tags.push_back(static_cast<std::uint8_t>(PathTag::Style));
    encoding_.styles.insert(encoding_.styles.end(), style.begin(), style.end());
    last_style_.assign(style.begin(), style.end());
    encoding_.flags &= ~EncodingFlags::kForceNextStyle;
  }
}

// A fill takes a single pair without the kStroke bit, which is how the reader tells it from a
// stroke's longer record.
void Scene::encode_fill_style(FillRule rule) {
  const StylePair fill{rule == FillRule::EvenOdd ? StyleWord::kEvenOdd : 0u, 0u};
  encode_style(std::span(&fill, 1));
}

void Scene::encode_path(std::span<const geom::PathEl> path) {
  // A few elements at a time into stack buffers, each appended in one go: a
  // push per word costs more than the words of a box.
  constexpr std::size_t kChunk = 16;
  // Room for PathEnd after a full chunk, and for up to three points of two words per element.
  std::array<std::uint8_t, kChunk + 1> tags;
  std::array<std::uint32_t, kChunk * 6> words;
  // Runs at least once, so an empty path still writes its PathEnd. Sixteen elements give one chunk
  // of 17 tags; forty give chunks of 16, 16 and 8, with the end marker only in the last.
  for (;;) {
    const std::span<const geom::PathEl> chunk = path.first(std::min(kChunk, path.size()));
    path = path.subspan(chunk.size());
    std::size_t t = 0, w = 0;
    for (const geom::PathEl& el : chunk) {
      tags[t++] = static_cast<std::uint8_t>(el.verb);
      for (int k = 0; k < geom::point_count(el.verb); ++k) {
        const geom::Point p = el.points[static_cast<std::size_t>(k)];
        words[w++] = bits(p.x);
        words[w++] = bits(p.y);
      }
      if (el.verb != geom::PathVerb::MoveTo) ++encoding_.n_path_segments;
    }
    if (path.empty()) tags[t++] = static_cast<std::uint8_t>(PathTag::PathEnd);
    encoding_.path_tags.insert(encoding_.path_tags.end(), tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(t));
    encoding_.path_data.insert(encoding_.path_data.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(w));
    if (path.empty()) break;
  }
  ++encoding_.n_paths;
}

// The brush's draw object: its tag, data and patch. The geometry (and the brush
// transform marker, when the brush has one) is already in the path stream.
void Scene::encode_brush(const Brush& brush) {
  auto& e = encoding_;
  auto tag = [&](DrawTag t) { e.draw_tags.push_back(static_cast<std::uint32_t>(t)); };
  auto word = [&](double v) { e.draw_data.push_back(bits(v)); };
  // Taken before the words are pushed, so it names the draw object's first word; the replay checks
  // gradient and image patches against it.
  const auto offset = static_cast<std::uint32_t>(e.draw_data.size());
  if (const Color* c = std::get_if<Color>(&brush)) {
    tag(DrawTag::Color);
    const std::array<std::uint32_t, 4> rgba{float_bits(c->r), float_bits(c->g), float_bits(c->b), float_bits(c->a)};
    e.draw_data.insert(e.draw_data.end(), rgba.begin(), rgba.end());
  } else if (const Gradient* g = std::get_if<Gradient>(&brush)) {
    // The stops go to a shared table, and the patch keeps the half-open range [begin, end). With 3
    // stops already there, a two-stop gradient gets [3, 5).
    const auto stops_begin = static_cast<std::uint32_t>(e.resources.color_stops.size());
    e.resources.color_stops.insert(e.resources.color_stops.end(), g->stops.begin(), g->stops.end());
    const auto stops_end = static_cast<std::uint32_t>(e.resources.color_stops.size());
    if (const auto* l = std::get_if<LinearGradient>(&g->kind)) {
      tag(DrawTag::LinearGradient);
      for (double v : {l->start.x, l->start.y, l->end.x, l->end.y}) word(v);
    } else if (const auto* r = std::get_if<RadialGradient>(&g->kind)) {
      tag(DrawTag::RadialGradient);
      for (double v : {r->start_center.x, r->start_center.y, static_cast<double>(r->start_radius), r->end_center.x,
                       r->end_center.y, static_cast<double>(r->end_radius)})
        word(v);
    } else {
      const auto& s = std::get<SweepGradient>(g->kind);
      tag(DrawTag::SweepGradient);
      for (double v : {s.center.x, s.center.y, static_cast<double>(s.start_angle), static_cast<double>(s.end_angle)})
        word(v);
    }
    e.resources.patches.emplace_back(RampPatch{offset, stops_begin, stops_end, g->extend});
  } else {
    const auto& image = std::get<ImageBrush>(brush);
    tag(DrawTag::Image);
    e.draw_data.push_back(float_bits(image.alpha));
    e.draw_data.push_back(static_cast<std::uint32_t>(image.x_extend) | static_cast<std::uint32_t>(image.y_extend) << 8 |
                          static_cast<std::uint32_t>(image.quality) << 16);
    e.resources.patches.emplace_back(ImagePatch{offset, image.image});
  }
}

void Scene::fill_path(FillRule rule, const geom::Affine& transform, const Brush& brush,
                      const std::optional<geom::Affine>& brush_transform, std::span<const geom::PathEl> path) {
  encode_transform(transform);
  encode_fill_style(rule);
  if (brush_transform && needs_brush_transform(brush)) {
    encoding_.path_tags.push_back(static_cast<std::uint8_t>(PathTag::BrushTransform));
    // Stored as the full product, brush to scene: scale(2) * translate(3, 0) takes brush point (0,
    // 0) to (6, 0). last_transform_ stays untouched, because the replay keeps brush transforms
    // apart from the current one.
    encoding_.transforms.push_back(to_transform(transform * *brush_transform));
  }
  encode_path(path);
  encode_brush(brush);
}

void Scene::stroke_path(const Stroke& style, const geom::Affine& transform, const Brush& brush,
                        const std::optional<geom::Affine>& brush_transform, std::span<const geom::PathEl> path) {
  encode_transform(transform);
  stroke_record(style, style_scratch_);
  encode_style(style_scratch_);
  if (brush_transform && needs_brush_transform(brush)) {
    encoding_.path_tags.push_back(static_cast<std::uint8_t>(PathTag::BrushTransform));
    encoding_.transforms.push_back(to_transform(transform * *brush_transform));
  }
  encode_path(path);
  encode_brush(brush);
}

// The clip is encoded like a filled path, so a layer shares the transform and style state with the
// draws around it. n_clips counts begins and ends alike, while n_open_clips follows the nesting
// depth.
void Scene::begin_layer(LayerKind kind, BlendMode blend, float alpha, const geom::Affine& transform,
                        std::span<const geom::PathEl> clip, FillRule rule) {
  encode_transform(transform);
  encode_fill_style(rule);
  encode_path(clip);
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::BeginLayer));
  encoding_.draw_data.push_back(pack_blend(kind, blend));
  encoding_.draw_data.push_back(float_bits(alpha));
  ++encoding_.n_clips;
  ++encoding_.n_open_clips;
}

void Scene::pop_layer() {
  // With nothing open, an extra end tag would unbalance the stream and the unsigned count would
  // wrap.
  if (encoding_.n_open_clips == 0) return;
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::EndLayer));
  ++encoding_.n_clips;
  --encoding_.n_open_clips;
}

void Scene::draw_image(const ImageBrush& image, const geom::Affine& transform) {
  if (image.image.width() == 0 || image.image.height() == 0) return;
  fill(FillRule::NonZero, transform, image, std::nullopt,
       geom::Rect{0, 0, static_cast<double>(image.image.width()), static_cast<double>(image.image.height())});
}

void Scene::draw_blurred_rounded_rect(const geom::Affine& transform, const geom::Rect& rect, const Color& color,
                                      double radius, double std_dev) {
  // Normalised first so that growing moves the edges outwards: {30, 40, 10, 20} becomes {10, 20,
  // 30, 40}, and a deviation of 2 gives a reach of 6 and an area of {4, 14, 36, 46}.
  const geom::Rect r = rect.normalized();
  const double reach = 3.0 * std::max(std_dev, 0.0);
  encode_transform(transform);
  encode_fill_style(FillRule::NonZero);
  std::array<geom::PathEl, 6> area;
  encode_path(geom::square_path(r.inflated(reach, reach), area));
  encoding_.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::BlurredRoundedRect));
  for (float v : {color.r, color.g, color.b, color.a}) encoding_.draw_data.push_back(float_bits(v));
  for (double v : {r.x0, r.y0, r.x1, r.y1, radius, std_dev}) encoding_.draw_data.push_back(bits(v));
}

void Scene::record_glyph_run(const GlyphRunBuilder& run, const PaintStyle& style, std::span<const Glyph> glyphs) {
  if (glyphs.empty()) return;
  auto& e = encoding_;
  // Built from the run's font: a default FontData would make a blob of its own.
  GlyphRunResource resource{.font = run.font_};
  resource.font_size = run.font_size_;
  resource.transform = to_transform(run.transform_);
  if (run.glyph_transform_) resource.glyph_transform = to_transform(*run.glyph_transform_);
  resource.hint = run.hint_;
  resource.style = style;
  // Same rule as stroke_record, applied here because the run holds its style as an object and
  // bypasses the style stream.
  if (auto* stroke = std::get_if<Stroke>(&resource.style); stroke && !drawable_dashes(stroke->dash_pattern)) {
    stroke->dash_pattern.clear();
    stroke->dash_offset = 0.0;
  }
  resource.glyphs_begin = static_cast<std::uint32_t>(e.resources.glyphs.size());
  e.resources.glyphs.insert(e.resources.glyphs.end(), glyphs.begin(), glyphs.end());
  resource.glyphs_end = static_cast<std::uint32_t>(e.resources.glyphs.size());
  resource.coords_begin = static_cast<std::uint32_t>(e.resources.normalized_coords.size());
  e.resources.normalized_coords.insert(e.resources.normalized_coords.end(), run.coords_.begin(), run.coords_.end());
  resource.coords_end = static_cast<std::uint32_t>(e.resources.normalized_coords.size());
  // Stream sizes before the run's own marker and brush are added, so they mark the spot where the
  // run starts.
  resource.offsets = {static_cast<std::uint32_t>(e.path_tags.size()),  static_cast<std::uint32_t>(e.path_data.size()),
                      static_cast<std::uint32_t>(e.draw_tags.size()),  static_cast<std::uint32_t>(e.draw_data.size()),
                      static_cast<std::uint32_t>(e.transforms.size()), static_cast<std::uint32_t>(e.styles.size())};
  e.path_tags.push_back(static_cast<std::uint8_t>(PathTag::GlyphRun));
  // The index is read before the run is pushed, so it names the run's slot. This patch must
  // precede the one encode_brush may add, because the replay meets the marker before the brush.
  e.resources.patches.emplace_back(GlyphRunPatch{static_cast<std::uint32_t>(e.resources.glyph_runs.size())});
  e.resources.glyph_runs.push_back(std::move(resource));
  // No brush transform marker is written for a run: the replay places its brush with the run's
  // transform.
  encode_brush(run.brush_);
}

void Scene::append(const Scene& other, const std::optional<geom::Affine>& transform) {
  // Inserting a vector's own range into itself is not allowed, and the loops would chase their own
  // growth, so a self-append works from a copy.
  if (&other == this) {
    const Scene copy = other;
    append(copy, transform);
    return;
  }
  Encoding& e = encoding_;
  const Encoding& o = other.encoding_;
  // Sizes before any copying, by which the other scene's stored positions are shifted. They must
  // be read here, as the inserts below change them.
  const StreamOffsets base{static_cast<std::uint32_t>(e.path_tags.size()),  static_cast<std::uint32_t>(e.path_data.size()),
                           static_cast<std::uint32_t>(e.draw_tags.size()),  static_cast<std::uint32_t>(e.draw_data.size()),
                           static_cast<std::uint32_t>(e.transforms.size()), static_cast<std::uint32_t>(e.styles.size())};
  const auto stops_base = static_cast<std::uint32_t>(e.resources.color_stops.size());
  const auto glyphs_base = static_cast<std::uint32_t>(e.resources.glyphs.size());
  const auto coords_base = static_cast<std::uint32_t>(e.resources.normalized_coords.size());
  const auto runs_base = static_cast<std::uint32_t>(e.resources.glyph_runs.size());
  // Applied on the left, so after the recorded transform. Stored brush transforms are full
  // products, so the same step moves them too.
  auto moved = [&](const Transform& t) { return transform ? to_transform(*transform * to_affine(t)) : t; };

  e.path_tags.insert(e.path_tags.end(), o.path_tags.begin(), o.path_tags.end());
  e.path_data.insert(e.path_data.end(), o.path_data.begin(), o.path_data.end());
  e.draw_tags.insert(e.draw_tags.end(), o.draw_tags.begin(), o.draw_tags.end());
  e.draw_data.insert(e.draw_data.end(), o.draw_data.begin(), o.draw_data.end());
  for (const Transform& t : o.transforms) e.transforms.push_back(moved(t));
  e.styles.insert(e.styles.end(), o.styles.begin(), o.styles.end());

  // Patch positions shift by what this scene already held: with one solid fill here, four draw
  // words, an offset of 0 becomes 4. Patches keep their order, which the replay relies on.
  for (const Patch& patch : o.resources.patches) {
    std::visit(
        [&](auto p) {
          using P = decltype(p);
          if constexpr (std::same_as<P, RampPatch>) {
            p.draw_data_offset += base.draw_data;
            p.stops_begin += stops_base;
            p.stops_end += stops_base;
          } else if constexpr (std::same_as<P, GlyphRunPatch>) {
            p.index += runs_base;
          } else {
            p.draw_data_offset += base.draw_data;
          }
          e.resources.patches.emplace_back(std::move(p));
        },
        patch);
  }
  e.resources.color_stops.insert(e.resources.color_stops.end(), o.resources.color_stops.begin(),
                                 o.resources.color_stops.end());
  e.resources.glyphs.insert(e.resources.glyphs.end(), o.resources.glyphs.begin(), o.resources.glyphs.end());
  e.resources.normalized_coords.insert(e.resources.normalized_coords.end(), o.resources.normalized_coords.begin(),
                                       o.resources.normalized_coords.end());
  // Copied straight into place (`o` is another scene, so the source cannot
  // move under the copy): a cached boundary brings a run per label.
  for (const GlyphRunResource& source : o.resources.glyph_runs) {
    GlyphRunResource& run = e.resources.glyph_runs.emplace_back(source);
    // The run's transform sits outside the transform stream, so it has to be moved separately.
    run.transform = moved(run.transform);
    run.glyphs_begin += glyphs_base;
    run.glyphs_end += glyphs_base;
    run.coords_begin += coords_base;
    run.coords_end += coords_base;
    run.offsets.path_tags += base.path_tags;
    run.offsets.path_data += base.path_data;
    run.offsets.draw_tags += base.draw_tags;
    run.offsets.draw_data += base.draw_data;
    run.offsets.transforms += base.transforms;
    run.offsets.styles += base.styles;
  }
  e.n_paths += o.n_paths;
  e.n_path_segments += o.n_path_segments;
  e.n_clips += o.n_clips;
  // Layers the other scene left open end with it, so that its content keeps
  // its own nesting here.
  for (std::uint32_t k = 0; k < o.n_open_clips; ++k) {
    e.draw_tags.push_back(static_cast<std::uint32_t>(DrawTag::EndLayer));
    ++e.n_clips;
  }
  // The streams now end in the other scene's state: the next command restates
  // its own transform and style.
  e.flags |= EncodingFlags::kForceNextTransform | EncodingFlags::kForceNextStyle;
}

GlyphRunBuilder& GlyphRunBuilder::font_size(float size) {
  font_size_ = size;
  return *this;
}
GlyphRunBuilder& GlyphRunBuilder::transform(const geom::Affine& transform) {
  transform_ = transform;
  return *this;
}
GlyphRunBuilder& GlyphRunBuilder::glyph_transform(std::optional<geom::Affine> transform) {
  glyph_transform_ = transform;
  return *this;
}
GlyphRunBuilder& GlyphRunBuilder::normalized_coords(std::span<const std::int16_t> coords) {
  coords_.assign(coords.begin(), coords.end());
  return *this;
}
GlyphRunBuilder& GlyphRunBuilder::brush(Brush brush) {
  brush_ = std::move(brush);
  return *this;
}
GlyphRunBuilder& GlyphRunBuilder::hint(bool hint) {
  hint_ = hint;
  return *this;
}
// The setters only fill in the builder; the run is recorded here. The builder is passed on as
// const, so it can draw again with the same settings.
void GlyphRunBuilder::draw(const PaintStyle& style, std::span<const Glyph> glyphs) {
  scene_.record_glyph_run(*this, style, glyphs);
}

}  // namespace plat::scene
