// The input's view built, mounted, laid out and painted for real: its boxes,
// accessibility data and the events its pointer handlers yield; pixel probes
// of the border, the caret and the selection band; and a gallery of renders
// against a PNG golden.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nivora_text/measure.hpp"
#include "plat/scene/recording.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"
#include "plat/testing/testing.hpp"

namespace {

const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using namespace nivora_widget_text_input;
using nivora_compositor::view::SemanticRole;
using nivora_widget_testing::Montaje;
namespace fg = plat::flexgrid;

using Msg = TextInputEvent;
using V = View<Msg>;

constexpr float kWidth = 240;
constexpr float kHeight = 54;
const Color kGround{0.05F, 0.05F, 0.06F, 1};

// The input alone in a window, 10 px from its edges.
V framed(const TextInputState& state, bool focused, const TextInputPalette& palette = {},
         std::string_view placeholder = "(vacia — generar sortea una)", float width = kWidth) {
  (void)width;
  return V{}.size(fg::percent(100), fg::percent(100)).padding(10).child(
      text_input_view_full<Msg>(state, placeholder, focused, palette, [](TextInputEvent e) { return e; }));
}

struct Pixel {
  int r, g, b;
};
Pixel at(const plat::raster::RgbaImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}
bool near(Pixel p, Color c, int slack = 3) {
  return std::abs(p.r - static_cast<int>(std::lround(c.r * 255))) <= slack &&
         std::abs(p.g - static_cast<int>(std::lround(c.g * 255))) <= slack &&
         std::abs(p.b - static_cast<int>(std::lround(c.b * 255))) <= slack;
}

// Builds, paints once so that the painter measures the box, and rebuilds: what
// the second frame of a focused input looks like.
plat::raster::RgbaImage second_frame(const TextInputState& state, bool focused, const TextInputPalette& palette = {},
                                     float width = kWidth) {
  (void)Montaje(framed(state, focused, palette), width, kHeight).render(static_cast<std::uint32_t>(width), 54, kGround);
  return Montaje(framed(state, focused, palette), width, kHeight).render(static_cast<std::uint32_t>(width), 54, kGround);
}

TEST(TextInputView, TreeAccessibilityAndBorders) {
  TextInputState state;
  state.set_text("1234");
  const TextInputPalette palette;
  for (bool focused : {false, true}) {
    Montaje m(framed(state, focused), kWidth, kHeight);
    const auto boxes = m.with_role(SemanticRole::TextInput);
    ASSERT_EQ(boxes.size(), 1U);
    const std::size_t box = boxes[0];
    EXPECT_EQ(m.rect(box).w, 220.0F);
    EXPECT_EQ(m.rect(box).h, 34.0F);
    const std::size_t row = m.children(box)[0];
    const float ring = focused ? 2.0F : 1.0F;
    EXPECT_EQ(m.rect(row).x - m.rect(box).x, ring);
    EXPECT_EQ(m.rect(row).w, 220.0F - 2 * ring);
    const auto& node = m.node(box);
    EXPECT_EQ(*node.background, focused ? palette.border_focus : palette.border);
    EXPECT_EQ(*m.node(row).background, focused ? palette.bg_focus : palette.bg);
    EXPECT_EQ(*node.semantics->value, "1234");
    EXPECT_EQ(*node.semantics->description, "");
    EXPECT_EQ(node.rare->cursor, nivora_compositor::view::CursorKind::Text);
    const auto shadow = *node.rare->shadow;
    EXPECT_FLOAT_EQ(shadow.colour.a, (focused ? 60.0F : 44.0F) / 255.0F);
    EXPECT_EQ(shadow.blur, focused ? 6.0 : 4.0);
    EXPECT_EQ(shadow.dy, 1.5);
    EXPECT_EQ(shadow.spread, -1.0);
    EXPECT_EQ(static_cast<bool>(m.node(row).rare->paint_over), focused) << "caret only when focused";
  }

  TextInputPalette flat;
  flat.raised = false;
  Montaje plain(framed(state, false, flat), kWidth, kHeight);
  const std::size_t box = plain.with_role(SemanticRole::TextInput)[0];
  EXPECT_FALSE(plain.node(box).rare->shadow.has_value());
  EXPECT_FALSE(static_cast<bool>(plain.node(plain.children(box)[0]).painter));

  TextInputState empty = TextInputState::masked();
  Montaje m(framed(empty, false), kWidth, kHeight);
  EXPECT_EQ(*m.node(m.with_role(SemanticRole::TextInput)[0]).semantics->description, "(vacia — generar sortea una)");
  empty.set_text("clave");
  Montaje masked(framed(empty, false), kWidth, kHeight);
  EXPECT_EQ(*masked.node(masked.with_role(SemanticRole::TextInput)[0]).semantics->value, "")
      << "a masked input reports no value";
}

TEST(TextInputView, PointerEvents) {
  TextInputState state;
  state.set_text("abc");
  Montaje m(framed(state, true), kWidth, kHeight);
  const auto click = m.click(40, 27);
  ASSERT_TRUE(click.has_value());
  const Msg clicked = click->as<Msg>();
  const auto* c = std::get_if<event::Click>(&clicked);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->x, 30.0F) << "relative to the box";
  const auto right = m.right_click(50, 30);
  ASSERT_TRUE(right.has_value());
  const Msg pressed = right->as<Msg>();
  const auto* r = std::get_if<event::RightClick>(&pressed);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, 50.0F);
  EXPECT_EQ(r->y, 30.0F);
  const auto started = m.drag_start(40, 27);
  if (started) {
    const Msg drag = started->as<Msg>();
    EXPECT_TRUE(std::holds_alternative<event::Drag>(drag) || std::holds_alternative<event::DragEnd>(drag));
  }
}

TEST(TextInputView, PixelsOfBorderCaretAndSelection) {
  TextInputPalette palette;
  palette.caret_color = Color{1, 0, 0, 1};
  TextInputState state;
  state.set_text("    abc");  // blanks first: the band over them shows no glyph
  state.editor.set_caret_at(0, 1);
  state.editor.extend_selection_to(0, 3);

  const auto unfocused = second_frame(state, false, palette);
  EXPECT_TRUE(near(at(unfocused, 10, 27), palette.border));
  EXPECT_FALSE(near(at(unfocused, 11, 27), palette.border)) << "one pixel ring";

  const auto image = second_frame(state, true, palette);
  EXPECT_TRUE(near(at(image, 10, 27), palette.border_focus));
  EXPECT_TRUE(near(at(image, 11, 27), palette.border_focus)) << "two pixel ring";
  EXPECT_FALSE(near(at(image, 12, 27), palette.border_focus));

  // The caret: the first reddish column on the centre row, where the inner
  // row's text area starts (x 12 + 10) plus the prefix width.
  const float caret_x = 22.0F + prefix_width("    abc", 3);
  int found = -1;
  for (int x = 12; x < 228; ++x) {
    const Pixel p = at(image, x, 27);
    if (p.r > 150 && p.g < 100) {
      found = x;
      break;
    }
  }
  EXPECT_NEAR(found, std::floor(caret_x), 1.0);

  // The band: 16 px tall, centred on the row, between columns 1 and 3.
  const int inside = static_cast<int>(22.0F + prefix_width("    abc", 2));
  const int outside = static_cast<int>(22.0F + prefix_width("    abc", 4)) + 3;
  int rows = 0;
  for (int y = 12; y < 42; ++y) {
    const Pixel a = at(image, inside, y);
    const Pixel b = at(image, outside, y);
    if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12) ++rows;
  }
  EXPECT_EQ(rows, 16);
}

TEST(TextInputView, NarrowBoxesAndTheFirstFrame) {
  TextInputState state;
  state.set_text("abc");
  // The first frame has no measured width: no scroll, and the painter stores it.
  EXPECT_EQ(*state.box_width, 0.0F);
  (void)Montaje(framed(state, true), kWidth, kHeight).render(240, 54, kGround);
  EXPECT_EQ(*state.box_width, 216.0F);
  // Narrower than the text area (or not a number): the width is stored and
  // nothing is drawn; from 20 px on the caret is drawn inside the row.
  CaretPaint paint{state.box_width, "abc", 3, {0, 2}, 0, Color{0, 0, 1, 0.4F}, Color{1, 0, 0, 1}, true};
  for (float width : {0.0F, 5.0F, 19.9F, plat::testing::kNaN, 20.0F, 60.0F}) {
    plat::scene::Scene scene;
    paint_caret(scene, nivora_widget_testing::typesetter(), paint, 100, 10, width, 30);
    EXPECT_TRUE(std::isnan(width) ? std::isnan(*state.box_width) : *state.box_width == width);
    const auto drawn = nivora_widget_testing::drawn(scene);
    if (!(width >= 20.0F)) {
      EXPECT_TRUE(drawn.empty()) << width;
      continue;
    }
    ASSERT_FALSE(drawn.empty()) << width;
    for (const auto& d : drawn) {
      EXPECT_GE(d.bounds.x0, 110.0) << width;
      EXPECT_LE(d.bounds.x1, 100.0 + width - 10.0 + 1.5) << width;
      EXPECT_EQ(d.bounds.height(), 16.0) << "caret and band are 16 px tall";
    }
  }
}

TEST(TextInputView, DrawsRightToLeftAndCombiningText) {
  TextInputState state = TextInputState::masked();
  state.set_text("e\u0301\u05D0\u05D1");
  EXPECT_EQ(state.col_at_x(1000.0F), 4U);
  TextInputState rtl;
  rtl.set_text("\u05E9\u05DC\u05D5\u05DD abc");
  rtl.editor.select_all();
  (void)second_frame(rtl, true);
  (void)second_frame(state, true);
}

TEST(TextInputGallery, MatchesTheGolden) {
  std::vector<plat::raster::RgbaImage> shots;
  TextInputState text;
  text.set_text("4f1c-9a07-88e2");
  shots.push_back(second_frame(text, false));
  text.editor.set_caret_at(0, 4);
  shots.push_back(second_frame(text, true));
  TextInputState masked = TextInputState::masked();
  masked.set_text("secreto");
  shots.push_back(second_frame(masked, true));
  TextInputState scrolled;
  scrolled.set_text("una semilla larguisima que no cabe en la caja de texto");
  scrolled.editor.set_caret_at(0, 40);
  scrolled.editor.extend_selection_to(0, 48);
  shots.push_back(second_frame(scrolled, true));
  TextInputState empty;
  shots.push_back(second_frame(empty, false));
  const auto image = nivora_widget_testing::beside(shots, 4, Color{1, 1, 1, 1});
  EXPECT_EQ(nivora_widget_testing::check_png_golden(plat::testing::library_source_dir() / "tests" / "golden", "text_input", image), "");
}

}  // namespace
