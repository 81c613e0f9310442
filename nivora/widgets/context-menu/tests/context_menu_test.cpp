// The context menu built, mounted and laid out for real: panel rectangles for
// anchors and window sizes, rows, colours, roles and labels, and the messages
// synthetic clicks and hovers yield through the compositor's hit walks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "nivora_widget_context_menu/nivora_widget_context_menu.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"

namespace {

// Text is measured and drawn with the embedded faces only.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using plat::testing::kInf;
using plat::testing::kNaN;
using namespace nivora_widget_context_menu;
using nivora_compositor::view::SemanticRole;
using nivora_widget_testing::Montaje;
using nivora_widget_testing::MountedNode;


// The four message types are distinct, so comparing two variants checks the kind of interaction as
// well as its payload: a Pick of row 0 never equals a Hover over row 0.
struct Dismiss {
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};
struct Pick {
  std::size_t row;
  friend bool operator==(const Pick&, const Pick&) = default;
};
// The parent comes first, in the order in which the builder passes its arguments to `on_pick_sub`.
struct PickSub {
  std::size_t parent, row;
  friend bool operator==(const PickSub&, const PickSub&) = default;
};
struct Hover {
  bool submenu;
  std::size_t row;
  friend bool operator==(const Hover&, const Hover&) = default;
};
using Msg = std::variant<Dismiss, Pick, PickSub, Hover>;

// A dark theme whose fields all differ, so that every colour check is sharp.
ContextMenuPalette palette() {
  // The outer radius of 10 is what makes the body's expected radius 9 further down.
  return {.hover_bg = Color{0.24f, 0.27f, 0.34f, 1}, .active_bg = Color{0.18f, 0.30f, 0.50f, 1},
          .text = Color{0.90f, 0.90f, 0.92f, 1}, .text_active = Color{1, 1, 1, 1},
          .shortcut = Color{0.55f, 0.58f, 0.65f, 1}, .disabled = Color{0.38f, 0.40f, 0.45f, 1},
          .danger = Color{1, 0.45f, 0.45f, 1}, .header = Color{0.62f, 0.64f, 0.70f, 1},
          .glyph = Color{0.70f, 0.72f, 0.78f, 1}, .accent = Color{1, 0.70f, 0.25f, 1},
          .panel_bg = Color{0.30f, 0.32f, 0.38f, 1}, .separator = Color{0.26f, 0.28f, 0.33f, 1},
          .backdrop = Color{0, 0, 0, 64 / 255.0f},
          .panel = {.base = Color{0.10f, 0.11f, 0.14f, 1}, .highlight = Color{1, 0.7f, 0.25f, 1}, .radius = 10,
                    .highlight_strength = 0, .lift = 0.03f},
          .radius = 10};
}

// Fields not named here keep the defaults of the struct, so the row is enabled, has no glyph and
// is neither a danger row nor checked.
ContextMenuItem row(std::string label, std::optional<std::string> shortcut = std::nullopt) {
  return {.label = std::move(label), .shortcut = std::move(shortcut)};
}
// Marked disabled too, but the builder looks at `separator` first and returns the divider before
// it reads the other fields.
ContextMenuItem separator() { return {.enabled = false, .separator = true}; }

// `active` is left at its default of −1 and the title is absent; tests that need either set it on
// the returned request. The window size given here is what placement uses, whatever size the view
// is later mounted at.
ContextMenu<Msg> menu(std::vector<ContextMenuItem> items, float x, float y, float w = 800, float h = 600) {
  return {.items = std::move(items),
          .title = std::nullopt,
          .on_dismiss = Dismiss{},
          .on_pick = SharedFn<Msg(std::size_t)>([](std::size_t i) { return Msg{Pick{i}}; }),
          .x = x,
          .y = y,
          .window_w = w,
          .window_h = h,
          .palette = palette()};
}

// Echoes its two arguments, so a test can read back which row was hit. Setting it is also a
// condition for a submenu to appear at all.
SharedFn<Msg(std::size_t, std::size_t)> pick_sub() {
  return SharedFn<Msg(std::size_t, std::size_t)>([](std::size_t p, std::size_t r) { return Msg{PickSub{p, r}}; });
}
SharedFn<Msg(bool, std::size_t)> hover() {
  return SharedFn<Msg(bool, std::size_t)>([](bool s, std::size_t r) { return Msg{Hover{s, r}}; });
}

// The nine rows of a text field's edit menu.
std::vector<ContextMenuItem> edit_rows() {
  // Separators sit at indices 2 and 7 and the danger row at 6. The heights add up to 7 × 32 + 2 ×
  // 11 = 246, to which the panel adds 14; the expected sizes below build on these numbers.
  return {row("Deshacer", "Ctrl+Z"), row("Rehacer", "Ctrl+Y"), separator(),      row("Cortar", "Ctrl+X"),
          row("Copiar", "Ctrl+C"),   row("Pegar", "Ctrl+V"),   {.label = "Eliminar", .shortcut = "Supr", .danger = true},
          separator(),               row("Seleccionar todo", "Ctrl+A")};
}

// Rows (role MenuItem) in the order they were built.
std::vector<std::size_t> rows_of(const Montaje& m) { return m.with_role(SemanticRole::MenuItem); }

// The text nodes under node i, in pre-order.
std::vector<std::size_t> texts_under(const Montaje& m, std::size_t i) {
  // The walk starts at i + 1, so text held by node i itself is not counted, and stops before
  // `subtree_end`, the first node outside the subtree.
  std::vector<std::size_t> out;
  for (std::size_t k = i + 1; k < m.node(i).subtree_end; ++k)
    if (m.node(k).text) out.push_back(k);
  return out;
}

// Nodes are numbered in pre-order: 0 is the backdrop, 1 the panel's outer box, 2 its body and 3
// the first thing in the body, which is the header when there is a title. A new wrapper view in
// the builder would shift these fixed numbers.
nivora_layout::Rect main_panel(const Montaje& m) { return m.rect(1); }

// The colour of a glyph column's content: its text's, or the stroke of its icon.
Color glyph_colour(const Montaje& m, std::size_t column) {
  // The glyph column holds exactly one child, either the text itself or the 15 px icon box. An
  // icon keeps its colour inside its painter and not on the node, so the painter is run into a
  // scratch scene and the colour is read from the first thing drawn.
  const std::size_t inside = m.children(column).at(0);
  if (m.node(inside).text) return m.node(inside).text->colour;
  const std::size_t icon = m.children(inside).at(0);
  const auto at = m.rect(icon);
  plat::scene::Scene scene;
  m.node(icon).painter(scene, nivora_widget_testing::typesetter(), at.x, at.y, at.w, at.h);
  return nivora_widget_testing::drawn(scene).at(0).colour.value();
}

// Checks each rectangle twice, once as laid out in the mounted view and once straight from
// `place_menu`.
TEST(ContextMenuPlacement, MainPanelForAnchorsAndWindows) {
  // Five rows (3 × 32 + 2 × 11 = 118) plus 14: 132 high.
  const std::vector<ContextMenuItem> five = {row("a"), separator(), row("b"), separator(), row("c")};
  struct Case {
    float x, y, w, h;
    nivora_layout::Rect want;
  };
  // For an 800 × 600 window the furthest corner is x = 800 − 252 − 4 = 544 and y = 600 − 132 − 4 =
  // 464. With a height of 100 the panel is capped to 92, which leaves y = 100 − 92 − 4 = 4.
  const Case cases[] = {
      {100, 50, 800, 600, {100, 50, 252, 132}},
      {700, 50, 800, 600, {544, 50, 252, 132}},     // beyond the right edge: 4 px inside
      {100, 590, 800, 600, {100, 464, 252, 132}},   // beyond the bottom edge
      {1e9f, 1e9f, 800, 600, {544, 464, 252, 132}},
      {-40, -40, 800, 600, {4, 4, 252, 132}},
      {100, 50, 240, 600, {4, 50, 252, 132}},       // narrower than 260: pinned at 4
      {kNaN, kNaN, 800, 600, {544, 464, 252, 132}}, // NaN anchor: as far as allowed
      {100, 50, kNaN, kNaN, {4, 4, 252, 132}},      // NaN window: the height stays the content's
      {kInf, -kInf, 800, 600, {544, 4, 252, 132}},
      {kNaN, 50, kInf, 600, {4, 50, 252, 132}},     // nothing finite to clamp to: 4
      {100, 50, 800, 100, {100, 4, 252, 92}},       // taller than the window: capped at h − 8
      {100, 50, 800, 0, {100, 4, 252, 2}},          // no room at all: 0 high, but its 1 px border
  };
  // The mount stays at 800 × 600 while the request carries the size of the case, so NaN and
  // infinite sizes reach only the placement code and never the layout's own root.
  for (const Case& c : cases) {
    Montaje m(context_menu_view_ex(menu(five, c.x, c.y, c.w, c.h), {}), 800, 600);
    EXPECT_EQ(main_panel(m), c.want) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
    // The direct result may differ from the laid-out one: for the window of height 0 it is 0 high,
    // where the mounted box measures 2. That is why only finiteness and sign are asserted here.
    const MenuPlacement p = place_menu(five, false, c.x, c.y, c.w, c.h, 1, std::nullopt);
    EXPECT_TRUE(std::isfinite(p.main.x) && std::isfinite(p.main.y) && std::isfinite(p.main.h));
    EXPECT_GE(p.main.h, 0);
  }
}

// The slide runs from 8 px at progress 0 down to none at 1, while the alpha equals the clamped
// progress.
TEST(ContextMenuPlacement, ProgressSlidesAndFades) {
  struct Case {
    float progress, dy, alpha;
  };
  // −3 behaves as 0 and 7 as 1. NaN counts as fully open, so a broken animation value shows the
  // menu instead of hiding it.
  const Case cases[] = {{1, 0, 1}, {0, 8, 0}, {0.5f, 4, 0.5f}, {-3, 8, 0}, {7, 0, 1}, {kNaN, 0, 1}};
  for (const Case& c : cases) {
    ContextMenuOptions<Msg> o;
    o.progress = c.progress;
    Montaje m(context_menu_view_ex(menu(edit_rows(), 100, 50), o), 800, 600);
    EXPECT_EQ(main_panel(m).y, 50 + c.dy) << c.progress;
    // Only the backdrop is given an alpha; the panel is its child and has none of its own.
    EXPECT_EQ(*m.node(0).alpha, c.alpha) << c.progress;
  }
}

// Follows one titled menu from the outer box inwards, with numbers that each build on the one
// before: box, body, header, then row after row.
TEST(ContextMenu, EditMenuRowsHeaderAndBackdrop) {
  ContextMenu<Msg> request = menu(edit_rows(), 100, 50);
  request.title = "Edición";
  Montaje m(context_menu_view_ex(std::move(request), {}), 800, 600);
  // 7 × 32 + 2 × 11 + 14 + 26.
  EXPECT_EQ(main_panel(m), (nivora_layout::Rect{100, 50, 252, 286}));
  const MountedNode& box = m.node(1);
  EXPECT_EQ(box.background, palette().panel_bg);
  EXPECT_EQ(box.radius, 10);
  // Asserted and not merely expected, because the following lines dereference the shadow.
  ASSERT_TRUE(box.rare->shadow);
  EXPECT_EQ(box.rare->shadow->blur, 18);
  EXPECT_EQ(box.rare->shadow->dy, 7);
  EXPECT_EQ(box.rare->shadow->spread, -2);
  EXPECT_EQ(box.rare->shadow->colour, (Color{0, 0, 0, 56 / 255.0f}));
  // The box's padding of 1 px takes 2 px from each dimension: 252 × 286 becomes 250 × 284.
  EXPECT_EQ(m.rect(2), (nivora_layout::Rect{101, 51, 250, 284}));  // the body inside the 1 px box
  EXPECT_EQ(m.node(2).radius, 9);
  EXPECT_TRUE(m.node(2).painter);
  // The header spans the body's content box; its text starts where labels start.
  EXPECT_EQ(m.rect(3), (nivora_layout::Rect{107, 57, 238, 26}));
  const auto header_text_node = texts_under(m, 3);
  ASSERT_EQ(header_text_node.size(), 1u);
  EXPECT_EQ(m.node(header_text_node[0]).text->size, 9.5f);
  EXPECT_EQ(m.node(header_text_node[0]).text->colour, palette().header);
  EXPECT_EQ(m.rect(header_text_node[0]).x, 107 + 41);
  // Seven and not nine: the two separators are built without the MenuItem role.
  const auto rows = rows_of(m);
  ASSERT_EQ(rows.size(), 7u);
  // The first row starts at 50 + 1 + 6 = 57, the anchor plus border and body padding, and then
  // comes the 26 px header.
  float y = 57 + 26;
  const float heights[] = {32, 32, 11, 32, 32, 32, 32, 11, 32};
  std::size_t r = 0;
  for (int k = 0; k < 9; ++k) {
    // `rows` has no entries for separators, so `r` advances only on a 32 px height while `y`
    // advances on both kinds.
    if (heights[k] == 32) {
      EXPECT_EQ(m.rect(rows[r]), (nivora_layout::Rect{107, y, 238, 32})) << k;
      ++r;
    }
    y += heights[k];
  }
  // Labels start after 10 + 3 + 2 + 24 + 2 px.
  EXPECT_EQ(m.rect(texts_under(m, rows[0])[1]).x, 107 + 41);
  const MountedNode& backdrop = m.node(0);
  EXPECT_EQ(m.rect(0), (nivora_layout::Rect{0, 0, 800, 600}));
  EXPECT_EQ(backdrop.background, palette().backdrop);
  EXPECT_EQ(backdrop.semantics->role, SemanticRole::Button);
  EXPECT_EQ(*backdrop.semantics->label, "Cerrar el menú");
  std::vector<std::string> labels;
  // Comparing the labels as a list also proves that the rows were built in the order of the items.
  for (std::size_t i : rows) labels.push_back(Montaje::label_of(m.node(i)));
  EXPECT_EQ(labels, (std::vector<std::string>{"Deshacer", "Rehacer", "Cortar", "Copiar", "Pegar", "Eliminar",
                                              "Seleccionar todo"}));
}

// Sends a synthetic click and a pointer entry to each row of an edit menu, and compares the
// messages with those the callbacks would build.
TEST(ContextMenu, ClicksAndHoversYieldTheCallersMessages) {
  std::vector<ContextMenuItem> items = edit_rows();
  items[1].enabled = false;  // "Rehacer"
  // No submenu is opened in the options, so this only changes the flag in the row's hover message;
  // a click on the row still yields an ordinary Pick.
  items[5].submenu = {row("uno"), row("dos")};
  ContextMenuOptions<Msg> o;
  o.on_hover = hover();
  Montaje m(context_menu_view_ex(menu(items, 100, 50), o), 800, 600);
  const auto rows = rows_of(m);
  // Maps the k-th mounted row to its index in the item list. Messages carry the list index, in
  // which separators count: "Cortar" is the third row on screen but reports 3.
  const std::size_t built[] = {0, 1, 3, 4, 5, 6, 8};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto r = m.rect(rows[k]);
    // 16 px down is the middle of a 32 px row, and 120 px across is well inside its 238 px width.
    const auto click = m.click(r.x + 120, r.y + 16);
    ASSERT_TRUE(click);
    const auto enter = m.pointer_enter(r.x + 120, r.y + 16);
    if (built[k] == 1) {
      EXPECT_EQ(click->as<Msg>(), Msg{Dismiss{}});  // a disabled row reacts to nothing: the backdrop takes it
      EXPECT_FALSE(enter);
      EXPECT_EQ(m.node(rows[k]).semantics->disabled, true);
      EXPECT_FALSE(m.node(rows[k]).hover_background);
    } else {
      EXPECT_EQ(click->as<Msg>(), Msg{Pick{built[k]}});
      ASSERT_TRUE(enter);
      EXPECT_EQ(enter->as<Msg>(), Msg{(Hover{built[k] == 5, built[k]})});
      EXPECT_EQ(m.node(rows[k]).semantics->disabled, false);
      EXPECT_EQ(m.node(rows[k]).hover_background, palette().hover_bg);
    }
  }
  // This point is left of the panel, which starts at x = 100, and below its end at 50 + 260 = 310.
  EXPECT_EQ(m.click(50, 500)->as<Msg>(), Msg{Dismiss{}});
  // A separator is no row: a click on it falls through to the backdrop.
  EXPECT_EQ(m.click(200, 57 + 64 + 5)->as<Msg>(), Msg{Dismiss{}});
}

// Runs each row state through both the mounted view and `row_colours`, so a mistake in passing the
// colours on to the nodes shows up as well as one in choosing them.
TEST(ContextMenu, RowColoursPerState) {
  const ContextMenuPalette p = palette();
  struct Case {
    const char* name;
    ContextMenuItem item;
    bool active;
    Color label, shortcut, glyph;
  };
  // The combined states pin down the precedence: "disabled active" stays wholly muted, and "danger
  // active" changes only the glyph. "unchecked" has a glyph set that is not shown, yet its colour
  // is still the plain glyph colour.
  const Case cases[] = {
      {"disabled", {.label = "x", .shortcut = "k", .glyph = "•", .enabled = false}, false, p.disabled, p.disabled, p.disabled},
      {"disabled active", {.label = "x", .shortcut = "k", .glyph = "•", .enabled = false}, true, p.disabled, p.disabled, p.disabled},
      {"danger", {.label = "x", .shortcut = "k", .glyph = "•", .danger = true}, false, p.danger, p.shortcut, p.glyph},
      {"danger active", {.label = "x", .shortcut = "k", .glyph = "•", .danger = true}, true, p.danger, p.shortcut, p.accent},
      {"danger checked", {.label = "x", .shortcut = "k", .danger = true, .checked = true}, false, p.danger, p.shortcut, p.accent},
      {"active", {.label = "x", .shortcut = "k", .glyph = "•"}, true, p.text_active, p.text_active, p.accent},
      {"normal", {.label = "x", .shortcut = "k", .glyph = "•"}, false, p.text, p.shortcut, p.glyph},
      {"checked", {.label = "x", .shortcut = "k", .checked = true}, false, p.text, p.shortcut, p.accent},
      {"unchecked", {.label = "x", .shortcut = "k", .glyph = "•", .checked = false}, false, p.text, p.shortcut, p.glyph},
  };
  for (const Case& c : cases) {
    ContextMenu<Msg> request = menu({c.item}, 100, 50);
    // The menu holds a single item, so its index is 0 and −1 leaves it inactive.
    request.active = c.active ? 0 : -1;
    Montaje m(context_menu_view_ex(std::move(request), {}), 800, 600);
    const std::size_t r = rows_of(m).at(0);
    const auto parts = m.children(r);  // accent bar, glyph column, label, shortcut
    // The fourth part exists only because each case sets a shortcut; a row with neither shortcut
    // nor submenu has three children, and reading parts[3] would then be out of range.
    ASSERT_EQ(parts.size(), 4u) << c.name;
    EXPECT_EQ(glyph_colour(m, parts[1]), c.glyph) << c.name;
    EXPECT_EQ(m.node(parts[2]).text->colour, c.label) << c.name;
    EXPECT_EQ(m.node(parts[3]).text->colour, c.shortcut) << c.name;
    const RowColours rc = row_colours(c.item, c.active, p);
    EXPECT_EQ(rc.label, c.label) << c.name;
    // Backgrounds and the accent bar: only on an enabled active row.
    const bool lit = c.active && c.item.enabled;
    // An active but disabled row must have no background at all, so the comparison is with an
    // absent value and not with some neutral colour.
    EXPECT_EQ(m.node(r).background, lit ? std::optional<Color>(p.active_bg) : std::nullopt) << c.name;
    // In pre-order r + 1 is the row's first child, the accent bar. The bar is built in inactive
    // rows too, without a background, so that labels do not move when the active row changes.
    EXPECT_EQ(m.node(r + 1).background, lit ? std::optional<Color>(p.accent) : std::nullopt) << c.name;
    EXPECT_EQ(m.rect(r + 1).w, 3);
    // 55 % of the 32 px row is 17.6; the tolerance leaves room for a layout rounded to whole
    // pixels.
    EXPECT_NEAR(m.rect(r + 1).h, 17.6f, 0.5f);
  }
}

// Each title is checked as a plain string and then as the text of the mounted header.
TEST(ContextMenu, HeaderIsUpperCasedWithTheFullMapping) {
  struct Case {
    const char* title;
    const char* shown;
  };
  // The ligature and "ß" each grow into two letters, which a mapping from one character to one
  // character cannot do. The lone byte 0xFF is invalid UTF-8 and comes out as the three bytes that
  // encode U+FFFD.
  const Case cases[] = {{"Edición", "EDICIÓN"}, {"é", "É"},          {"ﬁn", "FIN"},  {"straße", "STRASSE"},
                        {"", ""},               {"ya EN MAYÚSCULAS", "YA EN MAYÚSCULAS"}, {"\xff", "\xef\xbf\xbd"}};
  for (const Case& c : cases) {
    EXPECT_EQ(header_text(c.title), c.shown) << c.title;
    ContextMenu<Msg> request = menu({row("a")}, 10, 10);
    request.title = c.title;
    Montaje m(context_menu_view_ex(std::move(request), {}), 400, 300);
    const auto texts = texts_under(m, 3);
    // Holds for the empty title too: the builder tests whether a title is present and not whether
    // it has characters, so an empty one still gets a header row with a text node.
    ASSERT_EQ(texts.size(), 1u);
    // The view sanitises its text: an invalid byte shows as U+FFFD either way.
    EXPECT_EQ(m.node(texts[0]).text->text, c.shown) << c.title;
  }
}

// Compares the text chosen for the glyph column with what is really built there, which depends on
// whether that text names an icon.
TEST(ContextMenu, GlyphColumnShowsIconsOrText) {
  // Glyphs that name an icon are drawn as the icon, 15 × 15 in the glyph
  // colour; others are text at size 13, centred in the 24 px column.
  struct Case {
    // `text` is what `glyph_text` must return; an absent `icon` means that this text is shown as
    // it stands.
    ContextMenuItem item;
    std::string text;
    std::optional<nivora_icons::Icon> icon;
  };
  // In the last cases `checked` takes over: false hides the "★", so no icon is looked up for it,
  // and true replaces "↩" with "✓", which does name an icon although "↩" does not.
  const Case cases[] = {{{.label = "a", .glyph = "⧉"}, "⧉", nivora_icons::Icon::Copy},
                        {{.label = "a", .glyph = "⎘"}, "⎘", nivora_icons::Icon::Copy},
                        {{.label = "a", .glyph = "✗"}, "✗", nivora_icons::Icon::X},
                        {{.label = "a", .glyph = "★"}, "★", nivora_icons::Icon::Sparkle},
                        {{.label = "a", .glyph = "↩"}, "↩", std::nullopt},
                        {{.label = "a", .glyph = "✂"}, "✂", std::nullopt},
                        {{.label = "a", .glyph = "★", .checked = false}, "", std::nullopt},
                        {{.label = "a", .glyph = "↩", .checked = true}, "✓", nivora_icons::Icon::Check},
                        {{.label = "a"}, "", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(glyph_text(c.item), c.text);
    Montaje m(context_menu_view_ex(menu({c.item}, 10, 10), {}), 400, 300);
    const std::size_t r = rows_of(m).at(0);
    const std::size_t column = m.children(r).at(1);
    EXPECT_EQ(m.rect(column).w, 24) << c.text;
    // For an icon this child is the sizing box, with the icon's own node inside it; for text it is
    // the text node itself. An empty glyph still produces a text node, so the column is never
    // without a child.
    const std::size_t inside = m.children(column).at(0);
    if (c.icon) {
      EXPECT_FALSE(m.node(inside).text) << c.text;
      EXPECT_EQ(m.rect(inside).w, 15) << c.text;
      EXPECT_EQ(m.rect(inside).h, 15) << c.text;
      EXPECT_NEAR(m.rect(inside).x, m.rect(column).x + 4.5f, 0.5f) << c.text;  // centred, to the pixel
      const std::size_t icon = m.children(inside).at(0);
      EXPECT_EQ(m.rect(icon), m.rect(inside));
      // Its painter strokes the icon in the glyph colour.
      plat::scene::Scene scene;
      const auto at = m.rect(icon);
      m.node(icon).painter(scene, nivora_widget_testing::typesetter(), at.x, at.y, at.w, at.h);
      const auto d = nivora_widget_testing::drawn(scene);
      // Stops the test before d[0] is read from an empty list.
      ASSERT_FALSE(d.empty()) << c.text;
      EXPECT_TRUE(d[0].stroke);
      // The rows here are inactive, so the expected colour is the plain glyph colour, except for
      // the checked row, which takes the accent.
      EXPECT_EQ(glyph_colour(m, column), row_colours(c.item, false, palette()).glyph);
    } else {
      ASSERT_TRUE(m.node(inside).text) << c.text;
      EXPECT_EQ(m.node(inside).text->text, c.text);
      EXPECT_EQ(m.node(inside).text->size, 13);
      EXPECT_EQ(m.node(inside).text->align, nivora_compositor::view::TextAlign::Center);
    }
  }
}

TEST(ContextMenu, ActiveOutOfRangeMarksNothing) {
  // Nine rows have the indices 0 to 8, so 9 is the first one past the end. The negative values
  // matter because the builder compares as unsigned and must rule out negatives before the cast.
  for (std::int64_t active : {-5, -1, 9, 999}) {
    ContextMenu<Msg> request = menu(edit_rows(), 100, 50);
    request.active = active;
    Montaje m(context_menu_view_ex(std::move(request), {}), 800, 600);
    // Only the active row is given a background of its own; the hover colour is a separate field
    // and does not count here.
    for (std::size_t r : rows_of(m)) EXPECT_FALSE(m.node(r).background) << active;
  }
  ContextMenu<Msg> request = menu(edit_rows(), 100, 50);
  request.active = 3;
  Montaje m(context_menu_view_ex(std::move(request), {}), 800, 600);
  // Item 3 is the third row with the MenuItem role, because the separator at index 2 has none;
  // hence [2] for an active index of 3.
  EXPECT_EQ(m.node(rows_of(m)[2]).background, palette().active_bg);
}

// Checks the submenu's rectangle and messages where there is room, then the two cases in which the
// window edge forces it elsewhere.
TEST(ContextMenu, SubmenuBesideItsParent) {
  // The separator before the parent makes its list index (2) differ from its position among the
  // mounted rows (1), so mixing up the two would be noticed.
  std::vector<ContextMenuItem> items = {row("Abrir"), separator(), row("Recientes"), row("Cerrar")};
  items[2].submenu = {row("uno.txt"), separator(), row("dos.txt")};
  // A third level is given on purpose: the options can name only a top-level row, so nothing can
  // open it.
  items[2].submenu[2].submenu = {row("nunca se abre")};
  ContextMenuOptions<Msg> o;
  o.open_submenu = 2;
  o.on_pick_sub = pick_sub();
  o.on_hover = hover();
  Montaje m(context_menu_view_ex(menu(items, 100, 50), o), 800, 600);
  // The backdrop's children are the main panel and, after it, the submenu panel. The submenu is
  // not nested in its parent row.
  ASSERT_EQ(m.children(0).size(), 2u);
  const std::size_t sub = m.children(0)[1];
  // Top: y + 7 + the rows above the parent (32 + 11); height 2 × 32 + 11 + 14.
  EXPECT_EQ(m.rect(sub), (nivora_layout::Rect{100 + 252 - 6, 50 + 7 + 43, 252, 89}));
  const auto parent_row = rows_of(m)[1];
  EXPECT_EQ(m.rect(parent_row).y, m.rect(sub).y);  // the panel's top lines up with the parent row
  const auto texts = texts_under(m, parent_row);
  EXPECT_EQ(m.node(texts.back()).text->text, "›");
  // Submenu rows: parent and row index, never active, no hover message.
  std::vector<std::size_t> sub_rows;
  // In pre-order the submenu's nodes come after its root and the main panel's come before it, so
  // comparing indices is enough to tell the two sets of rows apart.
  for (std::size_t r : rows_of(m))
    if (r > sub) sub_rows.push_back(r);
  ASSERT_EQ(sub_rows.size(), 2u);
  const auto r0 = m.rect(sub_rows[0]), r1 = m.rect(sub_rows[1]);
  // The point lies at x = 346 + 7 + 60 = 413, past the main panel's right edge at 352, so the 6 px
  // overlap between the panels plays no part.
  EXPECT_EQ(m.click(r0.x + 60, r0.y + 10)->as<Msg>(), Msg{(PickSub{2, 0})});
  // The second visible row reports 2 because the separator counts in submenu indices as well.
  EXPECT_EQ(m.click(r1.x + 60, r1.y + 10)->as<Msg>(), Msg{(PickSub{2, 2})});
  // The builder passes an empty hover callback for submenu rows, although the options of this menu
  // have one set.
  EXPECT_FALSE(m.pointer_enter(r0.x + 60, r0.y + 10));
  EXPECT_EQ(m.node(texts_under(m, sub_rows[1]).back()).text->text, "›");  // shown, but opens nothing

  // Near the right edge it opens to the left, overlapping the panel by 6 px.
  Montaje left(context_menu_view_ex(menu(items, 500, 50), o), 800, 600);
  // On the right it would start at 746 and need 746 + 252 + 4 = 1002 px, more than the 800 there
  // are.
  EXPECT_EQ(left.rect(left.children(0)[1]).x, 500 - 252 + 6);
  // Near the bottom it is kept 4 px inside the window.
  Montaje low(context_menu_view_ex(menu(items, 100, 500), o), 800, 600);
  const auto low_sub = low.rect(low.children(0)[1]);
  // The main panel is 121 high and moves up to 475, which puts the parent row at 525; the 89 px
  // submenu is then clamped to 600 − 89 − 4 = 507 and ends at 596.
  EXPECT_EQ(low_sub.y + low_sub.h, 596);
}

// A submenu needs a callback for its picks and an open index that is in range and names a row with
// a submenu; the cases break these conditions one at a time.
TEST(ContextMenu, SubmenuShownOnlyWhenAsked) {
  std::vector<ContextMenuItem> items = {row("a"), row("b")};
  items[0].submenu = {row("c")};
  struct Case {
    std::optional<std::size_t> open;
    bool with_callback;
    bool shown;
  };
  // Row 1 exists but has no submenu, 2 is the first index past the end, and 999 lies far beyond
  // it. None of them is an error: the menu is simply shown without a second panel.
  const Case cases[] = {{0, true, true}, {0, false, false}, {1, true, false}, {2, true, false},
                        {999, true, false}, {std::nullopt, true, false}};
  for (const Case& c : cases) {
    ContextMenuOptions<Msg> o;
    o.open_submenu = c.open;
    if (c.with_callback) o.on_pick_sub = pick_sub();
    Montaje m(context_menu_view_ex(menu(items, 100, 50), o), 800, 600);
    // 77 appears only in the failure message, for the case in which no row is open.
    EXPECT_EQ(m.children(0).size(), c.shown ? 2u : 1u) << c.open.value_or(77) << c.with_callback;
  }
}

TEST(ContextMenu, ZeroAndAThousandRows) {
  Montaje empty(context_menu_view_ex(menu({}, 100, 50), {}), 800, 600);
  // With no rows only the border and padding remain: 2 × (1 + 6) = 14.
  EXPECT_EQ(main_panel(empty).h, 14);
  ContextMenu<Msg> titled = menu({}, 100, 50);
  titled.title = "Vacío";
  Montaje header_only(context_menu_view_ex(std::move(titled), {}), 800, 600);
  // The header adds its 26 px to those 14.
  EXPECT_EQ(main_panel(header_only).h, 40);
  EXPECT_TRUE(rows_of(header_only).empty());

  std::vector<ContextMenuItem> many;
  for (int i = 0; i < 1000; ++i) many.push_back(row("fila " + std::to_string(i)));
  Montaje m(context_menu_view_ex(menu(std::move(many), 100, 50), {}), 800, 600);
  // The content would be 1000 × 32 + 14 = 32014 px high. It is capped at 600 − 8 = 592, and the
  // anchor's y of 50 is pulled up to 600 − 592 − 4 = 4.
  EXPECT_EQ(main_panel(m), (nivora_layout::Rect{100, 4, 252, 592}));
  const auto rows = rows_of(m);
  // The panel has no limit on the number of rows: the ones that do not fit are still built.
  ASSERT_EQ(rows.size(), 1000u);
  EXPECT_LT(m.rect(rows[0]).h, 32);  // the rows shrink, as far as their text lets them
}

TEST(ContextMenu, RowsShrinkToFitAShortWindow) {
  // 7 × 32 + 2 × 11 + 14 = 260 in a window of 200: the panel is 192 high.
  Montaje m(context_menu_view_ex(menu(edit_rows(), 100, 50, 800, 200), {}), 800, 200);
  EXPECT_EQ(main_panel(m), (nivora_layout::Rect{100, 4, 252, 192}));
  const auto rows = rows_of(m);
  // The last row must end above the bottom padding and border, 6 + 1 px, so at 189 at the latest.
  // The rows share 192 − 14 = 178 px where they would like 246.
  EXPECT_LE(m.rect(rows.back()).y + m.rect(rows.back()).h, 4 + 192 - 7);
  for (std::size_t r : rows) EXPECT_LT(m.rect(r).h, 32);
}

// Compares two rendered menus with a stored picture, which covers what the node checks cannot see,
// such as shadows, the body's painter and the fade.
TEST(ContextMenuGallery, MatchesTheGolden) {
  // Brings the row states together in one menu: active, disabled, separator, checked, unchecked,
  // with submenu and danger, with icons, text and nothing in the glyph column.
  std::vector<ContextMenuItem> items = {
      {.label = "Deshacer", .shortcut = "Ctrl+Z", .glyph = "↩"},
      {.label = "Rehacer", .shortcut = "Ctrl+Y", .glyph = "↪", .enabled = false},
      separator(),
      {.label = "Copiar", .shortcut = "Ctrl+C", .glyph = "⧉"},
      {.label = "Mostrar rejilla", .checked = true},
      {.label = "Mostrar pistas", .glyph = "★", .checked = false},
      {.label = "Exportar"},
      {.label = "Eliminar", .shortcut = "Supr", .glyph = "✗", .danger = true},
  };
  items[6].submenu = {row("PNG"), row("SVG", "Ctrl+E")};
  // The request repeats the mount's 540 × 300. The submenu starts at 12 + 246 = 258 and needs 514
  // px, so it still opens to the right; its top at 216 is just within the limit of 300 − 78 − 4 =
  // 218.
  ContextMenu<Msg> request = menu(std::move(items), 12, 12, 540, 300);
  request.title = "Edición";
  request.active = 0;
  ContextMenuOptions<Msg> o;
  // Item 6 is "Exportar"; without the pick callback set on the next line its submenu would not be
  // drawn.
  o.open_submenu = 6;
  o.on_pick_sub = pick_sub();
  Montaje m(context_menu_view_ex(std::move(request), o), 540, 300);
  const auto rows = rows_of(m);
  std::vector<plat::raster::RgbaImage> shots;
  // Row 4 among the MenuItem nodes is item 5 of the list, because of the separator at index 2.
  shots.push_back(m.render(540, 300, Color{0.55f, 0.57f, 0.6f, 1}, rows[4]));  // "Mostrar pistas" under the pointer

  ContextMenuOptions<Msg> half;
  half.progress = 0.5f;
  // Half open, the 260 px panel is drawn 4 px below its anchor at half alpha; it fits the window
  // without being clamped, so the slide is the only shift in the picture.
  Montaje fading(context_menu_view_ex(menu(edit_rows(), 12, 12, 280, 300), half), 280, 300);
  shots.push_back(fading.render(280, 300, Color{0.55f, 0.57f, 0.6f, 1}));
  const auto image = nivora_widget_testing::beside(shots, 4, Color{1, 1, 1, 1});
  EXPECT_EQ(nivora_widget_testing::check_png_golden(plat::testing::library_source_dir() / "tests" / "golden", "context-menu", image), "");
}

}  // namespace
