/*
 * Finds which part of a frame has to be redrawn by comparing its commands with those of the frame
 * before. stamp_commands gives each command a hash of what it draws and a box in device space;
 * changed_area compares two such lists and joins the boxes of the commands that differ; round_out
 * turns that area into pixels of the frame; commands_touching then picks the commands to replay
 * there. Stamps run parallel to the command list, so a list of stamps must be used with the
 * commands it was made from. Boxes err on the large side: one too big costs drawing time, one too
 * small would leave old pixels behind.
 */
#include "damage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "internal.hpp"
#include "plat/base/hash.hpp"

namespace plat::raster::detail {
namespace {

using scene::Command;

// Finite, so that adding margins and joining boxes stay ordinary arithmetic, yet far beyond
// kMaxTargetSide, so that clamping kEverything to a frame gives the whole frame.
constexpr double kHuge = 1e9;
constexpr geom::Rect kNothing{0, 0, 0, 0};
constexpr geom::Rect kEverything{-kHuge, -kHuge, kHuge, kHuge};

// The negated comparisons make a box with a NaN side count as empty, which is why computed boxes
// go through sane() first.
bool is_empty(const geom::Rect& r) { return !(r.x1 > r.x0) || !(r.y1 > r.y0); }

// An empty box must not take part in the min and max: kNothing joined with {10, 10, 20, 20} stays
// {10, 10, 20, 20}, where a plain union would stretch it to the origin.
geom::Rect joined(const geom::Rect& a, const geom::Rect& b) {
  if (is_empty(a)) return b;
  if (is_empty(b)) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A box that cannot be trusted (NaN, infinities) covers everything.
geom::Rect sane(const geom::Rect& r) {
  if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1)) return kEverything;
  return r;
}

void feed(base::Stable64& h, const geom::Affine& m) {
  for (double v : m.coeffs()) h.f64(v);
}

void feed(base::Stable64& h, const scene::Color& c) {
  h.f32(c.r);
  h.f32(c.g);
  h.f32(c.b);
  h.f32(c.a);
}

void feed(base::Stable64& h, const scene::PathRef& path) {
  // Lengths are hashed ahead of the contents, so that the end of one list cannot pass for the
  // start of the next.
  h.u64(path.tags.size());
  h.bytes(path.tags);
  h.u64(path.words.size());
  for (std::uint32_t w : path.words) h.u32(w);
}

void feed(base::Stable64& h, const scene::PaintStyle& style) {
  // The index of the alternative goes in first, so that a fill and a stroke cannot feed the same
  // sequence.
  h.u64(style.index());
  if (const auto* rule = std::get_if<scene::FillRule>(&style)) {
    h.u8(static_cast<std::uint8_t>(*rule));
    return;
  }
  const auto& s = std::get<scene::Stroke>(style);
  h.f64(s.width);
  h.u8(static_cast<std::uint8_t>(s.join));
  h.f64(s.miter_limit);
  h.u8(static_cast<std::uint8_t>(s.start_cap));
  h.u8(static_cast<std::uint8_t>(s.end_cap));
  h.u64(s.dash_pattern.size());
  for (double d : s.dash_pattern) h.f64(d);
  h.f64(s.dash_offset);
}

void feed(base::Stable64& h, const scene::GradientRef& g) {
  h.u64(g.kind.index());
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, scene::LinearGradient>) {
          h.f64(k.start.x), h.f64(k.start.y), h.f64(k.end.x), h.f64(k.end.y);
        } else if constexpr (std::is_same_v<K, scene::RadialGradient>) {
          h.f64(k.start_center.x), h.f64(k.start_center.y), h.f32(k.start_radius);
          h.f64(k.end_center.x), h.f64(k.end_center.y), h.f32(k.end_radius);
        } else {
          h.f64(k.center.x), h.f64(k.center.y), h.f32(k.start_angle), h.f32(k.end_angle);
        }
      },
      g.kind);
  h.u8(static_cast<std::uint8_t>(g.extend));
  h.u64(g.stops.size());
  for (const auto& stop : g.stops) {
    h.f32(stop.offset);
    feed(h, stop.color);
    h.u8(static_cast<std::uint8_t>(stop.space));
  }
}

void feed(base::Stable64& h, const scene::Transform& t) {
  for (float v : t.m) h.f32(v);
}

void feed(base::Stable64& h, const scene::GlyphRunResource& run, const scene::Resources& resources) {
  // The font counts by its identity and face index, without reading its bytes.
  h.u64(run.font.data.id());
  h.u32(run.font.index);
  h.f32(run.font_size);
  feed(h, run.transform);
  h.flag(run.glyph_transform.has_value());
  if (run.glyph_transform) feed(h, *run.glyph_transform);
  h.flag(run.hint);
  feed(h, run.style);
  // The length and contents of the range are hashed, not where it begins: the same glyphs stored
  // at 10 to 15 in one frame and at 40 to 45 in the next give the same hash, so text that comes
  // earlier in the scene can grow without marking this run as changed.
  h.u64(run.glyphs_end - run.glyphs_begin);
  for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end && i < resources.glyphs.size(); ++i) {
    const auto& g = resources.glyphs[i];
    h.u32(g.id);
    h.f32(g.x);
    h.f32(g.y);
  }
  h.u64(run.coords_end - run.coords_begin);
  for (std::uint32_t i = run.coords_begin; i < run.coords_end && i < resources.normalized_coords.size(); ++i)
    h.u64(static_cast<std::uint16_t>(resources.normalized_coords[i]));
}

// Big-endian words of a font file; 0 past its end.
std::uint32_t read_be(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  // font_box relies on this zero: a truncated file reads as having no tables or an em of 0, and so
  // ends up without a box.
  if (at + size > bytes.size()) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v = v << 8 | bytes[at + i];
  return v;
}

// The box of all the face's glyphs in em units, y down, from its 'head'
// table; nothing when the file has none.
std::optional<geom::Rect> font_box(const scene::FontData& font) {
  const std::span<const std::uint8_t> bytes = font.data.data();
  std::size_t face = 0;
  if (read_be(bytes, 0, 4) == 0x74746366) {  // 'ttcf': a collection
    if (font.index >= read_be(bytes, 8, 4)) return std::nullopt;
    // The collection's header lists one 4-byte offset per face from byte 12 on, so face 2 has its
    // offset at byte 20.
    face = read_be(bytes, 12 + std::size_t{font.index} * 4, 4);
  }
  const std::uint32_t tables = read_be(bytes, face + 4, 2);
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::size_t entry = face + 12 + std::size_t{t} * 16;
    if (read_be(bytes, entry, 4) != 0x68656164) continue;  // 'head'
    // This offset counts from the start of the file, also within a collection, so `face` is not
    // added.
    const std::size_t head = read_be(bytes, entry + 8, 4);
    const double em = read_be(bytes, head + 18, 2);
    // The em is a divisor below, and byte 44 is where the last field read ends; without the length
    // check a cut-off table would give zeros for some sides.
    if (em == 0 || head + 44 > bytes.size()) return std::nullopt;
    const auto at = [&](std::size_t offset) {
      // The cast to 16 bits restores the sign: 0xFF38 is read as 65336 and becomes -200.
      return static_cast<std::int16_t>(read_be(bytes, head + offset, 2)) / em;
    };
    // Font coordinates point up, so the top of the box comes from the largest y, negated. With an
    // em of 1000, a highest y of 900 and a lowest of -200 give y from -0.9 to 0.2.
    return geom::Rect{at(36), -at(42), at(40), -at(38)};
  }
  return std::nullopt;
}

// A glyph's outline lies, in em units from its origin, within one em to the
// left, two to the right, two above and one below the baseline, and within
// the box the face gives for all its glyphs (tall operators and wide arrows
// of mathematical faces reach past the first): a hinted outline moves by
// under a pixel, which the rounding margin covers.
geom::Rect glyph_run_box(const scene::DrawCommand& d, const scene::GlyphRunResource& run,
                         const scene::Resources& resources) {
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end && i < resources.glyphs.size(); ++i) {
    const auto& g = resources.glyphs[i];
    if (!std::isfinite(g.x) || !std::isfinite(g.y)) continue;  // the raster skips it
    min_x = std::min(min_x, g.x), max_x = std::max(max_x, g.x);
    min_y = std::min(min_y, g.y), max_y = std::max(max_y, g.y);
  }
  // Still inverted when the run has no glyph with a finite position, since the limits started at
  // opposite infinities.
  if (min_x > max_x) return kNothing;
  const geom::Affine slant = run.glyph_transform ? scene::to_affine(*run.glyph_transform) : geom::Affine{};
  // The font size applies first, then the four linear coefficients of the glyph transform.
  const geom::Affine font = geom::Affine{slant.a, slant.b, slant.c, slant.d, 0, 0} * geom::Affine::scale(run.font_size);
  geom::Rect ink{-1, -2, 2, 1};
  if (const std::optional<geom::Rect> face = font_box(run.font); face && !is_empty(*face))
    ink = joined(ink, *face);
  const geom::Rect em = font.transform_rect_bbox(ink);
  // Grows the box of the glyph origins by the ink box of one glyph. At size 20 without a slant or
  // a larger face box, ink spans -20 to 40 in x, so origins from 10 to 100 give -10 to 140.
  const geom::Rect local{min_x + em.x0, min_y + em.y0, max_x + em.x1, max_y + em.y1};
  const geom::Vec2 reach = scene::stroke_reach(d.style, d.transform);
  // The stroke's reach is added after the transform because it is measured along the device axes.
  // The inner sane() catches overflow before the transform can turn infinities into NaN.
  return sane(d.transform.transform_rect_bbox(sane(local)).inflated(reach.x, reach.y));
}

// The control box of a path under `transform`, grown by `reach` on each axis.
geom::Rect path_box(const scene::PathRef& path, const geom::Affine& transform, geom::Vec2 reach = {0, 0}) {
  if (path.tags.empty() || path.words.size() < 2) return kNothing;
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  bool finite = true;
  // The words are the bits of floats in x, y pairs. Control points are taken as they are, without
  // flattening: a Bézier curve stays within the hull of its control points, so their box holds it.
  for (std::size_t i = 0; i + 1 < path.words.size(); i += 2) {
    const float x = std::bit_cast<float>(path.words[i]);
    const float y = std::bit_cast<float>(path.words[i + 1]);
    // Tracked apart from the limits, because std::min and std::max called this way keep the old
    // value when the new one is NaN, and the bad point would go unnoticed.
    finite = finite && std::isfinite(x) && std::isfinite(y);
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  if (!finite) return kEverything;
  return sane(transform.transform_rect_bbox(geom::Rect{min_x, min_y, max_x, max_y}).inflated(reach.x, reach.y));
}

// A soft shadow is drawn through its cached mask, which is not clipped to
// the recorded area (the rectangle grown by 3σ): the mask's side is a whole
// number of its pixels, up to one more than that area needs, and bilinear
// filtering reaches half a mask pixel past it. Under a magnifying transform,
// or at a low mask resolution, that is several device pixels.
geom::Rect shadow_box(const scene::BlurredRoundedRectCommand& b) {
  const geom::Rect r = b.rect.normalized();
  const double std_dev = b.std_dev;
  // Without a usable blur or rectangle the growth below has no meaning, so the recorded area gives
  // the box. The negated comparison also catches a NaN blur.
  if (!(std_dev > 0.0) || !std::isfinite(std_dev) || !std::isfinite(r.x0) || !std::isfinite(r.y0) ||
      !std::isfinite(r.x1) || !std::isfinite(r.y1))
    return path_box(b.area, b.transform);
  // One mask pixel for rounding its side up and half of one for filtering, turned into units of
  // the rectangle. With a blur of 4 and a mask scale of 0.5 this is 12 + 3 = 15.
  const double grow = 3.0 * std_dev + 1.5 / shadow_mask_scale(r.width(), r.height(), std_dev);
  return sane(b.transform.transform_rect_bbox(r.inflated(grow, grow)));
}

}  // namespace

// The box is not cut by the clips of enclosing layers, so it may be larger than what shows. The
// end of a layer has no geometry and gets an empty box here; stamp_commands gives it that of its
// layer.
geom::Rect command_box(const Command& c, const scene::Resources& resources) {
  if (const auto* d = std::get_if<scene::DrawCommand>(&c)) {
    if (const auto* path = std::get_if<scene::PathRef>(&d->geometry))
      return path_box(*path, d->transform, scene::stroke_reach(d->style, d->transform));
    const auto* run = std::get<const scene::GlyphRunResource*>(d->geometry);
    return run != nullptr ? glyph_run_box(*d, *run, resources) : kNothing;
  }
  if (const auto* l = std::get_if<scene::BeginLayerCommand>(&c)) return path_box(l->clip, l->transform);
  if (const auto* b = std::get_if<scene::BlurredRoundedRectCommand>(&c)) return shadow_box(*b);
  return kNothing;
}

// Walks the commands once, with a stack of open layers, so that a command's hash also covers the
// layers around it.
std::vector<Stamp> stamp_commands(const std::vector<Command>& commands, const scene::Resources& resources,
                                  DirtyImage dirty, const void* context) {
  std::vector<Stamp> stamps(commands.size());
  std::vector<std::uint32_t> open;  // indices of the layers begun and not ended
  for (std::uint32_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    base::Stable64 h;
    h.u64(c.index());
    // Chains in the hash of the innermost open layer, which itself holds that of its parent. When
    // a layer's alpha goes from 1 to 0.5, everything inside it and its end change hash too; a
    // change to the content leaves the layer's own hash alone.
    h.u64(open.empty() ? 0 : stamps[open.back()].hash);
    Stamp& s = stamps[i];
    s.end = i + 1;
    if (const auto* d = std::get_if<scene::DrawCommand>(&c)) {
      feed(h, d->transform);
      feed(h, d->style);
      feed(h, d->brush_transform);
      if (const auto* path = std::get_if<scene::PathRef>(&d->geometry))
        feed(h, *path);
      else if (const auto* run = std::get<const scene::GlyphRunResource*>(d->geometry); run != nullptr)
        feed(h, *run, resources);
      s.bounds = command_box(c, resources);
      h.u64(d->paint.index());
      if (const auto* colour = std::get_if<scene::Color>(&d->paint)) {
        feed(h, *colour);
      } else if (const auto* gradient = std::get_if<scene::GradientRef>(&d->paint)) {
        feed(h, *gradient);
      } else {
        const auto& image = std::get<scene::ImageRef>(d->paint);
        // The hash takes the image's identity and not its pixels, so rewritten pixels show up
        // through `dirty` alone.
        const std::uint64_t id = image.image != nullptr ? image.image->id() : 0;
        h.u64(id);
        h.u8(static_cast<std::uint8_t>(image.x_extend));
        h.u8(static_cast<std::uint8_t>(image.y_extend));
        h.u8(static_cast<std::uint8_t>(image.quality));
        h.f32(image.alpha);
        // Rewritten pixels under the same identity: never equal to last frame.
        if (image.image != nullptr && dirty(context, id)) h.u64(0x5eedULL + i);
      }
    } else if (const auto* l = std::get_if<scene::BeginLayerCommand>(&c)) {
      h.u8(static_cast<std::uint8_t>(l->kind));
      h.u8(static_cast<std::uint8_t>(l->blend.mix));
      h.u8(static_cast<std::uint8_t>(l->blend.compose));
      h.f32(l->alpha);
      feed(h, l->clip);
      feed(h, l->transform);
      h.u8(static_cast<std::uint8_t>(l->clip_rule));
      s.bounds = command_box(c, resources);
      s.end = static_cast<std::uint32_t>(commands.size());  // until its end is met
      // Finished before moving on, because the commands inside the layer read this hash for their
      // own.
      s.hash = h.finish();
      open.push_back(i);
      continue;
    } else if (std::holds_alternative<scene::EndLayerCommand>(c)) {
      // An end closes its layer where the layer's clip reaches.
      if (!open.empty()) {
        s.bounds = stamps[open.back()].bounds;
        // Past the end command, so that a skipped layer takes its end with it: a layer begun at 3
        // and ended at 7 has 8 here.
        stamps[open.back()].end = i + 1;
        open.pop_back();
      } else {
        s.bounds = kNothing;
      }
    } else {
      const auto& b = std::get<scene::BlurredRoundedRectCommand>(c);
      feed(h, b.transform);
      h.f64(b.rect.x0), h.f64(b.rect.y0), h.f64(b.rect.x1), h.f64(b.rect.y1);
      feed(h, b.color);
      h.f32(b.radius);
      h.f32(b.std_dev);
      feed(h, b.area);
      s.bounds = command_box(c, resources);
    }
    s.hash = h.finish();
  }
  return stamps;
}

// Strips the equal commands at the front and back, then joins the old and new boxes of what
// differs: the old ones to erase, the new ones to draw. Inserting N into A B C to get A N B C
// leaves just N in the middle. No value means that no hash differs; an empty box means that the
// commands that differ have empty boxes.
std::optional<geom::Rect> changed_area(std::span<const Stamp> before, std::span<const Stamp> after) {
  std::size_t start = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (start < shorter && before[start].hash == after[start].hash) ++start;
  std::size_t tail = 0;
  // The tail may not run into the prefix already matched. For A A against A A A the prefix takes
  // both old commands; a tail counted past that would make the sizes below wrap around.
  while (tail < shorter - start && before[before.size() - 1 - tail].hash == after[after.size() - 1 - tail].hash)
    ++tail;
  const auto old_mid = before.subspan(start, before.size() - start - tail);
  const auto new_mid = after.subspan(start, after.size() - start - tail);
  geom::Rect area = kNothing;
  bool any = false;
  // With equal counts, commands pair up by position, so two distant changes do not pull in the
  // unchanged ones between them. Two commands that swap places differ at both positions, and both
  // boxes are redrawn.
  if (old_mid.size() == new_mid.size()) {
    for (std::size_t i = 0; i < old_mid.size(); ++i) {
      if (old_mid[i].hash == new_mid[i].hash) continue;
      area = joined(joined(area, old_mid[i].bounds), new_mid[i].bounds);
      any = true;
    }
  } else {
    // With different counts positions no longer correspond, so the whole middle counts as changed.
    for (const auto& s : old_mid) area = joined(area, s.bounds);
    for (const auto& s : new_mid) area = joined(area, s.bounds);
    any = true;
  }
  if (!any) return std::nullopt;
  return area;
}

PixelArea round_out(const geom::Rect& area, double margin, std::uint32_t width, std::uint32_t height) {
  if (is_empty(area)) return {};
  const auto cut = [](double v, std::uint32_t limit) {
    // Clamping comes before the cast, since converting a double outside the range of the integer
    // type is undefined.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  // With a margin of 2, x from 10.3 to 20.2 becomes 8 to 23, or 8 to 22 in a frame 22 wide. An
  // area wholly to the right of the frame ends with both sides at the width, and so has no pixels.
  return {cut(std::floor(area.x0 - margin), width), cut(std::floor(area.y0 - margin), height),
          cut(std::ceil(area.x1 + margin), width), cut(std::ceil(area.y1 + margin), height)};
}

// Returns indices in drawing order, with begins and ends still paired: a layer that misses the
// area is skipped along with its content and its end, so an end that is reached belongs to a layer
// that was kept.
std::vector<std::uint32_t> commands_touching(const std::vector<Command>& commands, std::span<const Stamp> stamps,
                                             const PixelArea& area) {
  const auto touches = [&](const geom::Rect& r) {
    // Strict comparisons: a box that merely shares an edge with the area covers none of its
    // pixels.
    return !is_empty(r) && r.x1 > area.x0 && r.x0 < area.x1 && r.y1 > area.y0 && r.y0 < area.y1;
  };
  std::vector<std::uint32_t> kept;
  kept.reserve(commands.size());
  std::uint32_t i = 0;
  while (i < commands.size()) {
    const bool layer = std::holds_alternative<scene::BeginLayerCommand>(commands[i]);
    const bool end = std::holds_alternative<scene::EndLayerCommand>(commands[i]);
    if (end || touches(stamps[i].bounds)) {
      kept.push_back(i);
      ++i;
    } else {
      // Jumps over the whole layer; the lower bound of i + 1 guarantees that the loop moves on
      // whatever `end` holds.
      i = layer ? std::max(stamps[i].end, i + 1) : i + 1;
    }
  }
  return kept;
}

}  // namespace plat::raster::detail
