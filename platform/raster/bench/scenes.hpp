// The whole frames the raster benchmarks draw, shared with the test that
// checks banded frames against render() byte for byte.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plat/geom/geom.hpp"
#include "plat/scene/scene.hpp"

namespace raster_scenes {

using namespace plat::scene;
using plat::geom::Affine;
using plat::geom::BezPath;
using plat::geom::Circle;
using plat::geom::Rect;
using plat::geom::RoundedRect;

// The size of a game window.
inline constexpr std::uint32_t kWidth = 1080;
inline constexpr std::uint32_t kHeight = 760;

inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An outline font and the glyph ids of its ASCII characters (no shaping: one
// glyph per character).
struct SceneFont {
  FontData font;
  std::vector<std::uint32_t> ascii;  // by character code, 0 to 127

  [[nodiscard]] std::vector<Glyph> line(const std::string& text, float advance) const {
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < text.size(); ++i)
      glyphs.push_back({ascii[static_cast<unsigned char>(text[i]) & 0x7F], static_cast<float>(i) * advance, 0});
    return glyphs;
  }
};

// Empty glyph ids (nothing drawn) when the font cannot be read.
inline SceneFont load_font(const char* path = kFontFile) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  SceneFont loaded{FontData{Blob(bytes), 0}, std::vector<std::uint32_t>(128, 0)};
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return loaded;
  FT_Face face;
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
    for (FT_ULong ch = 0; ch < 128; ++ch) loaded.ascii[ch] = FT_Get_Char_Index(face, ch);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return loaded;
}

// The side panel with its gradient, a 6 × 6 board of rounded cells filled and
// stroked, and 40 lines of text.
inline Scene game_frame(const SceneFont& font) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(24, 26, 32), std::nullopt,
         Rect{0, 0, kWidth, kHeight});
  s.fill(FillRule::NonZero, Affine::identity(),
         Gradient{LinearGradient{{0, 0}, {0, 1}},
                  Extend::Pad,
                  {{0, Color::from_rgba8(52, 58, 72)}, {1, Color::from_rgba8(30, 33, 42)}}},
         Affine::translate(720, 0) * Affine::scale(360, kHeight), RoundedRect::uniform({720, 0, 1080, 760}, 0));
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 6; ++col) {
      const RoundedRect cell =
          RoundedRect::uniform(Rect::from_origin_size({60.0 + col * 104, 60.0 + row * 104}, {96, 96}), 10);
      s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(200, 190, 170), std::nullopt, cell);
      s.stroke(Stroke{2, Join::Round, 4, Cap::Round, Cap::Round, {}, 0}, Affine::identity(),
               Color::from_rgba8(90, 80, 70), std::nullopt, cell);
    }
  const std::vector<Glyph> glyphs = font.line("piso 3 - turno 41 - ladera", 9);
  for (int line = 0; line < 40; ++line)
    s.draw_glyphs(font.font)
        .font_size(15)
        .transform(Affine::translate(740, 24.0 + line * 18))
        .brush(Color::from_rgba8(230, 230, 235))
        .draw(FillRule::NonZero, glyphs);
  return s;
}

// A busier frame, each kind of drawing placed across the rows where bands of
// a whole frame meet: a diagonal gradient backdrop, cards with soft shadows of
// three blurs at fractional positions, radial highlights, scaled pictures
// (which bands must not cut), a translucent clipped layer, a panel under a
// luminance mask, dashed and two-capped strokes,
// and text in a translucent colour or a translucent picture.
inline Scene heavy_frame(const SceneFont& font) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(),
         Gradient{LinearGradient{{0, 0}, {1080, 760}},
                  Extend::Pad,
                  {{0, Color::from_rgba8(18, 22, 40)},
                   {0.6f, Color::from_rgba8(40, 30, 60)},
                   {1, Color::from_rgba8(12, 12, 16)}}},
         std::nullopt, Rect{0, 0, kWidth, kHeight});
  const float blurs[] = {2.5f, 7, 18};
  for (int i = 0; i < 24; ++i) {
    const double x = 30.3 + (i % 6) * 170.6, y = 20.7 + (i / 6) * 183.4;
    const Affine at = Affine::translate(x, y);
    s.draw_blurred_rounded_rect(at, {0, 4, 150, 164}, Color{0, 0, 0, 0.55f}, 12, blurs[i % 3]);
    s.fill(FillRule::NonZero, at,
           Gradient{LinearGradient{{0, 0}, {0, 160}},
                    Extend::Pad,
                    {{0, Color::from_rgba8(70, 80, 110)}, {1, Color::from_rgba8(45, 50, 72)}}},
           std::nullopt, RoundedRect::uniform({0, 0, 150, 160}, 12));
    s.fill(
        FillRule::NonZero, at * Affine::rotate(0.3 * i),
        Gradient{
            RadialGradient{{0, 0}, 0, {0, 0}, 40}, Extend::Pad, {{0, Color{1, 1, 1, 0.35f}}, {1, Color{1, 1, 1, 0}}}},
        std::nullopt, Circle{{0, 0}, 40});
  }
  // A 16 × 16 picture, scaled up across the band edges.
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      texels.insert(texels.end(),
                    {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16),
                     static_cast<std::uint8_t>((x + y) % 2 * 200), static_cast<std::uint8_t>(160 + x * 6)});
  const ImageData picture = ImageData::create(Blob(texels), ImageFormat::Rgba8, ImageAlphaType::Alpha, 16, 16).value();
  for (int i = 0; i < 3; ++i)
    s.draw_image(ImageBrush{picture, Extend::Pad, Extend::Pad, i % 2 ? ImageQuality::High : ImageQuality::Medium},
                 Affine::translate(150.5 + i * 375, 150.25 + i * 185.2) * Affine::scale(5.3));
  s.push_layer(BlendMode{}, 0.7f, Affine::identity(), RoundedRect::uniform({560.5, 150.5, 1040.5, 640.5}, 40));
  for (int i = 0; i < 12; ++i)
    s.fill(FillRule::NonZero, Affine::identity(), Color{0.9f, 0.5f + i * 0.03f, 0.2f, 0.6f}, std::nullopt,
           Circle{{600.0 + i * 37.1, 170.0 + i * 41.3}, 30});
  s.pop_layer();
  // A panel fading out downwards through a luminance mask.
  s.push_layer(BlendMode{}, 1.0f, Affine::identity(), Rect{40, 230, 520, 620});
  s.fill(FillRule::NonZero, Affine::identity(),
         Gradient{RadialGradient{{280, 425}, 10, {280, 425}, 260},
                  Extend::Pad,
                  {{0, Color{0.3f, 0.7f, 0.9f, 0.9f}}, {1, Color{0.1f, 0.2f, 0.5f, 0.9f}}}},
         std::nullopt, Rect{40, 230, 520, 620});
  s.push_luminance_mask_layer(1.0f, Affine::identity(), Rect{40, 230, 520, 620});
  s.fill(FillRule::NonZero, Affine::identity(),
         Gradient{LinearGradient{{40, 230}, {40, 620}}, Extend::Pad, {{0, Color::kWhite}, {1, Color::kBlack}}},
         std::nullopt, Rect{40, 230, 520, 620});
  s.pop_layer();
  s.pop_layer();
  BezPath wave;
  wave.move_to({20, 0});
  for (int k = 0; k < 8; ++k) wave.cubic_to({60.0 + k * 130, -90}, {120.0 + k * 130, 90}, {150.0 + k * 130, 0});
  s.stroke(Stroke{3, Join::Round, 4, Cap::Round, Cap::Round, {9, 5}, 0}, Affine::translate(0, 380.5),
           Color{0.4f, 0.9f, 0.7f, 1}, std::nullopt, wave);
  s.stroke(Stroke{5, Join::Miter, 4, Cap::Square, Cap::Round, {}, 0}, Affine::translate(0, 506.5),
           Color{0.9f, 0.8f, 0.3f, 0.8f}, std::nullopt, wave);
  const std::vector<Glyph> glyphs = font.line("Mundo 2 - piso 7 - 41 turnos - ladera norte", 10.5f);
  for (int line = 0; line < 38; ++line)
    s.draw_glyphs(font.font)
        .font_size(17)
        .transform(Affine::translate(24.5, 16.0 + line * 19.7))
        .brush(line % 2 ? Brush{ImageBrush{picture, Extend::Repeat, Extend::Repeat, ImageQuality::Medium, 0.8f}}
                        : Brush{Color{0.95f, 0.95f, 1, 0.7f}})
        .draw(FillRule::NonZero, glyphs);
  return s;
}

// A page of text: 44 lines in three sizes, hinted and not, in two colours.
inline Scene text_page(const SceneFont& font) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(250, 248, 242), std::nullopt,
         Rect{0, 0, kWidth, kHeight});
  const char* lines[] = {"El tablero se abre al norte: tres casillas libres y una ladera helada.",
                         "Turno 41 - quedan 7 movimientos - deshacer: 2",
                         "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;:!?"};
  const float sizes[] = {13, 17, 24};
  double y = 18;
  for (int line = 0; line < 44 && y < kHeight + 20; ++line) {
    const float size = sizes[line % 3];
    s.draw_glyphs(font.font)
        .font_size(size)
        .hint(line % 2 == 0)
        .transform(Affine::translate(16.25, y))
        .brush(line % 4 == 1 ? Color::from_rgba8(150, 40, 30) : Color::from_rgba8(20, 22, 28))
        .draw(FillRule::NonZero, font.line(lines[line % 3], size * 0.6f));
    y += size * 1.25 + 0.35;
  }
  return s;
}

}  // namespace raster_scenes
