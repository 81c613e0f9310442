/*
 * Builds mounted trees by hand, turns recorded scenes into text, and makes and measures rasters
 * for the compositor's tests. The tree builder fills a node list and its layout together, with a
 * stack of open nodes to close each subtree. The dump replays a scene's commands into indented
 * lines, which a test can check directly or against a golden file. For pixels, a scene is rendered
 * over white and an SVG body goes through outside tools; both come out as RGBA images that the
 * PSNR and pixel helpers can read.
 */
#include "support.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plat/scene/replay.hpp"
#include "plat/testing/testing.hpp"

namespace compositor_test {

using nivora_compositor::render::montaje::MountedNode;
using plat::scene::Command;

// Appends a node and leaves it open until the matching close(). The returned reference points into
// the vector and may dangle as soon as another node is added. Without a rectangle the node exists
// but has no entry in the layout.
MountedNode& TreeBuilder::open(std::optional<nivora_layout::Rect> rect) {
  const std::size_t index = mounted.nodes.size();
  mounted.nodes.emplace_back();
  MountedNode& node = mounted.nodes.back();
  node.layout_id = plat::flexgrid::NodeId{index + 1};
  // Right for a node without children; close() moves it past the last descendant.
  node.subtree_end = index + 1;
  if (rect) layout.insert(node.layout_id, *rect);
  open_.push_back(index);
  return node;
}

MountedNode& TreeBuilder::leaf(std::optional<nivora_layout::Rect> rect) {
  const std::size_t index = mounted.nodes.size();
  open(rect);
  close();
  // Looked up again by index, so the caller gets the node itself; the reference lasts only until
  // the next node is added.
  return mounted.nodes[index];
}

// Ends the innermost open node, so there must be one. subtree_end is one past the last descendant:
// a root with two leaves has leaf ends 2 and 3 and closes with 3.
void TreeBuilder::close() {
  mounted.nodes[open_.back()].subtree_end = mounted.nodes.size();
  open_.pop_back();
}

namespace {

std::string num(double value) {
  // Narrowing first keeps the text short: 0.4f held in a double would otherwise print as
  // 0.4000000059604645.
  const float f = static_cast<float>(value);
  // Negative zero compares equal to zero, so it also prints as "0" and a mere change of sign
  // cannot alter a dump.
  if (f == 0) return "0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
  return std::string(buffer, result.ptr);
}

std::string affine(const plat::geom::Affine& m) {
  if (m == plat::geom::Affine::identity()) return "id";
  // Compared exactly, so even a tiny scale or skew shows up as the full M(...) form and does not
  // pass for a translation.
  if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) return "T(" + num(m.e) + "," + num(m.f) + ")";
  return "M(" + num(m.a) + "," + num(m.b) + "," + num(m.c) + "," + num(m.d) + "," + num(m.e) + "," + num(m.f) + ")";
}

std::string path(const plat::scene::PathRef& ref) {
  std::string out;
  ref.for_each([&](const plat::geom::PathEl& el) {
    // Indexed by the verb's number, so the order of the letters has to match the enum; slot 0
    // holds a question mark.
    static const char* const kLetters = "?MLQCZ";
    out += kLetters[static_cast<int>(el.verb)];
    for (int k = 0; k < plat::geom::point_count(el.verb); ++k)
      out += (k ? " " : "") + num(el.points[k].x) + "," + num(el.points[k].y);
    out += ' ';
  });
  // Each element ends with a space; the last one goes, so no line has trailing blanks.
  if (!out.empty()) out.pop_back();
  return out;
}

std::string colour(const plat::scene::Color& c) {
  return "rgba(" + num(c.r) + "," + num(c.g) + "," + num(c.b) + "," + num(c.a) + ")";
}

// A colour is written in full, but a gradient only by its number of stops and an image only by its
// size. Changes to stop colours or pixels therefore do not show in a dump.
std::string paint(const plat::scene::PaintRef& p) {
  if (const auto* c = std::get_if<plat::scene::Color>(&p)) return colour(*c);
  if (const auto* g = std::get_if<plat::scene::GradientRef>(&p)) return "gradient(" + std::to_string(g->stops.size()) + " stops)";
  const auto& image = std::get<plat::scene::ImageRef>(p);
  return "image(" + std::to_string(image.image->width()) + "x" + std::to_string(image.image->height()) + ")";
}

std::string blend(const plat::scene::BlendMode& b) {
  return "mix" + std::to_string(static_cast<int>(b.mix)) + "/compose" + std::to_string(static_cast<int>(b.compose));
}

}  // namespace

std::string dump(const plat::scene::Scene& scene) {
  std::ostringstream out;
  int depth = 0;
  const auto indent = [&] { return std::string(static_cast<std::size_t>(depth) * 2, ' '); };
  const auto visit = [&](const Command& command) {
    if (const auto* layer = std::get_if<plat::scene::BeginLayerCommand>(&command)) {
      out << indent() << (layer->kind == plat::scene::LayerKind::LuminanceMask ? "luminance-mask " : "layer ")
          << blend(layer->blend) << " alpha=" << num(layer->alpha) << " xf=" << affine(layer->transform)
          << (layer->clip_rule == plat::scene::FillRule::EvenOdd ? " evenodd" : "") << " clip=" << path(layer->clip)
          << '\n';
      // Raised after the layer's own line and lowered before its "end", so the two line up and the
      // contents sit two spaces deeper.
      ++depth;
    } else if (std::holds_alternative<plat::scene::EndLayerCommand>(command)) {
      --depth;
      out << indent() << "end\n";
    } else if (const auto* blur = std::get_if<plat::scene::BlurredRoundedRectCommand>(&command)) {
      out << indent() << "blurred-rrect xf=" << affine(blur->transform) << " rect=" << num(blur->rect.x0) << ","
          << num(blur->rect.y0) << "," << num(blur->rect.x1) << "," << num(blur->rect.y1) << " " << colour(blur->color)
          << " radius=" << num(blur->radius) << " sd=" << num(blur->std_dev) << '\n';
    } else {
      const auto& draw = std::get<plat::scene::DrawCommand>(command);
      // Glyph runs have no path to print, so they get their own line with count, size, transform
      // and paint, and return before the path code below, whose std::get would throw.
      if (const auto* run = std::get_if<const plat::scene::GlyphRunResource*>(&draw.geometry)) {
        out << indent() << "glyphs n=" << ((*run)->glyphs_end - (*run)->glyphs_begin)
            << " size=" << num((*run)->font_size) << " xf=" << affine(draw.transform) << " " << paint(draw.paint)
            << '\n';
        return;
      }
      const auto& stroke = std::get_if<plat::scene::Stroke>(&draw.style);
      out << indent() << (stroke ? "stroke w=" + num(stroke->width) : std::string("fill")) << " xf="
          << affine(draw.transform) << " " << paint(draw.paint);
      // Printed only when the brush moves differently from the shape, which keeps the common lines
      // short.
      if (!(draw.brush_transform == draw.transform)) out << " brush=" << affine(draw.brush_transform);
      out << " path=" << path(std::get<plat::scene::PathRef>(draw.geometry)) << '\n';
    }
  };
  const auto done = plat::scene::replay(scene.encoding(), visit);
  // A scene that fails to replay leaves its error in the text after whatever was read, so a
  // comparison fails with the reason in view.
  if (!done) out << "error " << done.error().what << '\n';
  return out.str();
}

void expect_golden(const std::string& name, const std::string& text) {
  const std::filesystem::path file = plat::testing::library_source_dir() / "tests" / "golden" / (name + ".txt");
  // Any value switches this on, even "0" or an empty one. The file is written and nothing is
  // compared, so such a run proves nothing about the output.
  if (std::getenv("NIVORA_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return;
  }
  std::ifstream in(file);
  // ASSERT leaves only this function; the calling test is marked as failed but carries on.
  ASSERT_TRUE(in) << "missing golden file " << file << " (run with NIVORA_UPDATE_GOLDEN=1 to write it)";
  const std::string expected{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, expected) << "golden " << name;
}

plat::scene::ImageBrush solid_image(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::uint8_t a) {
  // Packed as 0xRRGGBBAA, so opaque red is 0xff0000ff. Widening before the shift matters: a
  // uint8_t would be promoted to a signed int, and 24 places push its top bit into the sign.
  const std::uint32_t rgba = std::uint32_t{r} << 24 | std::uint32_t{g} << 16 | std::uint32_t{b} << 8 | a;
  return split_image(w, h, rgba, rgba);
}

plat::scene::ImageBrush split_image(std::uint32_t w, std::uint32_t h, std::uint32_t left, std::uint32_t right) {
  std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Integer division: with an odd width the right part is one column wider, so 5 splits into 2
      // and 3, and a width of 1 is all right colour.
      const std::uint32_t c = x < w / 2 ? left : right;
      std::uint8_t* p = &bytes[(std::size_t{y} * w + x) * 4];
      p[0] = c >> 24, p[1] = c >> 16 & 0xff, p[2] = c >> 8 & 0xff, p[3] = c & 0xff;
    }
  auto image = plat::scene::ImageData::create(plat::scene::Blob(std::move(bytes)), plat::scene::ImageFormat::Rgba8,
                                              plat::scene::ImageAlphaType::Alpha, w, h);
  plat::scene::ImageBrush brush;
  if (image) brush.image = *image;
  brush.quality = plat::scene::ImageQuality::Low;
  return brush;
}

namespace {

// Premultiplied to straight.
plat::raster::RgbaImage unpremultiply(plat::raster::RgbaImage image) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const unsigned a = image.pixels[i + 3];
    if (a == 0 || a == 255) continue;
    for (int k = 0; k < 3; ++k) image.pixels[i + k] = static_cast<std::uint8_t>(std::min(255u, (image.pixels[i + k] * 255u + a / 2) / a));
  }
  return image;
}

}  // namespace

plat::raster::RgbaImage render_over_white(const plat::scene::Scene& scene, std::uint32_t w, std::uint32_t h) {
  plat::raster::Rasterizer raster;
  auto image = raster.render_image(scene, w, h, plat::scene::Color::kWhite);
  EXPECT_TRUE(image) << image.error().message();
  // A failed render is recorded as a test failure and gives an empty image, which psnr() rates 0
  // against any image of real size.
  return image ? unpremultiply(std::move(*image)) : plat::raster::RgbaImage{};
}

bool reference_tools_present() { return plat::testing::have_tool("rsvg-convert") && plat::testing::have_tool("convert"); }

std::optional<plat::raster::RgbaImage> reference_raster(const std::string& body, std::uint32_t w, std::uint32_t h) {
  if (!reference_tools_present()) return std::nullopt;
  const plat::testing::TempDir dir("nivora-compositor-test");
  const auto svg = dir / "reference.svg", png = dir / "reference.png", raw = dir / "reference.rgba";
  // The body is pasted in as it stands, so it must be well-formed SVG content. The stream is a
  // temporary that closes at the end of this statement, so the file is complete before the tool
  // reads it.
  std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='"
                     << w << "' height='" << h << "'><rect width='" << w << "' height='" << h << "' fill='white'/>"
                     << body << "</svg>";
  std::optional<plat::raster::RgbaImage> out;
  using plat::testing::run_tool;
  // Two steps: SVG to PNG, then PNG to bare 8-bit RGBA bytes. The second runs only if the first
  // exits with 0.
  if (run_tool({"rsvg-convert", "--width", std::to_string(w), "--height", std::to_string(h), "--output", png.string(),
                svg.string()})
              .exit_code == 0 &&
      run_tool({"convert", png.string(), "-depth", "8", ("rgba:" + raw.string())}).exit_code == 0) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The raw file has no header, so its length is the only check on the size: 10 × 10 pixels must
    // give exactly 400 bytes.
    if (bytes.size() == std::size_t{w} * h * 4) out = plat::raster::RgbaImage{w, h, std::move(bytes)};
  }
  return out;
}

// Images of different sizes score 0, the worst case, so a threshold test fails on them. If every
// colour channel is off by 1 the mean square error is 1 and the result about 48.13 dB.
double psnr(const plat::raster::RgbaImage& a, const plat::raster::RgbaImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 0;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    // Every fourth byte is alpha; counting it would raise the score of opaque images, where it is
    // always equal.
    if (i % 4 == 3) continue;
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
    ++n;
  }
  // Equal colours would divide by zero below; infinity passes any lower limit.
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// Packs as 0xRRGGBBAA, the form split_image() takes, so the two compare directly. x and y must lie
// inside the image, as the index is not checked.
std::uint32_t pixel(const plat::raster::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace compositor_test
