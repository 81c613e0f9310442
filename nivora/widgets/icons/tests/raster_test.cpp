// Icons through the real painter and rasteriser: a contact sheet of every
// icon compared with a kept golden, and pinned icons compared with
// rsvg-convert's raster of the same drawing written as SVG.
//
// Regenerate the golden with NIVORA_UPDATE_GOLDEN=1 set when running this
// binary (then look at tests/golden/contact_sheet.png before committing it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "nivora_icons/paint.hpp"
#include "plat/testing/require.hpp"
#include "plat/testing/temp_dir.hpp"
#include "plat/testing/tool.hpp"
#include "support.hpp"
#include "plat/testing/paths.hpp"

namespace {

using nivora_icons::Icon;
using plat::raster::RgbaImage;

constexpr std::uint32_t kColumns = 13, kRows = 9, kCell = 56, kIcon = 48;
static_assert(kColumns * kRows == Icon::kCount);

RgbaImage contact_sheet() {
  plat::scene::Scene scene;
  for (std::size_t k = 0; k < Icon::kCount; ++k) {
    const auto col = static_cast<float>(k % kColumns), row = static_cast<float>(k / kColumns);
    nivora_icons::paint_icon(scene, {col * kCell + 4, row * kCell + 4, kIcon, kIcon},
                             Icon(static_cast<Icon::Kind>(k)), plat::scene::Color::kBlack, 2);
  }
  return icons_test::render_over_white(scene, kColumns * kCell, kRows * kCell);
}

// How far two grey images of one size part: the largest difference of one
// pixel and how many pixels differ by more than `small`.
struct Difference {
  int largest = 0;
  std::size_t over_small = 0;
};
Difference compare(const RgbaImage& a, const RgbaImage& b, int small) {
  Difference d;
  for (std::uint32_t y = 0; y < a.height; ++y)
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const int diff = std::abs(icons_test::grey(a, x, y) - icons_test::grey(b, x, y));
      d.largest = std::max(d.largest, diff);
      if (diff > small) ++d.over_small;
    }
  return d;
}

TEST(IconContactSheet, EveryIconAt48PixelsMatchesTheGolden) {
  REQUIRE_OR_SKIP(plat::testing::have_tool("convert") && plat::testing::have_tool("identify"),
                  "ImageMagick (convert, identify) is needed to read and write PNG");
  const auto golden = plat::testing::library_source_dir() / "tests" / "golden" / "contact_sheet.png";
  const RgbaImage sheet = contact_sheet();
  if (std::getenv("NIVORA_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(icons_test::write_grey_png(sheet, golden));
    GTEST_SKIP() << "golden written: " << golden;
  }
  const auto kept = icons_test::read_png(golden);
  ASSERT_TRUE(kept.has_value()) << "cannot read " << golden;
  ASSERT_EQ(kept->width, sheet.width);
  ASSERT_EQ(kept->height, sheet.height);
  const Difference d = compare(sheet, *kept, 16);
  // Anti-aliasing may move by a few levels between rasteriser builds; a
  // changed drawing moves whole strokes.
  if (d.over_small > 40) {
    const auto actual = std::filesystem::temp_directory_path() / "nivora-icons-contact_sheet-actual.png";
    (void)icons_test::write_grey_png(sheet, actual);
    ADD_FAILURE() << d.over_small << " pixels differ by more than 16 levels (largest " << d.largest
                  << "); this run's sheet: " << actual;
  }
}

TEST(IconContactSheet, EveryCellHoldsInkInsideItsOwnCell) {
  const RgbaImage sheet = contact_sheet();
  for (std::size_t k = 0; k < Icon::kCount; ++k) {
    const std::uint32_t x0 = (k % kColumns) * kCell, y0 = (k / kColumns) * kCell;
    std::size_t ink = 0;
    for (std::uint32_t y = y0; y < y0 + kCell; ++y)
      for (std::uint32_t x = x0; x < x0 + kCell; ++x) ink += icons_test::grey(sheet, x, y) < 128;
    // The lightest icon, a lone minus sign, covers about 14 × 2 × 4 pixels.
    EXPECT_GT(ink, 60u) << Icon(static_cast<Icon::Kind>(k)).name();
  }
}

// The icon as an SVG document of `side` pixels: the same path data, scaled
// like paint_icon scales it, stroked the same way.
std::string icon_svg(Icon icon, int side, double stroke_width) {
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << side << "' height='" << side << "'>"
    << "<rect width='" << side << "' height='" << side << "' fill='white'/>"
    << "<path transform='scale(" << side / 24.0 << ")' d='" << icon.path().to_svg()
    << "' fill='none' stroke='black' stroke-width='" << stroke_width
    << "' stroke-linejoin='round' stroke-linecap='round' stroke-miterlimit='4'/></svg>";
  return s.str();
}

TEST(IconReferenceRaster, PinnedIconsMatchRsvgConvert) {
  REQUIRE_OR_SKIP(plat::testing::have_tool("rsvg-convert") && plat::testing::have_tool("convert"),
                  "rsvg-convert (librsvg2-bin) and ImageMagick are needed for the reference rasters");
  plat::testing::TempDir dir("nivora-icons-reference");
  constexpr int kSide = 48;
  for (Icon icon : {Icon::X, Icon::Check, Icon::Copy, Icon::Record, Icon::ChevronLeft, Icon::Volume, Icon::Heart,
                    Icon::Bell, Icon::RotateCw, Icon::Star, Icon::Mirror, Icon::FolderOpen}) {
    SCOPED_TRACE(std::string(icon.name()));
    const auto reference = icons_test::rsvg_raster(icon_svg(icon, kSide, 2), dir.path());
    ASSERT_TRUE(reference.has_value());
    plat::scene::Scene scene;
    nivora_icons::paint_icon(scene, {0, 0, kSide, kSide}, icon, plat::scene::Color::kBlack, 2);
    const RgbaImage ours = icons_test::render_over_white(scene, kSide, kSide);
    ASSERT_EQ(reference->width, ours.width);
    const Difference d = compare(ours, *reference, 24);
    EXPECT_LE(d.over_small, 6u) << "largest difference " << d.largest;
  }
}

// The sheet the icon benchmarks draw (every icon at 24 and at 15 pixels,
// stroke 1.6), drawn whole in 1 to 4 bands of rows at once, is byte for byte
// the sheet render() draws on one thread.
TEST(IconContactSheet, TheBenchmarkSheetInBandsMatchesOneThreadByteForByte) {
  for (const std::uint32_t side : {24u, 15u}) {
    plat::scene::Scene scene;
    for (std::size_t k = 0; k < Icon::kCount; ++k) {
      const auto col = static_cast<float>(k % kColumns), row = static_cast<float>(k / kColumns);
      nivora_icons::paint_icon(scene, {col * side, row * side, static_cast<float>(side), static_cast<float>(side)},
                               Icon(static_cast<Icon::Kind>(k)), plat::scene::Color::kBlack, 1.6f);
    }
    const std::uint32_t width = kColumns * side, height = kRows * side;
    plat::raster::Rasterizer one;
    const RgbaImage want = one.render_image(scene, width, height, plat::scene::Color::kWhite).value();
    for (const std::uint32_t bands : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::to_string(side) + " px, " + std::to_string(bands) + " bands");
      plat::raster::Rasterizer banded(bands);
      RgbaImage got{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 7)};
      ASSERT_TRUE(banded.render_changed(scene, got.view(), plat::scene::Color::kWhite));
      std::size_t differing = 0;
      for (std::size_t i = 0; i < want.pixels.size(); ++i) differing += want.pixels[i] != got.pixels[i] ? 1 : 0;
      EXPECT_EQ(differing, 0u);
    }
  }
}

}  // namespace
