/*
 * Walks an encoding's draw tags and hands each one to a visitor as a command, gathering its
 * geometry, transform, style and paint from the other streams. A stream that runs short or a value
 * that does not match ends the walk with an error, after earlier commands have already been
 * visited. Path, stop, image and run references point into the encoding, so the commands hold good
 * only while it exists unchanged. command_bounds and stroke_reach then work out how much area such
 * a command can cover.
 */
#include "plat/scene/replay.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace plat::scene {

namespace {

float f32(std::uint32_t word) { return std::bit_cast<float>(word); }

// Tags 1 to 5 are path verbs, stored by encode_path as they are; PathEnd and the markers lie
// outside that range.
bool is_segment(std::uint8_t tag) { return tag >= 1 && tag <= 5; }

std::unexpected<DecodeError> fault(const char* what) {
  return std::unexpected(DecodeError{std::string("scene encoding: ") + what});
}

// Decodes one style record starting at styles[at]; `used` receives its length
// in pairs.
std::expected<PaintStyle, DecodeError> decode_style(std::span<const StylePair> styles, std::size_t at,
                                                    std::size_t& used) {
  if (at >= styles.size()) return fault("style marker past the end of the styles");
  const std::uint32_t flags = styles[at].first;
  if (!(flags & StyleWord::kStroke)) {
    used = 1;
    return (flags & StyleWord::kEvenOdd) ? FillRule::EvenOdd : FillRule::NonZero;
  }
  // No mask is needed, as the count fills all bits from kDashCountShift up. Three dashes use 2 +
  // (3 + 1) / 2 = 4 pairs, the length stroke_record writes.
  const std::size_t dashes = flags >> StyleWord::kDashCountShift;
  used = 2 + (dashes + 1) / 2;
  if (at + used > styles.size()) return fault("stroke style past the end of the styles");
  // Two bits can hold 3, which names no join or cap, so it is refused before the casts.
  auto field = [&](std::uint32_t shift) { return static_cast<std::uint8_t>((flags >> shift) & 3u); };
  if (field(StyleWord::kJoinShift) > 2 || field(StyleWord::kStartCapShift) > 2 || field(StyleWord::kEndCapShift) > 2)
    return fault("unknown join or cap");
  Stroke s;
  s.width = f32(styles[at].second);
  s.join = static_cast<Join>(field(StyleWord::kJoinShift));
  s.start_cap = static_cast<Cap>(field(StyleWord::kStartCapShift));
  s.end_cap = static_cast<Cap>(field(StyleWord::kEndCapShift));
  s.miter_limit = f32(styles[at + 1].first);
  s.dash_offset = f32(styles[at + 1].second);
  s.dash_pattern.reserve(dashes);
  for (std::size_t i = 0; i < dashes; ++i) {
    const StylePair& pair = styles[at + 2 + i / 2];
    s.dash_pattern.push_back(f32(i % 2 == 0 ? pair.first : pair.second));
  }
  return s;
}

std::expected<Extend, DecodeError> extend_of(std::uint32_t value) {
  if (value > 2) return fault("unknown extend mode");
  return static_cast<Extend>(value);
}

}  // namespace

geom::BezPath PathRef::to_bez_path() const {
  geom::BezPath path;
  path.reserve(tags.size());
  for_each([&](const geom::PathEl& el) { path.push(el); });
  return path;
}

std::expected<void, DecodeError> replay(const Encoding& e, const std::function<void(const Command&)>& visit) {
  // One cursor per stream: path tags, path words, draw words, transforms, styles and patches. Each
  // only moves forward, so the streams must be in recording order.
  std::size_t pt = 0, pd = 0, dd = 0, ti = 0, si = 0, patch = 0;
  // transform and style carry over from one draw to the next, since the recorder writes them only
  // when they change.
  geom::Affine transform;
  PaintStyle style = FillRule::NonZero;
  const auto& patches = e.resources.patches;

  for (const std::uint32_t raw_tag : e.draw_tags) {
    // Checked before kDrawDataWords is indexed with it.
    if (raw_tag == 0 || raw_tag >= kDrawTagLimit) return fault("unknown draw tag");
    const auto tag = static_cast<DrawTag>(raw_tag);
    const std::size_t words = kDrawDataWords[raw_tag];
    if (dd + words > e.draw_data.size()) return fault("draw data shorter than its tags");
    const std::span<const std::uint32_t> data(e.draw_data.data() + dd, words);
    // Kept from before the advance, to compare with the offset a gradient or image patch recorded.
    const auto data_offset = dd;
    dd += words;
    // An end tag has no geometry; searching for some would take the path of the next draw.
    if (tag == DrawTag::EndLayer) {
      visit(EndLayerCommand{});
      continue;
    }

    // The geometry, with the markers before it.
    std::optional<geom::Affine> brush_transform;
    GeometryRef geometry = PathRef{};
    bool found = false;
    while (!found) {
      if (pt >= e.path_tags.size()) return fault("draw object without geometry");
      const std::uint8_t ptag = e.path_tags[pt];
      if (is_segment(ptag)) {
        const std::size_t first_tag = pt, first_word = pd;
        // pd moves by two words per point before it is checked: a MoveTo and three LineTo need 8.
        // The check follows the scan, before a view is made.
        while (pt < e.path_tags.size() && is_segment(e.path_tags[pt])) {
          pd += 2 * static_cast<std::size_t>(geom::point_count(static_cast<geom::PathVerb>(e.path_tags[pt])));
          ++pt;
        }
        if (pd > e.path_data.size()) return fault("path data shorter than its tags");
        if (pt >= e.path_tags.size() || e.path_tags[pt] != static_cast<std::uint8_t>(PathTag::PathEnd))
          return fault("path without its end marker");
        geometry = PathRef{std::span(e.path_tags).subspan(first_tag, pt - first_tag),
                           std::span(e.path_data).subspan(first_word, pd - first_word)};
        // Steps over PathEnd here, because continue skips the shared ++pt below.
        ++pt;
        found = true;
        continue;
      }
      switch (static_cast<PathTag>(ptag)) {
        case PathTag::PathEnd:  // an empty path
          geometry = PathRef{};
          found = true;
          break;
        case PathTag::Transform:
          if (ti >= e.transforms.size()) return fault("transform marker past the end of the transforms");
          transform = to_affine(e.transforms[ti++]);
          break;
        case PathTag::BrushTransform:
          if (ti >= e.transforms.size()) return fault("transform marker past the end of the transforms");
          brush_transform = to_affine(e.transforms[ti++]);
          break;
        case PathTag::Style: {
          std::size_t used = 0;
          auto decoded = decode_style(e.styles, si, used);
          if (!decoded) return std::unexpected(decoded.error());
          style = std::move(*decoded);
          // A record's length depends on its flags, so the cursor can move only after decoding.
          si += used;
          break;
        }
        case PathTag::GlyphRun: {
          // Patches are taken strictly in order, so the next one has to be the run's; the brush's
          // patch comes after it.
          if (patch >= patches.size() || !std::holds_alternative<GlyphRunPatch>(patches[patch]))
            return fault("glyph run marker without its patch");
          const std::uint32_t index = std::get<GlyphRunPatch>(patches[patch++]).index;
          if (index >= e.resources.glyph_runs.size()) return fault("glyph run patch past the end of the runs");
          const GlyphRunResource& run = e.resources.glyph_runs[index];
          // Ranges are checked once here, so a visitor can index the tables with them.
          if (run.glyphs_begin > run.glyphs_end || run.glyphs_end > e.resources.glyphs.size() ||
              run.coords_begin > run.coords_end || run.coords_end > e.resources.normalized_coords.size())
            return fault("glyph run ranges outside the resources");
          geometry = &run;
          found = true;
          break;
        }
        default:
          return fault("unknown path tag");
      }
      ++pt;
    }

    switch (tag) {
      case DrawTag::BeginLayer: {
        const auto* path = std::get_if<PathRef>(&geometry);
        if (!path) return fault("layer clipped to a glyph run");
        const std::uint32_t packed = data[0];
        const std::uint32_t mix = packed & 0xff, compose = (packed >> 8) & 0xff, kind = (packed >> 16) & 0xff;
        if (mix >= kMixCount || compose >= kComposeCount || kind > 1) return fault("unknown blend mode");
        // The recorder writes a fill style before a clip; if a stroke is current instead, the rule
        // falls back to NonZero.
        const FillRule* rule = std::get_if<FillRule>(&style);
        visit(BeginLayerCommand{static_cast<LayerKind>(kind), {static_cast<Mix>(mix), static_cast<Compose>(compose)},
                                f32(data[1]), *path, transform, rule ? *rule : FillRule::NonZero});
        break;
      }
      // Words 0 to 3 are the colour, 4 to 7 the rectangle, then radius and deviation, as
      // draw_blurred_rounded_rect pushed them.
      case DrawTag::BlurredRoundedRect: {
        const auto* path = std::get_if<PathRef>(&geometry);
        if (!path) return fault("blurred rectangle over a glyph run");
        visit(BlurredRoundedRectCommand{transform,
                                        {f32(data[4]), f32(data[5]), f32(data[6]), f32(data[7])},
                                        {f32(data[0]), f32(data[1]), f32(data[2]), f32(data[3])},
                                        f32(data[8]),
                                        f32(data[9]),
                                        *path});
        break;
      }
      default: {
        // Without a marker the brush shares the path's transform.
        DrawCommand draw{geometry, transform, style, Color{}, transform};
        if (const auto* run = std::get_if<const GlyphRunResource*>(&geometry)) {
          draw.transform = to_affine((*run)->transform);
          draw.style = (*run)->style;
          draw.brush_transform = draw.transform;  // glyph brushes live in run space
        } else if (brush_transform) {
          // Already multiplied by the path's transform when recorded, so it replaces the default
          // instead of combining with it.
          draw.brush_transform = *brush_transform;
        }
        if (tag == DrawTag::Color) {
          draw.paint = Color{f32(data[0]), f32(data[1]), f32(data[2]), f32(data[3])};
        } else if (tag == DrawTag::Image) {
          if (patch >= patches.size() || !std::holds_alternative<ImagePatch>(patches[patch]))
            return fault("image without its patch");
          const ImagePatch& p = std::get<ImagePatch>(patches[patch++]);
          // A patch of the right type could still belong to another draw; the offset ties it to
          // this one's words.
          if (p.draw_data_offset != data_offset) return fault("image patch at the wrong offset");
          const std::uint32_t packed = data[1];
          auto x = extend_of(packed & 0xff), y = extend_of((packed >> 8) & 0xff);
          if (!x || !y || ((packed >> 16) & 0xff) > 2) return fault("unknown image sampling");
          draw.paint = ImageRef{&p.image, *x, *y, static_cast<ImageQuality>((packed >> 16) & 0xff), f32(data[0])};
        } else {
          if (patch >= patches.size() || !std::holds_alternative<RampPatch>(patches[patch]))
            return fault("gradient without its patch");
          const RampPatch& p = std::get<RampPatch>(patches[patch++]);
          if (p.draw_data_offset != data_offset) return fault("gradient patch at the wrong offset");
          if (p.stops_begin > p.stops_end || p.stops_end > e.resources.color_stops.size())
            return fault("gradient stops outside the resources");
          GradientRef g{LinearGradient{}, p.extend,
                        std::span(e.resources.color_stops).subspan(p.stops_begin, p.stops_end - p.stops_begin)};
          if (static_cast<std::uint8_t>(p.extend) > 2) return fault("unknown extend mode");
          if (tag == DrawTag::LinearGradient) {
            g.kind = LinearGradient{{f32(data[0]), f32(data[1])}, {f32(data[2]), f32(data[3])}};
          } else if (tag == DrawTag::RadialGradient) {
            g.kind = RadialGradient{{f32(data[0]), f32(data[1])}, f32(data[2]), {f32(data[3]), f32(data[4])}, f32(data[5])};
          } else {
            g.kind = SweepGradient{{f32(data[0]), f32(data[1])}, f32(data[2]), f32(data[3])};
          }
          draw.paint = g;
        }
        visit(draw);
        break;
      }
    }
  }
  return {};
}

// How far a stroke can reach beyond its path, per axis after the transform. Half the width by
// default, √2/2 of it at a square cap's corner, and √2 × limit for a miter: width 2 and limit 4
// give about 11.3. The larger factor wins.
geom::Vec2 stroke_reach(const PaintStyle& style, const geom::Affine& transform) {
  const auto* stroke = std::get_if<Stroke>(&style);
  if (stroke == nullptr) return {0, 0};
  double factor = 0.5;
  if (stroke->start_cap == Cap::Square || stroke->end_cap == Cap::Square) factor = std::numbers::sqrt2 / 2;
  if (stroke->join == Join::Miter) factor = std::max(factor, std::numbers::sqrt2 * stroke->miter_limit);
  const double reach = std::abs(stroke->width) * factor;
  // Lengths of the matrix rows, which are the half-extents of a transformed unit circle. A quarter
  // turn leaves the reach as it is; a stretch by 3 along x triples only x.
  return {reach * std::hypot(transform.a, transform.c), reach * std::hypot(transform.b, transform.d)};
}

// Empty for layer ends, glyph runs and empty paths, so a missing box does not mean that nothing is
// drawn: a glyph run does draw.
std::optional<geom::Rect> command_bounds(const Command& command) {
  auto path_box = [](const PathRef& path, const geom::Affine& transform) -> std::optional<geom::Rect> {
    if (path.tags.empty()) return std::nullopt;
    // The control box encloses the curves without solving for their extremes, so it can be larger
    // than the exact bounds.
    return transform.transform_rect_bbox(path.to_bez_path().control_box());
  };
  if (const auto* draw = std::get_if<DrawCommand>(&command)) {
    const auto* path = std::get_if<PathRef>(&draw->geometry);
    if (!path) return std::nullopt;
    const auto box = path_box(*path, draw->transform);
    if (!box) return std::nullopt;
    const geom::Vec2 reach = stroke_reach(draw->style, draw->transform);
    // The reach is already in transformed units, so it is added after the box is transformed.
    return box->inflated(reach.x, reach.y);
  }
  if (const auto* layer = std::get_if<BeginLayerCommand>(&command)) return path_box(layer->clip, layer->transform);
  // No extra growth is needed: the area was widened by three deviations when recorded.
  if (const auto* blur = std::get_if<BlurredRoundedRectCommand>(&command)) return path_box(blur->area, blur->transform);
  return std::nullopt;
}

}  // namespace plat::scene
