// The input's view built, mounted, laid out and painted for real: its boxes,
// accessibility data and the events its pointer handlers yield; pixel probes
// of the border, the caret and the selection band; and a gallery of renders
// against a PNG golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "nivora_text/measure.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"
#include "plat/base/utf8.hpp"
#include "plat/scene/recording.hpp"
#include "plat/unicode/properties.hpp"
#include "plat/testing/testing.hpp"
#include "random_text.hpp"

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

  // The value follows each edit and each new text, however little it changes.
  const auto value = [&] {
    const Montaje m(framed(state, true), kWidth, kHeight);
    return *m.node(m.with_role(SemanticRole::TextInput)[0]).semantics->value;
  };
  state.editor.set_caret_at(0, 4);
  state.insertar("5");
  EXPECT_EQ(value(), "12345");
  state.set_text("abcde");
  EXPECT_EQ(value(), "abcde");
  state.set_text("1234");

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

// A glyph of a laid-out text, x from the left edge of the box's view.
struct Seen {
  std::uint32_t glyph;
  double x;
};

// The glyphs of `text`, laid out as the text node `settings` is, that fall
// within [left, right) of the text's own coordinates. Their places are the
// glyphs' advances summed in double precision, each glyph's own offset
// (its place in its run less the advances before it there) added: summed in
// floats, places drift along a long line by more than the box's glyphs may
// differ.
std::vector<Seen> seen_within(nivora_text::TextSettings settings, std::string text, double left, double right) {
  settings.text = std::move(text);
  const nivora_text::Layout layout =
      nivora_widget_testing::typesetter().layout_inner(nivora_text::shape_key_of(settings, std::nullopt));
  std::vector<Seen> out;
  double pen = layout.runs.empty() ? 0.0 : layout.runs.front().offset;
  for (const auto& run : layout.runs) {
    double run_pen = 0.0;
    for (const auto& g : run.glyphs) {
      const double x = pen + (g.x - run_pen);
      run_pen += g.advance;
      pen += g.advance;
      if (x + std::fmax(g.advance, 0.5F) > left && x < right) out.push_back({g.id, x - left});
    }
  }
  return out;
}

// The width of the first n characters of `text` by the prefix-width rule
// (a trailing blank counts), the advances of its layout summed in double
// precision.
double prefix_width_exact(const std::string& text, std::size_t n) {
  const auto width = [](const std::string& t) {
    const nivora_text::Layout layout = detail::disponer(t);
    double sum = 0;
    for (const auto& run : layout.runs) {
      for (const auto& g : run.glyphs) sum += g.advance;
    }
    return sum;
  };
  if (n == 0) return 0.0;
  const std::u32string chars = plat::base::decode_utf8_all(text);
  const std::string prefix = plat::base::encode_utf8_all(std::u32string_view(chars).substr(0, n));
  if (!plat::unicode::is_white_space(chars[std::min(n, chars.size()) - 1])) return width(prefix);
  return width(prefix + "0") - width("0");
}

// The whole text's scroll and the column a click at x reaches, by the
// input's rules with exact prefix widths.
double whole_scroll_exact(const TextInputState& state, const std::string& shown) {
  const double avail = double{*state.box_width} - 22.0;
  if (!(*state.box_width > 1.0F) || !(avail > 1.0)) return 0.0;
  const std::size_t n = plat::base::count_utf8_chars(shown);
  const double total = prefix_width_exact(shown, n);
  if (!(total > avail)) return 0.0;
  const double caret_x = prefix_width_exact(shown, std::min(state.editor.cursor.caret.column, n));
  return std::clamp(caret_x - avail + 8.0, 0.0, total - avail);
}
std::size_t column_exact(const std::string& shown, double x) {
  const double a = std::fmax(x - 11.0, 0.0);
  const std::size_t n = plat::base::count_utf8_chars(shown);
  if (a <= 0.0 || n == 0) return 0;
  std::size_t lo = 1;
  std::size_t hi = n + 1;  // the first i whose prefix is wider than a, n + 1 for none
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (prefix_width_exact(shown, mid) > a) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo > n) return n;
  return (prefix_width_exact(shown, lo - 1) + prefix_width_exact(shown, lo)) / 2 > a ? lo - 1 : lo;
}

std::string times(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// n words, no two alike: numbered Latin words, or Hebrew ones of three
// letters (U+05D0 to U+05EA).
std::string latin_words(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "texto" + std::to_string(i) + " ";
  return out;
}
std::string hebrew_words(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::size_t k : {i % 27, i / 27 % 27, i / 729 % 27})
      plat::base::append_utf8(out, static_cast<char32_t>(0x05D0 + k));
    out += ' ';
  }
  return out;
}

// n Latin words, each followed by `rtl` and a blank.
std::string latin_with(std::string_view rtl, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "semilla" + std::to_string(i) + " " + std::string(rtl) + " ";
  return out;
}

// n right-to-left words `rtl`, each followed by a blank, `ltr` and a blank.
std::string rtl_with(std::string_view rtl, std::string_view ltr, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += std::string(rtl) + " " + std::string(ltr) + std::to_string(i % 7) + " ";
  return out;
}

// n Latin words, each followed by an Arabic word between `open` and `close`;
// one more `open`, never closed, a tenth of the way in.
std::string embedded(std::string_view open, std::string_view close, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == n / 10) out += std::string(open) + "abc ";
    out += "semilla" + std::to_string(i) + " " + std::string(open) + "\u0645\u0631\u062D\u0628\u0627" +
           std::string(close) + " ";
  }
  return out;
}

// n Latin words, each followed by a nest of 100 openers of every kind, past
// the deepest level the algorithm allows, around Arabic and Hebrew words,
// closed in full.
std::string deep_nests(std::size_t n) {
  constexpr char32_t kOpeners[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068};
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += "semilla" + std::to_string(i) + " ";
    std::u32string closers;
    for (std::size_t k = 0; k < 100; ++k) {
      const char32_t opener = kOpeners[(i + k) % std::size(kOpeners)];
      plat::base::append_utf8(out, opener);
      closers.insert(closers.begin(), opener >= 0x2066 ? U'\u2069' : U'\u202C');
      if (k % 10 == 0) out += k % 20 == 0 ? "\u0645\u0631\u062D\u0628\u0627 " : "\u05E9\u05DC\u05D5\u05DD ";
    }
    out += plat::base::encode_utf8_all(closers) + " ";
  }
  return out;
}

// What the box of `state` shows, focused or not, after a frame that measured
// it: the glyphs of the text node's part in the inner row, against those of
// the whole text scrolled as the whole text would be; and, focused, the
// columns that clicks in the box at `clicks` reach, against those of the
// whole text. The whole text's places are exact (`seen_within`).
void expect_the_box_shows_the_whole_text(
    TextInputState& state, bool focused, std::string_view word,
    const std::vector<float>& clicks = {0.0F, 5.0F, 60.0F, 120.0F, 190.0F, kWidth - 20.0F}) {
  const std::size_t caret = state.editor.cursor.caret.column;
  (void)second_frame(state, focused);
  Montaje m(framed(state, focused), kWidth, kHeight);
  const std::size_t row = m.children(m.with_role(SemanticRole::TextInput)[0])[0];
  const std::size_t node = m.children(row)[0];
  const auto& spec = *m.node(node).text;
  // The view shows the part `partes_visibles` gives, moved as its node's
  // transform says; the whole text would scroll by `scroll_x`.
  const TextInputState::Partes partes = state.partes_visibles(!focused);
  ASSERT_EQ(spec.text, partes.glifos.texto);
  ASSERT_EQ(spec.bidi_levels, partes.niveles);
  // The whole text, laid out by its own levels.
  nivora_text::TextSettings own = spec;
  own.bidi_levels = {};
  const auto& rare = m.node(node).rare;
  const double part_scroll = rare.has_value() && rare->transform ? -rare->transform->e : 0.0;
  const std::string shown = state.display_text();
  const double whole_scroll = focused ? whole_scroll_exact(state, shown) : 0.0;
  const double left = m.rect(row).x - m.rect(node).x;
  const double right = left + m.rect(row).w;
  const auto part = seen_within(spec, spec.text, left + part_scroll, right + part_scroll);
  const auto whole = seen_within(own, shown, left + whole_scroll, right + whole_scroll);
  ASSERT_EQ(part.size(), whole.size());
  ASSERT_FALSE(whole.empty());
  for (std::size_t k = 0; k < part.size(); ++k) {
    EXPECT_EQ(part[k].glyph, whole[k].glyph) << k;
    EXPECT_NEAR(part[k].x, whole[k].x, 0.05F) << k;
  }
  if (!word.empty()) {
    EXPECT_NE(spec.text.find(word), std::string::npos);
    const auto alone = seen_within(own, std::string(word), 0.0F, 1e9F);
    ASSERT_GE(whole.size(), alone.size());
    EXPECT_EQ(whole.back().glyph, alone.back().glyph) << "the word ends what the whole text shows";
  }
  if (focused) {
    for (const float x : clicks) EXPECT_EQ(state.col_at_x(x), column_exact(shown, x + whole_scroll)) << "a click at " << x;
    const CaretPaint paint = detail::shown_for(state, "", true, TextInputPalette{}).caret;
    EXPECT_NEAR(prefix_width(paint.shown, paint.caret) - paint.scroll, prefix_width_exact(shown, caret) - whole_scroll,
                0.01)
        << "the caret at the same x";
  }
}

// n openers `open` (cycled through), each followed by a numbered Latin word,
// or a Hebrew one.
std::string opened(std::u32string_view open, std::size_t n, std::size_t from = 0, bool hebrew = false) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    plat::base::append_utf8(out, open[i % open.size()]);
    out += hebrew ? hebrew_words(from + i + 1).substr(7 * (from + i)) : "w" + std::to_string(from + i) + " ";
  }
  return out;
}

// The text node of a long text holds only a part of it; what the box shows
// of that part is what the whole text would show there, glyph for glyph,
// focused or not, for texts whose characters have no width, join into long
// clusters, run right to left or are embedded by explicit controls.
TEST(TextInputView, TheBoxShowsWhatTheWholeTextShows) {
  struct Case {
    const char* name;
    std::string text;
    std::string word = {};  // the end of the text, shown in the box when not focused
    bool bounded = false;   // the part laid out follows the box's width wherever the caret is
  };
  const std::vector<Case> cases{
      {"2,000 zero-width spaces", times("\u200B", 2000) + " visible", "visible"},
      {"a letter and 2,000 combining acutes", "a" + times("\u0301", 2000) + " visible", "visible"},
      {"zero-width spaces between words", times("semilla" + times("\u200B", 40) + " ", 120)},
      {"a letter with 300 spacing signs", "\u0915" + times("\u093E", 300) + " visible"},
      {"wide characters", times("\u4E2D\u6587", 600)},
      {"a right-to-left run after a word", "abc " + hebrew_words(500) + "end"},
      {"a right-to-left line", hebrew_words(500) + "abc", "", true},
      {"right-to-left words among left-to-right ones", latin_words(100) + hebrew_words(30) + latin_words(100)},
      {"digits before a right-to-left letter", times("1234 ", 600) + "\u05D0"},
      {"digits between left-to-right and right-to-left words",
       "abc " + times("1234 ", 100) + hebrew_words(200) + latin_words(35)},
      {"a right-to-left override", "\u202E" + latin_words(300), "", true},
      {"a right-to-left override after a word", "abc \u202E" + latin_words(300), "", true},
      {"an isolate left open", "abc \u2067" + latin_words(300), "", true},
      {"Arabic digits", "abc " + times("\u0661\u0662\u0663 ", 500)},
      {"left to right only", latin_words(400), "", true},
      {"Latin and Arabic words", latin_with("\u0645\u0631\u062D\u0628\u0627", 300), "", true},
      {"Latin and Hebrew words", latin_with("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 300), "", true},
      {"digits in Arabic runs", latin_with("\u0645\u0631\u062D\u0628\u0627 2024 \u0661\u0662", 250), "", true},
      {"digits in Hebrew runs", latin_with("\u05E9\u05DC\u05D5\u05DD 12.5% \u05E2\u05D5\u05DC\u05DD", 250), "", true},
      {"an embedding closed after each word",
       latin_with("\u202B\u05D0\u05D1 abc\u202C \u2067\u0645\u0631 1\u2069", 250), "", true},
      {"Hebrew words with Latin runs", rtl_with("\u05E9\u05DC\u05D5\u05DD", "semilla", 300), "", true},
      {"Arabic words with Latin runs and digits", rtl_with("\u0645\u0631\u062D\u0628\u0627", "abc 2024 x", 250), "",
       true},
      {"Arabic words with Arabic digits", rtl_with("\u0645\u0631\u062D\u0628\u0627 \u0661\u0662\u0663", "de", 300), "",
       true},
      {"Hebrew words with percentages and signs", rtl_with("\u05E2\u05D5\u05DC\u05DD 12.5% (+3)", "v", 250), "", true},
      {"a right-to-left line with embeddings closed",
       rtl_with("\u05D0\u05D1 \u202Aabc \u05D2\u202C \u2066x 1\u2069", "end", 250), "", true},
      {"a right-to-left line with a long left-to-right stretch", hebrew_words(60) + latin_words(200) + hebrew_words(60),
       "", true},
      {"a right-to-left line with an override left open", hebrew_words(60) + "\u202D" + latin_words(200), "", true},
      {"a right-to-left line by an embedded letter", "\u202B\u05D0\u202C " + latin_words(300), "", true},
      {"an embedding left open among closed ones", embedded("\u202B", "\u202C", 250), "", true},
      {"an isolate left open among closed ones", embedded("\u2067", "\u2069", 250), "", true},
      {"one Arabic word", times("\u0645\u0631\u062D\u0628\u0627", 600), "", true},
      {"one word of letters that all join", times("\u0628", 1500)},
      {"Arabic words with Latin words", rtl_with("\u0645\u0631\u062D\u0628\u0627", "semilla", 300), "", true},
      // A first-strong isolate takes its direction from the first strong
      // letter after it in the whole text, which a stretch of it may not hold.
      {"a first-strong isolate left open in a right-to-left line",
       "\u05E9\u05DC\u05D5\u05DD \u2068\u0645\u0631\u062D\u0628\u0627 " +
           latin_with("\u0645\u0631\u062D\u0628\u0627", 4),
       "", true},
      {"a first-strong isolate left open in a long right-to-left line",
       hebrew_words(40) + "\u2068\u0645\u0631\u062D\u0628\u0627 " + latin_with("\u0645\u0631\u062D\u0628\u0627", 200),
       "", true},
      {"a first-strong isolate left open after a word",
       "abc \u2068\u0645\u0631\u062D\u0628\u0627 " + latin_words(300), "", true},
      {"a first-strong isolate left open after digits", "abc \u2068 12 \u05D0 " + latin_words(300), "", true},
      {"first-strong isolates closed around one left open",
       embedded("\u2068", "\u2069", 120) + "\u2068\u05D0\u05D1 " + latin_words(200), "", true},
      // Past the deepest level the bidirectional algorithm allows, openers
      // are ignored, and so are the ends that match them.
      {"70 embeddings open, 56 more opened and closed",
       "abc " + opened(U"\u202B\u202A", 70) + opened(U"\u202B\u202A", 56, 70) + opened(U"\u202C", 56) +
           latin_words(200),
       "", true},
      {"70 right-to-left embeddings open, 10 closed",
       "abc " + opened(U"\u202B", 70, 0, true) + opened(U"\u202C", 10) + latin_words(200), "", true},
      {"70 right-to-left embeddings open around Latin words, 10 closed",
       "abc " + opened(U"\u202B", 70) + opened(U"\u202C", 10) + latin_words(200), "", true},
      // A letter after a stretch, inside an isolate open there, decides how
      // the neutrals before it resolve: here an inner isolate, closed only
      // after the words it holds, is a neutral between two letters of the
      // outer one, and takes their direction; a stretch that leaves out the
      // second letter resolves it by the outer isolate's, and shows the
      // first letter on the other side of the words.
      {"a strong letter inside an isolate open at the cut, after the cut",
       "abc \u2066\u05D0 \u2066" + latin_words(300) + "\u2069 \u05D1", "", true},
      {"a strong letter inside a right-to-left isolate open at the cut, after the cut",
       "abc \u2067x \u2067" + hebrew_words(300) + "\u2069 y", "", true},
      {"130 isolates and embeddings open, 20 closed",
       "abc " + opened(U"\u2067\u202A\u2066\u202B", 130) + opened(U"\u2069\u202C", 20) + latin_words(200), "",
       true},
      {"130 overrides open in a right-to-left line, 30 closed",
       hebrew_words(20) + opened(U"\u202D\u202E", 130) + opened(U"\u202C", 30) + latin_words(200), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputState state;
    state.set_text(c.text);
    const std::size_t n = state.editor.buffer.len_chars();
    for (const bool focused : {false, true}) {
      for (const std::size_t caret : {std::size_t{0}, n / 3, n / 2 + 1, n}) {
        SCOPED_TRACE(testing::Message() << (focused ? "focused, caret " : "not focused, caret ") << caret);
        state.editor.set_caret_at(0, caret);
        expect_the_box_shows_the_whole_text(state, focused, focused ? "" : c.word);
        if (c.bounded && focused) {
          const TextInputState::Tramo tramo = state.tramo_visible();
          EXPECT_LT(plat::base::count_utf8_chars(tramo.texto), 400U) << "from " << tramo.desde;
          const TextInputState::Tramo glifos = state.partes_visibles().glifos;
          EXPECT_LT(plat::base::count_utf8_chars(glifos.texto), 400U) << "glyphs from " << glifos.desde;
        }
      }
    }
  }
}

// Lines whose whole layout is some 300,000 px wide, where a float sum of
// advances drifts: the box shows, at the cuts it lays out or from the line's
// map, what the whole text places there, in double precision.
TEST(TextInputView, ALongLineShowsWhatItsWholeLayoutPlacesThere) {
  const std::string arabic = "\u0645\u0631\u062D\u0628\u0627";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases{
      {"left to right only", latin_words(4000)},
      {"Latin and Arabic words", latin_with(arabic, 2200)},
      {"a right-to-left line", hebrew_words(9000) + "abc"},
      {"an embedding left open among closed ones", embedded("\u202B", "\u202C", 1900)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputState state;
    state.set_text(c.text);
    const std::size_t n = state.editor.buffer.len_chars();
    for (const std::size_t caret : {n * 9 / 10, n}) {
      SCOPED_TRACE(testing::Message() << "caret " << caret);
      state.editor.set_caret_at(0, caret);
      expect_the_box_shows_the_whole_text(state, true, "", {120.0F});
    }
  }
}

// Letters typed and deleted in the middle of long lines with no cut near,
// each edit followed by a frame: what the box shows is still what the whole
// edited text shows.
TEST(TextInputView, AfterEachEditTheBoxShowsWhatTheWholeTextShows) {
  const std::string arabic = "\u0645\u0631\u062D\u0628\u0627";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases{
      {"a right-to-left line", hebrew_words(500) + "abc"},
      {"Arabic words with Latin words", rtl_with(arabic, "semilla", 300)},
      {"Latin and Arabic words", latin_with(arabic, 300)},
      {"an embedding left open among closed ones", embedded("\u202B", "\u202C", 250)},
      {"an isolate left open among closed ones", embedded("\u2067", "\u2069", 250)},
      {"one Arabic word", times(arabic, 600)},
      {"nests past the deepest level, closed in full", deep_nests(24)},
  };
  const auto backspace = [](TextInputState& state) {
    state.apply_key(nivora_entrada::KeyEvent{.key = nivora_entrada::TeclaNombrada::Backspace});
  };
  const std::vector<std::pair<const char*, std::function<void(TextInputState&)>>> edits{
      {"an Arabic letter", [](TextInputState& s) { s.insertar("\u0628"); }},
      {"a Latin letter", [](TextInputState& s) { s.insertar("e"); }},
      {"a blank", [](TextInputState& s) { s.insertar(" "); }},
      {"a backspace", backspace},
      {"Hebrew and digits", [](TextInputState& s) { s.insertar("\u05D0\u05D1 12"); }},
      {"two backspaces", [&](TextInputState& s) { backspace(s), backspace(s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputState state;
    state.set_text(c.text);
    state.editor.set_caret_at(0, state.editor.buffer.len_chars() / 2);
    (void)second_frame(state, true);
    for (const auto& [name, edit] : edits) {
      SCOPED_TRACE(name);
      edit(state);
      expect_the_box_shows_the_whole_text(state, true, "");
    }
  }
}

// The seeds of the random texts; NIVORA_CAJA_SEMILLAS=n runs n more (from
// 1000 on), or =a,b,c those alone; NIVORA_CAJA_CARACTERES sets their length
// (1,000 characters).
std::vector<unsigned> box_seeds() {
  std::vector<unsigned> out{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  if (const char* more = std::getenv("NIVORA_CAJA_SEMILLAS")) {
    if (std::string_view(more).find(',') != std::string_view::npos) {
      out.clear();
      for (const char* at = more; *at != '\0';) {
        char* end = nullptr;
        out.push_back(static_cast<unsigned>(std::strtoul(at, &end, 10)));
        at = *end == ',' ? end + 1 : end;
      }
    } else {
      for (unsigned k = 0, n = static_cast<unsigned>(std::strtoul(more, nullptr, 10)); k < n; ++k) out.push_back(1000 + k);
    }
  }
  return out;
}

// Random texts with explicit controls matched or not and deep nests, at the
// carets 0, 1, the middle and the end and after random edits: the box shows
// what the whole text shows there.
TEST(TextInputView, RandomControlsAndNestsShowWhatTheWholeTextShows) {
  std::size_t length = 1000;
  if (const char* chars = std::getenv("NIVORA_CAJA_CARACTERES")) length = std::strtoul(chars, nullptr, 10);
  for (const unsigned seed : box_seeds()) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    testing_texts::RandomText random(seed);
    TextInputState state;
    state.set_text(random.text(length));
    const std::size_t n = state.editor.buffer.len_chars();
    expect_the_box_shows_the_whole_text(state, false, "", {});
    for (const std::size_t caret : {std::size_t{0}, std::size_t{1}, n / 2, n}) {
      SCOPED_TRACE(testing::Message() << "caret " << caret);
      state.editor.set_caret_at(0, caret);
      expect_the_box_shows_the_whole_text(state, true, "", {60.0F, 190.0F});
    }
    for (int edit = 0; edit < 3; ++edit) {
      const std::size_t chars = state.editor.buffer.len_chars();
      const std::size_t at = random.rng()() % (chars + 1);
      state.editor.set_caret_at(0, at);
      if (random.rng()() % 3 == 0 && at < chars) {
        state.editor.extend_selection_to(0, std::min(chars, at + 1 + random.rng()() % 12));
        (void)state.borrar_seleccion();
      } else {
        state.insertar(random.piece());
      }
      SCOPED_TRACE(testing::Message() << "edit " << edit << " at " << at);
      expect_the_box_shows_the_whole_text(state, true, "", {60.0F, 190.0F});
    }
  }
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
