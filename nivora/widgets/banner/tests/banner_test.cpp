// The notice banner laid out for real in its four tones, with an empty and a
// long text, and its gallery rendered offscreen against a PNG golden.
#include <gtest/gtest.h>

#include <string>

#include "nivora_widget_banner/nivora_widget_banner.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"

namespace {

// Text is measured and drawn with the embedded faces only.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using namespace nivora_widget_banner;
using nivora_compositor::view::SemanticRole;
using nivora_widget_testing::Montaje;
namespace fg = plat::flexgrid;
using V = View<int>;

// Shared by the layout comparison and the gallery; a new kind has to be added by hand to be
// covered.
const BannerKind kKinds[] = {BannerKind::Info, BannerKind::Success, BannerKind::Warning, BannerKind::Error};

// The banner in a 400 px column at (10, 20): node 1 is the banner, 2 the
// stripe, 3 the text box, 4 the text.
Montaje placed(BannerKind kind, std::string_view text) {
  // The padding is top 20, right 10, bottom 0, left 10, which leaves the banner 420 - 20 = 400 px
  // of width.
  return Montaje(V{}.column().size(fg::px(420), fg::px(80)).padding(20, 10, 0, 10).child(banner_view<int>(kind, text)),
                 420, 80);
}

TEST(Banner, ColoursOfTheFourKinds) {
  struct Case {
    BannerKind kind;
    Color accent, background;
  };
  // The bytes are written out again here, so a changed colour in the lookups shows up as a
  // failure.
  const Case cases[] = {
      {BannerKind::Info, Color::from_rgba8(192, 208, 224), Color::from_rgba8(29, 42, 58)},
      {BannerKind::Success, Color::from_rgba8(192, 224, 160), Color::from_rgba8(45, 58, 42)},
      {BannerKind::Warning, Color::from_rgba8(240, 224, 160), Color::from_rgba8(74, 58, 26)},
      {BannerKind::Error, Color::from_rgba8(255, 208, 208), Color::from_rgba8(74, 32, 32)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(banner_accent(c.kind), c.accent);
    EXPECT_EQ(banner_background(c.kind), c.background);
    Montaje m = placed(c.kind, "sin pistas para esta fila");
    // Checks that the view puts each colour in its place: background on the strip, accent on both
    // the stripe and the text.
    EXPECT_EQ(m.node(1).background, c.background);
    EXPECT_EQ(m.node(2).background, c.accent);
    EXPECT_EQ(m.node(4).text->colour, c.accent);
  }
}

TEST(Banner, LayoutRoleAndLabel) {
  Montaje m = placed(BannerKind::Warning, "se acabaron los turnos");
  // Column, banner, stripe, box and text make five nodes. The checks below rely on these indexes,
  // so a different tree stops the test.
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m.rect(1), (nivora_layout::Rect{10, 20, 400, 30}));
  EXPECT_EQ(m.rect(2), (nivora_layout::Rect{10, 20, 3, 30}));
  // The box asks for the full 400 px beside a 3 px stripe that may not shrink, so it gives up 3 px
  // and ends at 13 + 397 = 410.
  EXPECT_EQ(m.rect(3), (nivora_layout::Rect{13, 20, 397, 30}));
  const auto text = m.rect(4);
  EXPECT_EQ(text.x, 25);                           // 12 px inside the box
  // The strip runs from 20 to 50, so its middle is 35; the 1 px tolerance absorbs pixel rounding.
  EXPECT_NEAR(text.y + text.h / 2, 35, 1);         // centred on the strip
  EXPECT_EQ(m.node(4).text->size, 11);
  EXPECT_EQ(m.node(4).text->align, nivora_compositor::view::TextAlign::Start);
  const nivora_widget_testing::MountedNode& banner = m.node(1);
  EXPECT_EQ(banner.semantics->role, SemanticRole::Alert);
  EXPECT_EQ(*banner.semantics->label, "se acabaron los turnos");
  EXPECT_EQ(banner.radius, 3);
  EXPECT_TRUE(banner.clip);
  // The role sits on the strip alone, so the text node does not raise a second alert.
  EXPECT_EQ(m.with_role(SemanticRole::Alert), std::vector<std::size_t>{1});
  // The point lies inside the strip, over the text box.
  EXPECT_FALSE(m.click(100, 35));  // no click handler anywhere
}

TEST(Banner, KindsDifferOnlyInColours) {
  // Info is the baseline, and the loop compares it with itself as well as with the other three.
  Montaje a = placed(BannerKind::Info, "piso 3");
  for (BannerKind kind : kKinds) {
    Montaje b = placed(kind, "piso 3");
    // Both trees are indexed with the same i below, so their sizes must agree first.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a.rect(i), b.rect(i));
      EXPECT_EQ(a.node(i).radius, b.node(i).radius);
      // Compares only whether a node has text; the text colour does differ between kinds.
      EXPECT_EQ(a.node(i).text.has_value(), b.node(i).text.has_value());
    }
  }
}

TEST(Banner, EmptyAndLongTexts) {
  Montaje empty = placed(BannerKind::Error, "");
  // The height is fixed at 30 px and does not depend on the text.
  EXPECT_EQ(empty.rect(1).h, 30);
  EXPECT_EQ(empty.rect(2).w, 3);
  EXPECT_EQ(*empty.node(1).semantics->label, "");
  std::string long_text;
  // 30 × 20 = 600 characters, far more than fit on one 11 px line of the strip.
  for (int i = 0; i < 30; ++i) long_text += "la figura no cierra ";
  Montaje wide = placed(BannerKind::Error, long_text);
  EXPECT_EQ(wide.rect(1), (nivora_layout::Rect{10, 20, 400, 30}));
  EXPECT_EQ(wide.rect(2), (nivora_layout::Rect{10, 20, 3, 30}));
  EXPECT_EQ(wide.rect(3).x + wide.rect(3).w, 410);  // the text box stays inside the strip
  // 410 less the 12 px right padding is 398. The text node has to shrink to stay within it.
  EXPECT_LE(wide.rect(4).x + wide.rect(4).w, 398);
}

TEST(BannerGallery, MatchesTheGolden) {
  std::vector<V> rows;
  for (BannerKind kind : kKinds) rows.push_back(banner_view<int>(kind, "se acabaron los turnos · 3 pisos ganados"));
  rows.push_back(banner_view<int>(BannerKind::Info, ""));
  rows.push_back(banner_view<int>(BannerKind::Error,
                                  "la figura de las pistas no se puede formar con los enemigos que quedan en el piso"));
  // Six banners, five gaps and the padding fill the height exactly: 6 × 30 + 5 × 6 + 2 × 8 = 226.
  // Each strip is 320 - 16 = 304 px wide.
  Montaje m(V{}.column().size(fg::percent(100), fg::percent(100)).padding(8).gap(0, 6).children(std::move(rows)), 320,
            226);
  const auto image = m.render(320, 226, Color{0.08f, 0.09f, 0.11f, 1});
  EXPECT_EQ(nivora_widget_testing::check_png_golden(plat::testing::library_source_dir() / "tests" / "golden", "banners", image), "");
}

}  // namespace
