// The text input's state: text access, events, masking, metrics and the
// measurements behind clicks and the horizontal scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "nivora_text/measure.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"
#include "plat/base/utf8.hpp"
#include "plat/testing/testing.hpp"

namespace {

// Checks the text input through its calls alone: each test builds its own state, sends it keys,
// clicks, drags or input method events with an in-memory clipboard, and compares text, caret and
// revision. The geometry tests write `box_width` by hand, since scroll and column lookups read it,
// and mostly compare one measurement with another instead of fixed pixel numbers. Long texts are
// held against the same question asked of the whole text. The comma expression below makes the
// font call run during static initialization, so that it comes before a test can measure anything.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using namespace nivora_widget_text_input;
using nivora_entrada::KeyEvent;
using nivora_entrada::Tecla;
using nivora_entrada::TeclaNombrada;
using nivora_widget_text_editor_core::buffer::Position;
using nivora_widget_text_editor_core::clipboard::MemClipboard;
using plat::testing::kInf;
using plat::testing::kNaN;

// The letter is also set as the key's text, so a handler that overlooked the modifier would type
// it and the text comparisons would show it.
KeyEvent ctrl(const char* c) { return KeyEvent{.key = Tecla::caracter_de(c), .text = c, .modifiers = {.ctrl = true}}; }
KeyEvent typed(const char* c) { return KeyEvent{.key = Tecla::caracter_de(c), .text = c}; }

TEST(TextInputState, Construction) {
  const TextInputState plain;
  EXPECT_TRUE(plain.editor.options.single_line);
  EXPECT_TRUE(plain.editor.options.auto_pairs);
  EXPECT_FALSE(plain.mask);
  EXPECT_EQ(*plain.box_width, 0.0F);
  EXPECT_EQ(plain.metricas(), Metricas{});
  EXPECT_TRUE(TextInputState::masked().mask);
  EXPECT_FALSE(TextInputState::multiline().editor.options.single_line);
  // Copies share the cells, as the painter's handle does.
  const TextInputState copy = plain;
  *plain.box_width = 5;
  // `copy` was made before the write, so the 5 can only arrive through a shared cell. The const on
  // `plain` covers the handle, not the value it points to.
  EXPECT_EQ(*copy.box_width, 5.0F);
}

TEST(TextInputState, TextOperations) {
  TextInputState s;
  s.set_text("ab");
  EXPECT_EQ(s.editor.cursor.caret, (Position{0, 2}));
  s.push_str("ñ");
  EXPECT_EQ(s.text(), "abñ");
  // `pop` takes a whole character, not a byte: ñ is two bytes in UTF-8, and the b before it must
  // come out intact next.
  EXPECT_EQ(s.pop(), U'ñ');
  EXPECT_EQ(s.pop(), U'b');
  EXPECT_EQ(s.text(), "a");
  s.clear();
  EXPECT_EQ(s.pop(), std::nullopt);
  EXPECT_TRUE(s.is_empty());

  s.set_text("hello");
  const auto revision = s.editor.revision;
  s.insertar("");
  // Inserting nothing is no edit, so the revision must stay; the real insertion below raises it by
  // exactly one.
  EXPECT_EQ(s.editor.revision, revision);
  s.editor.set_caret_at(0, 0);
  s.insertar("¡");
  EXPECT_EQ(s.text(), "¡hello");
  EXPECT_EQ(s.editor.revision, revision + 1);
  EXPECT_FALSE(s.borrar_seleccion());
  s.select_all();
  EXPECT_TRUE(s.borrar_seleccion());
  EXPECT_TRUE(s.is_empty());
  // One entry for the inserted character and one for the deleted selection. The empty insertion
  // and the refused deletion add none.
  EXPECT_EQ(s.editor.undo.undo_entries().size(), 2U);
}

TEST(TextInputState, MaskShowsOneBulletPerCharacter) {
  TextInputState s = TextInputState::masked();
  s.set_text("añb");
  EXPECT_EQ(s.display_text(), "•••");
  s.set_text("e\u0301\u05D0\u05D1");  // a combining mark and right-to-left letters
  // Four code points give four bullets, although the accent would join its letter on screen.
  // Counting this way keeps a column in the mask equal to the same column in the text.
  EXPECT_EQ(s.display_text(), "••••");
}

TEST(TextInputState, MaskedTextNeverReachesTheClipboard) {
  TextInputState s = TextInputState::masked();
  s.set_text("secreto");
  s.select_all();
  MemClipboard clipboard;
  // Both letter cases are tried, with Ctrl through `handle` and with Meta through
  // `apply_key_with_clipboard`, because the mask has to hold at either entry point.
  for (const char* key : {"c", "C", "x", "X"}) {
    EXPECT_FALSE(s.handle(TextInputEvent{event::Key{ctrl(key)}}, clipboard)) << key;
    KeyEvent meta = ctrl(key);
    meta.modifiers = {.meta = true};
    EXPECT_FALSE(s.apply_key_with_clipboard(meta, clipboard)) << key;
  }
  EXPECT_EQ(clipboard.get(), std::nullopt);
  // A refused cut must not delete either, or the text would be lost without a copy.
  EXPECT_EQ(s.text(), "secreto");
  clipboard.set("nuevo");
  EXPECT_TRUE(s.handle(TextInputEvent{event::Key{ctrl("v")}}, clipboard)) << "paste still works";
  // The selection from `select_all` outlived the refused keys, so the paste replaces the whole
  // text instead of adding to it.
  EXPECT_EQ(s.text(), "nuevo");

  // The same key on an unmasked input does copy, which shows that the refusals above come from the
  // mask.
  TextInputState open;
  open.set_text("visible");
  open.select_all();
  EXPECT_TRUE(open.handle(TextInputEvent{event::Key{ctrl("c")}}, clipboard));
  EXPECT_EQ(clipboard.get(), "visible");
}

TEST(TextInputState, Events) {
  TextInputState s;
  MemClipboard clipboard;
  s.set_text("hola mundo");
  EXPECT_TRUE(s.handle(TextInputEvent{event::Key{typed("!")}}, clipboard));
  EXPECT_EQ(s.text(), "hola mundo!");
  KeyEvent release = typed("x");
  release.released = true;
  // Only the press types; taking the release as well would enter each character twice.
  EXPECT_FALSE(s.handle(TextInputEvent{event::Key{release}}, clipboard));
  EXPECT_FALSE(s.handle(TextInputEvent{event::Key{{.key = TeclaNombrada::Enter}}}, clipboard));
  EXPECT_TRUE(s.handle(TextInputEvent{event::Ime{nivora_entrada::ime::Commit{"¿"}}}, clipboard));
  EXPECT_FALSE(s.handle(TextInputEvent{event::Ime{nivora_entrada::ime::Enabled{}}}, clipboard));

  // The flag is set by hand, without a press, to show which event clears it: a right click leaves
  // a drag running and `DragEnd` stops it. Both return false, and neither touches text or cursor.
  s.dragging = true;
  const std::string before = s.text();
  const auto cursor = s.editor.cursor;
  EXPECT_FALSE(s.handle(TextInputEvent{event::RightClick{5, 5}}, clipboard));
  EXPECT_TRUE(s.dragging);
  EXPECT_FALSE(s.handle(TextInputEvent{event::DragEnd{}}, clipboard));
  EXPECT_FALSE(s.dragging);
  EXPECT_EQ(s.text(), before);
  EXPECT_EQ(s.editor.cursor, cursor);
}

TEST(TextInputState, ClicksAndDrags) {
  TextInputState s;
  MemClipboard clipboard;
  s.set_text("hola mundo");
  // A fixed instant stands in for the clock, so the gaps between clicks are exact: 1 s and more
  // keeps two clicks apart, 100 ms joins them into a double click.
  const auto t0 = nivora_widget_text_editor::state::Instant{};
  EXPECT_TRUE(s.handle_at(TextInputEvent{event::Click{0}}, clipboard, t0));
  EXPECT_EQ(s.editor.cursor.caret.column, 0U) << "left of the inset";
  EXPECT_TRUE(s.handle_at(TextInputEvent{event::Click{5000}}, clipboard, t0 + std::chrono::seconds(1)));
  EXPECT_EQ(s.editor.cursor.caret.column, 10U) << "past the end";

  // A double click selects a word; a drag from the press drops it.
  const float x = 11.0F + prefix_width("hola mundo", 7);
  // Late enough that the first of these two clicks is not paired with the one past the end.
  const auto t1 = t0 + std::chrono::seconds(5);
  s.handle_at(TextInputEvent{event::Click{x}}, clipboard, t1);
  s.handle_at(TextInputEvent{event::Click{x}}, clipboard, t1 + std::chrono::milliseconds(100));
  EXPECT_EQ(s.editor.selected_text(), "mundo");
  EXPECT_TRUE(s.handle(TextInputEvent{event::Drag{x, 0}}, clipboard));
  EXPECT_FALSE(s.editor.has_selection());
  // Column 7 lies inside "mundo", between u and n. The drag restarts from the pressed position,
  // not from an edge of the selected word.
  EXPECT_EQ(s.editor.cursor.caret.column, 7U);
  const float back = prefix_width("hola mundo", 2) - prefix_width("hola mundo", 7);
  // The second value is the movement since the previous drag event, so the two halves add up: from
  // column 7 back to column 2, which selects columns 2 to 7, "la mu". Read as a total, it would
  // stop about halfway.
  EXPECT_TRUE(s.handle(TextInputEvent{event::Drag{x, back / 2}}, clipboard));
  EXPECT_TRUE(s.handle(TextInputEvent{event::Drag{x, back / 2}}, clipboard));
  EXPECT_EQ(s.editor.selected_text(), "la mu") << "the anchor follows the pointer";
}

TEST(Measure, PrefixWidthsCountTrailingBlanks) {
  const Metricas m;
  EXPECT_EQ(prefix_width_m("abc", 0, m), 0.0F);
  // Layout code often leaves out blanks at the end of a line. Here they must count, or the caret
  // would not move when a space is typed; the next check asks the same of the wide ideographic
  // space.
  EXPECT_GT(prefix_width_m("a b", 2, m), prefix_width_m("a b", 1, m));
  EXPECT_GT(prefix_width_m("a\u3000b", 2, m), prefix_width_m("a", 1, m));
  EXPECT_EQ(prefix_width_m("abc", 3, m), medir_crudo("abc", m));
  // A column past the end is clamped to the whole text.
  EXPECT_EQ(prefix_width_m("abc", 99, m), medir_crudo("abc", m));
  EXPECT_GT(medir_crudo("abc", Metricas::mono(26)), medir_crudo("abc", Metricas::mono(13)));
  // Monospace: every character as wide as the next.
  const Metricas mono = Metricas::mono(13);
  EXPECT_FLOAT_EQ(prefix_width_m("iiii", 4, mono), prefix_width_m("WWWW", 4, mono));
  // A NaN size measures like the empty text, which the next line pins to 0, so NaN does not spread
  // into later sums.
  EXPECT_EQ(medir_crudo("abc", Metricas{.size = kNaN}), medir_crudo("", Metricas{}));
  EXPECT_EQ(medir_crudo("", Metricas{}), 0.0F);
}

TEST(Measure, ColumnFromX) {
  const Metricas mono = Metricas::mono(13);
  const float w = prefix_width_m("x", 1, mono);
  struct Case {
    float x;
    std::size_t column;
  };
  // With a pad of 10 and characters of width w, x is rounded to the nearest edge: 10 + 2.4w gives
  // 2 and 10 + 2.6w gives 3. Results are clamped to 0 and 4, infinity lands at the end, and NaN at
  // the start.
  const std::vector<Case> cases{
      {-5.0F, 0}, {0.0F, 0}, {10.0F, 0}, {10.0F + 0.49F * w, 0}, {10.0F + 0.5F * w, 1},  // the middle goes after
      {10.0F + 2.4F * w, 2}, {10.0F + 2.6F * w, 3}, {10.0F + 3.99F * w, 4}, {10.0F + 9.0F * w, 4}, {kNaN, 0},
      {kInf, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(col_from_x_pad_m("abcd", c.x, 10.0F, mono), c.column) << c.x;
  EXPECT_EQ(col_from_x_pad_m("", 50.0F, 10.0F, mono), 0U);
  // Proportional text: the column whose edge is nearest.
  const std::string text = "Wil lo";
  // The x of each edge must lead back to its own column. This includes column 4, just after the
  // blank, which would fall together with column 3 if trailing blanks had no width.
  for (std::size_t k = 0; k <= 6; ++k)
    EXPECT_EQ(col_from_x_pad_m(text, 11.0F + prefix_width(text, k), 11.0F, Metricas{}), k);
}

TEST(Metricas, MonoAndZoom) {
  EXPECT_EQ(Metricas::mono(13).line_height, 18.0F);
  EXPECT_EQ(Metricas::mono(13).family, "Liberation Mono");
  // The height is limited to the range of a 64-bit integer before it becomes a float again: NaN
  // gives 0 and a huge size gives the largest value instead of an undefined conversion.
  EXPECT_EQ(Metricas::mono(kNaN).line_height, 0.0F);
  EXPECT_EQ(Metricas::mono(1e30F).line_height, static_cast<float>(INT64_MAX));
  struct Case {
    float zoom;
    float size;
    float line_height;
  };
  // The zoom is held between 0.5 and 3, and NaN takes the lower end. From size 13 and line height
  // 19, a zoom of 1.5 gives 19.5 and 28.5, the latter rounded to 29; a zoom of 10 counts as 3 and
  // gives 39 and 57.
  const std::vector<Case> cases{{10.0F, 39.0F, 57.0F}, {0.1F, 6.5F, 10.0F}, {0.0F, 6.5F, 10.0F}, {kNaN, 6.5F, 10.0F},
                                {kInf, 39.0F, 57.0F},  {-kInf, 6.5F, 10.0F}, {1.5F, 19.5F, 29.0F}};
  for (const Case& c : cases) {
    const Metricas z = Metricas{}.con_zoom(c.zoom);
    EXPECT_EQ(z.size, c.size) << c.zoom;
    EXPECT_EQ(z.line_height, c.line_height) << c.zoom;
    // The padding does not grow with the zoom.
    EXPECT_EQ(z.pad_left, 8.0F);
  }
  TextInputState s;
  s.set_metricas(Metricas::mono(13));
  EXPECT_EQ(s.metricas(), Metricas::mono(13));
  Metricas nan{.size = kNaN};
  EXPECT_NE(nan, nan) << "a NaN always counts as a change";
}

TEST(TextInputState, HorizontalScrollKeepsTheCaretInView) {
  TextInputState s;
  const std::string text = "a fairly long seed text that cannot fit in the box";
  s.set_text(text);
  const float total = prefix_width(text, text.size());
  *s.box_width = 100.0F;
  // The box's 100 px less an inset of 11 px on each side.
  const float avail = 78.0F;
  // Without this the text would fit, the scroll would stay 0, and the loop would prove little.
  ASSERT_GT(total, avail);
  for (std::size_t col = 0; col <= text.size(); ++col) {
    s.editor.set_caret_at(0, col);
    const float caret_x = prefix_width(text, col);
    const float scroll = s.scroll_x(text);
    EXPECT_GE(scroll, 0.0F);
    EXPECT_LE(scroll, total - avail);
    if (caret_x <= avail - 8.0F) {
      EXPECT_EQ(scroll, 0.0F) << col;
    }
    // Between its two limits the scroll holds the caret 8 px from the right edge of the visible
    // text, at 70 px here: a caret at 90 px scrolls by 20. At either limit the caret is free to
    // sit elsewhere, so those cases are left out.
    if (scroll > 0.0F && scroll < total - avail) {
      EXPECT_FLOAT_EQ(caret_x - scroll, avail - 8.0F) << col;
    }
  }
  s.editor.set_caret_at(0, text.size());
  EXPECT_FLOAT_EQ(s.scroll_x(text), total - avail) << "never past the end of the text";
  // No width yet (first frame), a box too narrow, a NaN width: no scroll.
  for (float width : {0.0F, 1.0F, 20.0F, 23.0F, kNaN, -kInf}) {
    *s.box_width = width;
    // A width of 23 leaves only 1 px between the insets, which still counts as too narrow.
    EXPECT_EQ(s.scroll_x(text), 0.0F) << width;
  }
  *s.box_width = 1000.0F;
  EXPECT_EQ(s.scroll_x(text), 0.0F) << "the text fits";
}

TEST(TextInputState, HugePasteStaysOnOneLine) {
  TextInputState s;
  MemClipboard clipboard;
  std::string big;
  // Every thousandth character is a line break, 100 in all, the last one at the very end.
  for (int i = 0; i < 100'000; ++i) big += (i % 1000 == 999) ? '\n' : static_cast<char>('a' + i % 26);
  clipboard.set(big);
  EXPECT_TRUE(s.handle(TextInputEvent{event::Key{ctrl("v")}}, clipboard));
  // The length is unchanged because each break is exchanged for one blank, not dropped.
  EXPECT_EQ(s.editor.buffer.len_chars(), 100'000U);
  EXPECT_EQ(s.editor.line_count(), 1U);
  *s.box_width = 300.0F;
  EXPECT_GT(s.scroll_x(s.display_text()), 0.0F);
  EXPECT_LE(s.col_at_x(150.0F), 100'000U);
}

// A one-line input holds one line: every character that breaks a line
// becomes a blank, whether the text is set, pasted, put in by `insertar` or
// by its editor's replacing and edits at every cursor (CR LF is two, as the
// paste always made it), and a key that types one is refused, as Enter is;
// the multi-line area keeps its breaks.
TEST(TextInputState, EveryLineBreakBecomesABlankSetOrPastedAndTypedIsRefused) {
  // `blanks` has one blank for each character of `line_break`, so columns after the break do not
  // shift. `breaks` can be smaller: CR LF is two blanks on one line but a single break in the
  // multi-line area.
  struct Case {
    const char* name;
    const char* line_break;
    const char* blanks;
    std::size_t breaks = 1;  // lines the multi-line area breaks it into, less one
  };
  const std::vector<Case> cases{
      {"LF", "\n", " "},           {"CR", "\r", " "},   {"CR LF", "\r\n", "  "},
      {"VT", "\v", " "},           {"FF", "\f", " "},   {"NEL", "\u0085", " "},
      {"LS", "\u2028", " "},       {"PS", "\u2029", " "}, {"LF LF", "\n\n", "  ", 2},
      {"NEL LS", "\u0085\u2028", "  ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("abc") + c.line_break + "def" + c.line_break;
    const std::string one_line = std::string("abc") + c.blanks + "def" + c.blanks;
    // Counted in characters, since caret columns are: NEL takes two bytes and LS three, yet each
    // moves the caret by one.
    const std::size_t chars = plat::base::count_utf8_chars(one_line);

    TextInputState set;
    set.set_text(text);
    EXPECT_EQ(set.text(), one_line);
    EXPECT_EQ(set.editor.line_count(), 1U);
    EXPECT_EQ(set.editor.cursor.caret, (Position{0, chars}));

    TextInputState pasted;
    pasted.set_text("[]");
    // The caret stands between the brackets, so the closing one shows whether the text after the
    // caret stays on the same line.
    pasted.editor.set_caret_at(0, 1);
    MemClipboard clipboard;
    clipboard.set(text);
    EXPECT_TRUE(pasted.handle(TextInputEvent{event::Key{ctrl("v")}}, clipboard));
    EXPECT_EQ(pasted.text(), "[" + one_line + "]");
    EXPECT_EQ(pasted.editor.line_count(), 1U);
    EXPECT_EQ(pasted.editor.cursor.caret, (Position{0, chars + 1}));

    TextInputState put;
    put.set_text("[]");
    put.editor.set_caret_at(0, 1);
    put.insertar(text);
    EXPECT_EQ(put.text(), "[" + one_line + "]");
    EXPECT_EQ(put.editor.line_count(), 1U);
    EXPECT_EQ(put.editor.cursor.caret, (Position{0, chars + 1}));

    TextInputState replaced;
    replaced.set_text("a|b|");
    // Both bars become blanks, then the b between them does too, which leaves the a followed by
    // three replacements.
    EXPECT_EQ(replaced.editor.reemplazar_todo({.needle = "|"}, c.line_break), 2U);
    EXPECT_TRUE(replaced.editor.reemplazar_siguiente({.needle = "b"}, c.line_break));
    EXPECT_EQ(replaced.text(), std::string("a") + c.blanks + c.blanks + c.blanks);
    EXPECT_EQ(replaced.editor.line_count(), 1U);

    TextInputState each;
    each.set_text("ab");
    each.editor.set_caret_at(0, 1);
    each.editor.apply_edit_all_co(c.line_break, false);
    EXPECT_EQ(each.text(), std::string("a") + c.blanks + "b");
    EXPECT_EQ(each.editor.line_count(), 1U);

    // Typed: the break alone, and with letters around it.
    for (const std::string& keyed : {std::string(c.line_break), "x" + std::string(c.line_break) + "y"}) {
      TextInputState typed_into;
      typed_into.set_text("ab");
      typed_into.editor.set_caret_at(0, 1);
      const std::uint64_t revision = typed_into.editor.revision;
      // The key is refused as a whole: with "x", a break and "y", the letters are not typed
      // either, and the unchanged revision shows that no edit was made and undone.
      EXPECT_FALSE(typed_into.handle(TextInputEvent{event::Key{typed(keyed.c_str())}}, clipboard));
      EXPECT_EQ(typed_into.text(), "ab");
      EXPECT_EQ(typed_into.editor.revision, revision);
      EXPECT_EQ(typed_into.editor.cursor.caret, (Position{0, 1}));
    }

    TextInputState area = TextInputState::multiline();
    area.set_text(text);
    EXPECT_EQ(area.text(), text);
    // The text holds the break twice, so CR LF gives 3 lines and LF LF gives 5.
    EXPECT_EQ(area.editor.line_count(), 1 + 2 * c.breaks);
    area.set_text("ab");
    area.editor.set_caret_at(0, 1);
    area.insertar(c.line_break);
    EXPECT_EQ(area.text(), std::string("a") + c.line_break + "b");
  }
}

// A long text is laid out only around the caret, and what the box shows is
// what the whole text would show: the caret at the same place, a click on
// the same column.
TEST(TextInputState, ALongTextIsMeasuredOnlyAroundTheCaret) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "semilla 0x";
  // 400 times 11 ASCII characters is 4400, so here a byte count is also a column count. That does
  // not hold for the masked text, where a bullet takes three bytes.
  const std::size_t n = text.size();
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked);
    TextInputState s = masked ? TextInputState::masked() : TextInputState();
    s.set_text(text);
    const std::string shown = s.display_text();
    *s.box_width = 300.0F;
    for (const std::size_t caret : {std::size_t{0}, std::size_t{37}, n / 2 + 3, n - 9, n}) {
      SCOPED_TRACE(caret);
      s.editor.set_caret_at(0, caret);
      // `desde` is the column in the whole text where `texto` begins, so a caret column has to be
      // reduced by it before it is used inside the part.
      const TextInputState::Tramo tramo = s.tramo_visible();
      // Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx.
      const auto chars = std::count_if(tramo.texto.begin(), tramo.texto.end(),
                                       [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; });
      EXPECT_LT(chars, 600);
      EXPECT_LE(tramo.desde, caret);
      // Where the caret appears in the box, less the inset: the width before it minus the scroll.
      // Part and whole have different widths and different scrolls, but the difference must agree,
      // up to float rounding.
      const float whole = prefix_width(shown, caret) - s.scroll_x(shown);
      const float part = prefix_width(tramo.texto, caret - tramo.desde) - s.scroll_en(tramo.texto, caret - tramo.desde);
      EXPECT_NEAR(part, whole, 0.01F) << "the caret at the same x";
      for (const float x : {5.0F, 120.0F, 295.0F}) {
        // A click's x is relative to the box, so the scroll is added to find the same point in the
        // whole text.
        EXPECT_EQ(s.col_at_x(x), col_from_x_pad_m(shown, x + s.scroll_x(shown), 11.0F, Metricas{})) << x;
      }
    }
    // Without a width yet the input does not scroll: the start is shown.
    *s.box_width = 0.0F;
    EXPECT_EQ(s.tramo_visible().desde, 0U);
    EXPECT_EQ(s.col_at_x(50.0F), col_from_x_pad_m(shown, 50.0F, 11.0F, Metricas{}));
    *s.box_width = 300.0F;
  }
}

// Arrow keys and typing in a long text of mixed directions: the part laid
// out stays around the caret and as small as the box asks, also after the
// text changes (its levels and widths are found again), with and without
// explicit embeddings, in lines that run left to right and right to left.
TEST(TextInputState, ThePartFollowsTheCaretThroughMixedDirections) {
  // `first` puts the right-to-left words at the start of the text, which makes the whole line run
  // right to left; otherwise it opens with a Latin word and runs left to right.
  for (const auto& [rtl, first] :
       {std::pair<std::string_view, bool>{"\u0645\u0631\u062D\u0628\u0627 12", false},
        std::pair<std::string_view, bool>{"\u202B\u05E9\u05DC\u05D5\u05DD\u202C", false},
        std::pair<std::string_view, bool>{"\u0645\u0631\u062D\u0628\u0627 12", true},
        std::pair<std::string_view, bool>{"\u05E9\u05DC\u05D5\u05DD \u202Aab\u202C", true}}) {
    SCOPED_TRACE(testing::Message() << rtl << (first ? " first" : ""));
    std::string text;
    for (int i = 0; i < 400; ++i) {
      const std::string latin = "semilla" + std::to_string(i);
      text += first ? std::string(rtl) + " " + latin + " " : latin + " " + std::string(rtl) + " ";
    }
    TextInputState s;
    s.set_text(text);
    *s.box_width = 260.0F;
    const std::size_t n = s.editor.buffer.len_chars();
    s.editor.set_caret_at(0, n / 2);
    MemClipboard clipboard;
    for (int k = 0; k < 60; ++k) {
      // Steps 0 to 29 go right and 30 to 59 go left, with an x typed at 19, 39 and 59. The caret
      // starts in the middle and so stays far from both ends, which is why `desde` must be above
      // 0.
      const auto key = k % 20 == 19 ? typed("x") : KeyEvent{.key = k < 30 ? TeclaNombrada::ArrowRight : TeclaNombrada::ArrowLeft};
      ASSERT_TRUE(s.handle(TextInputEvent{event::Key{key}}, clipboard));
      const std::size_t caret = s.editor.cursor.caret.column;
      const TextInputState::Tramo tramo = s.tramo_visible();
      const std::size_t chars = plat::base::count_utf8_chars(tramo.texto);
      EXPECT_GT(tramo.desde, 0U);
      EXPECT_LE(tramo.desde, caret);
      // Together with the check above, the caret lies within the part, its end included.
      EXPECT_GE(tramo.desde + chars, caret);
      EXPECT_LT(chars, 400U);
      EXPECT_LT(plat::base::count_utf8_chars(s.partes_visibles().glifos.texto), 400U);
      // Steps 20 and 40 come just after a typed x, so the comparison also covers widths carried
      // over an edit.
      if (k % 10 == 0) {
        // Widths kept from the last revision still add up to the whole text's.
        const std::string shown = s.display_text();
        EXPECT_EQ(s.col_at_x(120.0F), col_from_x_pad_m(shown, 120.0F + s.scroll_x(shown), 11.0F, Metricas{}));
      }
    }
  }
}

TEST(TextInputState, FloatTarget) {
  TextInputState s;
  // The target is 1 when the flag is true or the input holds text, and 0 only when neither
  // applies.
  EXPECT_EQ(float_target(false, s), 0.0F);
  EXPECT_EQ(float_target(true, s), 1.0F);
  s.set_text("x");
  EXPECT_EQ(float_target(false, s), 1.0F);
  s.marcar_actividad(42);
  EXPECT_EQ(s.actividad_ms(), 42U);
}

}  // namespace

namespace {

// Hits are added to misses so that a layout answered from the cache counts too; otherwise earlier
// tests could make a lookup look cheaper than it is.
std::uint64_t layouts_so_far() {
  return nivora_text::with_measure_ts(
      [](nivora_text::Typesetter& ts) { return ts.cache().hits + ts.cache().misses; });
}

TEST(Measure, AColumnLookupTakesAboutADozenLayouts) {
  std::string text;
  // Without blanks there is no word boundary to narrow the search by.
  for (int i = 0; i < 100; ++i) text += "semil";  // 500 characters, no blanks
  for (float x : {3.0F, 150.0F, 777.0F, 1500.0F, 2400.0F, 1e6F}) {
    const std::uint64_t before = layouts_so_far();
    (void)col_from_x_pad_m(text, x, 11.0F, Metricas{});
    // Halving 500 characters takes about 9 steps, so 12 leaves a little room, while measuring
    // column after column would go far beyond it. The x values run from left of the text to far
    // past its end.
    EXPECT_LE(layouts_so_far() - before, 12U) << x;
  }
}

}  // namespace
