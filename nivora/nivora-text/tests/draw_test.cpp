/*
 * Checks what the draw functions record in a scene. Layouts come from a Typesetter with injected
 * fonts, are drawn into a Scene, and are then judged either by comparing two encodings or by
 * replaying one and collecting the colours and glyph runs of its draw commands.
 */
#include "nivora_text/nivora_text.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "plat/scene/replay.hpp"

namespace nivora_text {
namespace {

using testing::injected_fonts;

struct Drawn {
  std::vector<plat::scene::Color> glyph_colours;  // one per glyph run
  std::vector<plat::scene::Color> rect_colours;   // one per decoration rectangle
};

// Sorts the draw commands by geometry: glyph runs on one side, anything else taken as a decoration
// rectangle. std::get throws when a paint is not a plain colour, which fails the test.
Drawn replayed(const plat::scene::Scene& scene) {
  Drawn drawn;
  auto ok = plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& command) {
    const auto* draw = std::get_if<plat::scene::DrawCommand>(&command);
    if (draw == nullptr) return;
    const auto colour = std::get<plat::scene::Color>(draw->paint);
    if (std::holds_alternative<const plat::scene::GlyphRunResource*>(draw->geometry)) {
      drawn.glyph_colours.push_back(colour);
    } else {
      drawn.rect_colours.push_back(colour);
    }
  });
  EXPECT_TRUE(ok.has_value());
  return drawn;
}

class DrawTest : public ::testing::Test {
 protected:
  Typesetter ts{injected_fonts()};
};

TEST_F(DrawTest, TranslationAndTransformRecordTheSameCommands) {
  const Layout layout = testing::label(ts, "tolvex \u00B7 garuna");
  plat::scene::Scene a, b;
  draw_layout(a, layout, {1, 1, 1, 1}, 10, 20);
  draw_layout_xf(b, layout, {1, 1, 1, 1}, plat::geom::Affine::translate(10, 20));
  // Two empty scenes would compare equal too, so this makes sure something was drawn.
  EXPECT_FALSE(a.is_empty());
  EXPECT_EQ(a.encoding(), b.encoding());
}

TEST_F(DrawTest, EachRunGetsItsOwnUnderline) {
  // The emoji takes bytes 5 to 9 and gets the emoji font stack, which splits the text into two
  // runs.
  const Layout layout = ts.layout("hola \U0001F600", 16, {}, TextAlign::Start, 1.2f, false, {}, 400, true, false, 0, 0);
  ASSERT_EQ(layout.runs.size(), 2u);  // text and the emoji range
  plat::scene::Scene scene;
  draw_layout(scene, layout, {0, 0, 0, 1}, 0, 0);
  const Drawn drawn = replayed(scene);
  EXPECT_EQ(drawn.glyph_colours.size(), 2u);
  EXPECT_EQ(drawn.rect_colours.size(), 2u);
}

TEST_F(DrawTest, RichRunsUseTheirOwnColours) {
  const RunBrush red{1, 0, 0, 1}, green{0, 1, 0, 1};
  // The space at byte 4 lies in neither range and keeps the blue default, so three runs are
  // expected: red, blue, green.
  const std::vector<std::pair<ByteSpan, RunBrush>> runs{{{0, 4}, red}, {{5, 8}, green}};
  const Layout layout = ts.layout_runs("rojo ver", 16, {0, 0, 1, 1}, runs, TextAlign::Start, 1.2f, 400, false, true, {});
  plat::scene::Scene scene;
  draw_layout_runs(scene, layout, 0, 0);
  const Drawn drawn = replayed(scene);
  const std::vector<plat::scene::Color> want{{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};
  EXPECT_EQ(drawn.glyph_colours, want);
  EXPECT_EQ(drawn.rect_colours, want);  // strikethrough in each run's colour
}

TEST_F(DrawTest, ItalicWithoutAnItalicFaceIsSlantedWhenDrawn) {
  const Layout upright = ts.layout("hola", 16, {}, TextAlign::Start, 1.2f, false, {}, 400, false, false, 0, 0);
  const Layout italic = ts.layout("hola", 16, {}, TextAlign::Start, 1.2f, true, {}, 400, false, false, 0, 0);
  EXPECT_FALSE(upright.runs[0].synthetic_italic);
  // Stops here when the injected fonts do supply an italic face, as there would be no slant to
  // look for.
  ASSERT_TRUE(italic.runs[0].synthetic_italic);
  plat::scene::Scene scene;
  draw_layout(scene, italic, {0, 0, 0, 1}, 0, 0);
  int slanted = 0;
  (void)plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& command) {
    const auto* draw = std::get_if<plat::scene::DrawCommand>(&command);
    if (draw == nullptr) return;
    if (auto* run = std::get_if<const plat::scene::GlyphRunResource*>(&draw->geometry)) {
      // Adds 1 for each glyph run that carries a transform; "hola" is expected to be a single run.
      slanted += (*run)->glyph_transform.has_value();
    }
  });
  EXPECT_EQ(slanted, 1);
}

TEST_F(DrawTest, BlocksDrawTheirLayoutAtTheirOrigin) {
  TextBlock block;
  block.text = "12";
  block.colour = {0.5f, 0.5f, 0.5f, 1};
  block.origin_x = 3;
  block.origin_y = 4;
  plat::scene::Scene a, b;
  draw_block(a, ts, block);
  // The same block drawn by hand: its layout, its colour and its origin of (3, 4).
  draw_layout(b, layout_block(ts, block), block.colour, 3, 4);
  EXPECT_EQ(a.encoding(), b.encoding());
  // Asking twice for the scene font of the same face has to give equal results.
  EXPECT_EQ(scene_font(layout_block(ts, block).runs[0].face), scene_font(layout_block(ts, block).runs[0].face));
}

}  // namespace
}  // namespace nivora_text
