/*
 * Turns scenes, SVG path data and PNG files into plain values that tests can compare. A scene is
 * read either by replaying its encoded commands or by rasterising it over white. The PNG helpers
 * hand raw, headerless RGBA files to command-line tools, so the image size travels separately from
 * the pixels. A tool that fails gives false or an absent image and leaves the verdict to the
 * caller, whereas unreadable path data, a failed replay or a failed render marks the running test
 * as failed and still returns a value.
 */
#include "support.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "plat/geom/svg_path.hpp"
#include "plat/scene/replay.hpp"
#include "plat/testing/temp_dir.hpp"
#include "plat/testing/tool.hpp"

namespace icons_test {

plat::geom::BezPath svg(std::string_view data) {
  // EXPECT does not stop the test, so bad path data is reported and the caller goes on with an
  // empty path.
  auto path = plat::geom::parse_svg_path(data);
  EXPECT_TRUE(path.has_value()) << "fixture path data: " << data;
  return path ? *path : plat::geom::BezPath{};
}

plat::geom::BezPath joined(std::initializer_list<plat::geom::BezPath> parts) {
  plat::geom::BezPath out;
  for (const auto& part : parts)
    for (const auto& element : part.elements()) out.push(element);
  return out;
}

::testing::AssertionResult paths_near(const plat::geom::BezPath& got, const plat::geom::BezPath& want,
                                      double tolerance) {
  const auto a = got.elements(), b = want.elements();
  // Equal counts are required first, because the loop below indexes both sequences with the same
  // i.
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << a.size() << " elements, want " << b.size() << "\n got:  " << got.to_svg()
                                         << "\n want: " << want.to_svg();
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool same = a[i].verb == b[i].verb;
    // Starting from the verb comparison, `same` ends the loop at the first mismatch, so points are
    // compared only while the verbs agree. A NaN coordinate fails the <= test and counts as a
    // difference, even against another NaN.
    for (int k = 0; same && k < plat::geom::point_count(a[i].verb); ++k)
      same = std::abs(a[i].points[k].x - b[i].points[k].x) <= tolerance &&
             std::abs(a[i].points[k].y - b[i].points[k].y) <= tolerance;
    if (!same)
      return ::testing::AssertionFailure()
             << "element " << i << " differs\n got:  " << got.to_svg() << "\n want: " << want.to_svg();
  }
  return ::testing::AssertionSuccess();
}

std::vector<Draw> draws(const plat::scene::Scene& scene) {
  std::vector<Draw> out;
  auto ok = plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& command) {
    const auto* draw = std::get_if<plat::scene::DrawCommand>(&command);
    if (draw == nullptr) return;
    Draw d;
    // Geometry that is not a PathRef leaves d.path empty, but the draw is still listed, so the
    // count and order of draws stay right.
    if (const auto* path = std::get_if<plat::scene::PathRef>(&draw->geometry)) d.path = path->to_bez_path();
    d.transform = draw->transform;
    if (const auto* stroke = std::get_if<plat::scene::Stroke>(&draw->style)) d.stroke = *stroke;
    if (const auto* colour = std::get_if<plat::scene::Color>(&draw->paint)) d.colour = *colour;
    d.brush_transform = draw->brush_transform;
    out.push_back(std::move(d));
  });
  // Draws gathered before a failed replay are still returned; the failure shows up through this
  // check.
  EXPECT_TRUE(ok.has_value());
  return out;
}

std::size_t command_count(const plat::scene::Scene& scene) {
  std::size_t n = 0;
  auto ok = plat::scene::replay(scene.encoding(), [&](const plat::scene::Command&) { ++n; });
  EXPECT_TRUE(ok.has_value());
  return n;
}

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, which read_png then turns down by its
  // size.
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

plat::raster::RgbaImage render_over_white(const plat::scene::Scene& scene, std::uint32_t width, std::uint32_t height) {
  plat::raster::Rasterizer raster;
  auto image = raster.render_image(scene, width, height, plat::scene::Color::kWhite);
  EXPECT_TRUE(image.has_value()) << image.error().message();
  // Over an opaque base every pixel is opaque: premultiplied and straight agree.
  return image ? std::move(*image) : plat::raster::RgbaImage{};
}

bool write_grey_png(const plat::raster::RgbaImage& image, const std::filesystem::path& path) {
  plat::testing::TempDir dir("nivora-icons-png");
  const auto raw = dir.path() / "image.rgba";
  // The stream is a temporary, closed at the end of this statement, so the bytes are on file
  // before convert opens it.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  const auto size = std::to_string(image.width) + "x" + std::to_string(image.height);
  // Raw RGBA carries no header, so -size and the first -depth describe the input; the second
  // -depth sets the output. Leaving out the date and time chunks keeps the moment of writing out
  // of the PNG.
  return plat::testing::run_tool({"convert", "-size", size, "-depth", "8", "rgba:" + raw.string(), "-alpha", "off",
                                  "-colorspace", "Gray", "-depth", "8", "-define", "png:exclude-chunks=date,time",
                                  path.string()})
             .exit_code == 0;
}

std::optional<plat::raster::RgbaImage> read_png(const std::filesystem::path& path) {
  // The size is asked for separately, since the raw dump made below does not contain it.
  const plat::testing::ToolResult size = plat::testing::run_tool({"identify", "-format", "%w %h", path.string()});
  std::uint32_t w = 0, h = 0;
  if (size.exit_code != 0 || !(std::istringstream(size.out) >> w >> h)) return std::nullopt;
  plat::testing::TempDir dir("nivora-icons-png");
  const auto raw = dir.path() / "image.rgba";
  if (plat::testing::run_tool({"convert", path.string(), "-depth", "8", "rgba:" + raw.string()}).exit_code != 0)
    return std::nullopt;
  const std::string bytes = read_all(raw);
  // Four bytes per pixel: a 570 x 90 image must give 205200 bytes. Widening w first keeps the
  // product out of 32-bit arithmetic.
  if (bytes.size() != std::size_t{w} * h * 4) return std::nullopt;
  return plat::raster::RgbaImage{w, h, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// Both files have fixed names inside `dir`, so a second call with the same directory overwrites
// the first one's files. The SVG stream is a temporary and is closed before rsvg-convert reads it.
std::optional<plat::raster::RgbaImage> rsvg_raster(const std::string& document, const std::filesystem::path& dir) {
  const auto svg_path = dir / "icon.svg", png = dir / "icon.png";
  std::ofstream(svg_path) << document;
  if (plat::testing::run_tool({"rsvg-convert", "--output", png.string(), svg_path.string()}).exit_code != 0)
    return std::nullopt;
  return read_png(png);
}

int grey(const plat::raster::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  // Rows are stored one after the other: at width 10, pixel (3, 2) starts at byte (2 x 10 + 3) x 4
  // = 92. The caller keeps x and y inside the image, as the index is not checked.
  return image.pixels[(std::size_t{y} * image.width + x) * 4];
}

}  // namespace icons_test
