#include "nivora_text/draw.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace nivora_text {
namespace {

using plat::fonts::GlyphRun;
using plat::scene::Brush;

// Slant of a synthetic italic: about 14 degrees, leaning right.
constexpr plat::geom::Affine kSyntheticSlant{1, 0, -0.25, 1, 0, 0};

// The face's font handle, valid until this thread's next call.
const plat::scene::FontData& font_of(const plat::fonts::FaceRef& face) {
  // The scene keys its own caches on the blob's identity, so each face gets
  // exactly one blob. Faces read from files share their bytes; the embedded
  // faces are copied once into a blob for the whole process.
  static std::mutex mutex;
  static std::map<const plat::fonts::Face*, std::pair<plat::fonts::FaceRef, plat::scene::Blob>> blobs;
  // The last face asked for on this thread, as most runs in a row share one.
  // The map keeps every face it saw alive for the whole process, so a
  // remembered address always names the face it was taken from.
  thread_local const plat::fonts::Face* last_face = nullptr;
  thread_local std::optional<plat::scene::FontData> last_font;
  if (last_face == face.get() && last_font) return *last_font;
  std::lock_guard lock(mutex);
  auto found = blobs.find(face.get());
  if (found == blobs.end()) {
    plat::scene::Blob blob = face->file_bytes()
                                 ? plat::scene::Blob(face->file_bytes())
                                 : plat::scene::Blob(std::vector<std::uint8_t>(face->bytes().begin(), face->bytes().end()));
    found = blobs.emplace(face.get(), std::make_pair(face, std::move(blob))).first;
  }
  last_face = face.get();
  last_font = plat::scene::FontData{found->second.second, face->index()};
  return *last_font;
}

void draw_run(plat::scene::Scene& scene, const GlyphRun& run, const Brush& brush, const plat::geom::Affine& transform) {
  if (run.face && !run.glyphs.empty()) {
    // The scene copies the glyphs: one buffer per thread serves every run.
    thread_local std::vector<plat::scene::Glyph> glyphs;
    glyphs.clear();
    for (const plat::fonts::Glyph& g : run.glyphs) glyphs.push_back({g.id, run.offset + g.x, run.baseline - g.y});
    auto builder = scene.draw_glyphs(font_of(run.face));
    builder.font_size(run.font_size).transform(transform).brush(brush);
    if (run.synthetic_italic) builder.glyph_transform(kSyntheticSlant);
    if (!run.normalized_coords.empty()) builder.normalized_coords(run.normalized_coords);
    builder.draw(plat::scene::FillRule::NonZero, glyphs);
  }
  auto decoration = [&](float offset, float size) {
    const double top = run.baseline - offset;
    scene.fill(plat::scene::FillRule::NonZero, transform, brush, std::nullopt,
               plat::geom::Rect{run.offset, top, double{run.offset} + run.advance, top + size});
  };
  if (run.style.underline) {
    decoration(run.style.underline_offset.value_or(run.metrics.underline_offset),
               run.style.underline_size.value_or(run.metrics.underline_size));
  }
  if (run.style.strikethrough) {
    decoration(run.style.strikethrough_offset.value_or(run.metrics.strikethrough_offset),
               run.style.strikethrough_size.value_or(run.metrics.strikethrough_size));
  }
}

}  // namespace

plat::scene::FontData scene_font(const plat::fonts::FaceRef& face) { return font_of(face); }

void draw_layout_brush_xf(plat::scene::Scene& scene, const Layout& layout, const Brush& brush,
                          const plat::geom::Affine& transform) {
  for (const plat::fonts::Line& line : layout.lines) {
    for (std::uint32_t r = line.first_run; r < line.end_run; ++r) draw_run(scene, layout.runs[r], brush, transform);
  }
}

void draw_layout_xf(plat::scene::Scene& scene, const Layout& layout, Color colour, const plat::geom::Affine& transform) {
  draw_layout_brush_xf(scene, layout, colour, transform);
}

void draw_layout(plat::scene::Scene& scene, const Layout& layout, Color colour, double x, double y) {
  draw_layout_xf(scene, layout, colour, plat::geom::Affine::translate(x, y));
}

void draw_layout_runs_xf(plat::scene::Scene& scene, const Layout& layout, const plat::geom::Affine& transform) {
  for (const plat::fonts::Line& line : layout.lines) {
    for (std::uint32_t r = line.first_run; r < line.end_run; ++r) {
      const GlyphRun& run = layout.runs[r];
      const plat::fonts::Brush b = run.style.brush.value_or(plat::fonts::Brush{});
      draw_run(scene, run, plat::scene::Color{b.red, b.green, b.blue, b.alpha}, transform);
    }
  }
}

void draw_layout_runs(plat::scene::Scene& scene, const Layout& layout, double x, double y) {
  draw_layout_runs_xf(scene, layout, plat::geom::Affine::translate(x, y));
}

void draw_block(plat::scene::Scene& scene, Typesetter& typesetter, const TextBlock& block) {
  const Layout layout = layout_block(typesetter, block);
  draw_layout_brush_xf(scene, layout, block.colour,
                       plat::geom::Affine::translate(block.origin_x, block.origin_y));
}

}  // namespace nivora_text
