// The select field built, mounted and laid out for real: the trigger's boxes
// and open message, the open list's rows, states and colours, its placement
// for anchors and window sizes, the messages of synthetic clicks and hovers,
// and a gallery rendered offscreen against PNG goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "nivora_widget_select/nivora_widget_select.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"

namespace {

// Text is measured and drawn with the embedded faces only.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using plat::testing::kInf;
using plat::testing::kNaN;
using namespace nivora_widget_select;
using nivora_compositor::view::SemanticRole;
using nivora_widget_testing::Montaje;
using nivora_widget_testing::MountedNode;
namespace fg = plat::flexgrid;


struct Open {
  float x, y, w;
  friend bool operator==(const Open&, const Open&) = default;
};
struct Dismiss {
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};
struct Pick {
  std::size_t index;
  friend bool operator==(const Pick&, const Pick&) = default;
};
struct Hover {
  std::size_t position;
  friend bool operator==(const Hover&, const Hover&) = default;
};
struct Retry {
  friend bool operator==(const Retry&, const Retry&) = default;
};
using Msg = std::variant<Open, Dismiss, Pick, Hover, Retry>;
using V = View<Msg>;

// A dark theme whose fields all differ, so that every colour check is sharp.
SelectPalette palette() {
  return {.field = Color{0.16f, 0.18f, 0.22f, 1}, .field_open = Color{0.20f, 0.23f, 0.28f, 1},
          .status_bg = Color{0.12f, 0.13f, 0.16f, 1}, .option_hover = Color{0.24f, 0.27f, 0.34f, 1},
          .option_active = Color{0.18f, 0.30f, 0.50f, 1}, .text = Color{0.90f, 0.90f, 0.92f, 1},
          .text_active = Color{1, 1, 1, 1}, .muted = Color{0.55f, 0.58f, 0.65f, 1},
          .placeholder = Color{0.45f, 0.47f, 0.52f, 1}, .error = Color{1, 0.45f, 0.45f, 1},
          .accent = Color{1, 0.70f, 0.25f, 1}, .panel_bg = Color{0.30f, 0.32f, 0.38f, 1},
          .border_open = Color{0.95f, 0.65f, 0.20f, 1}, .backdrop = Color{0, 0, 0, 64 / 255.0f},
          .panel = {.base = Color{0.10f, 0.11f, 0.14f, 1}, .highlight = Color{1, 0.7f, 0.25f, 1}, .radius = 10,
                    .highlight_strength = 0, .lift = 0.03f},
          .radius = 10};
}

const std::vector<SelectItem> kLevels = {{.label = "llano"}, {.label = "cuesta"}, {.label = "ladera"},
                                         {.label = "filo"}, {.label = "hondo"}};
const std::vector<std::size_t> kFive = {0, 1, 2, 3, 4};

SelectMenu<Msg> menu(std::span<const SelectItem> items, std::span<const std::size_t> order, float x = 100,
                     float y = 60, float w = 800, float h = 600) {
  return {.status = {SelectStatus::Ready{items}},
          .on_dismiss = Dismiss{},
          .order = order,
          .on_pick = SharedFn<Msg(std::size_t)>([](std::size_t i) { return Msg{Pick{i}}; }),
          .palette = palette(),
          .x = x,
          .y = y,
          .window_w = w,
          .window_h = h,
          .width = 200};
}

auto opener() {
  return SharedFn<Msg(float, float, float)>([](float x, float y, float w) { return Msg{Open{x, y, w}}; });
}

// The trigger at (20, 30) in a 300 px wide column.
Montaje trigger(const SelectItem* option, std::string_view placeholder, bool open,
                std::optional<float> width = std::nullopt) {
  return Montaje(V{}.column().size(fg::px(340), fg::px(100)).padding(30, 20, 0, 20).child(
                     select_trigger_view<Msg>(option, placeholder, open, width, palette(), opener())),
                 340, 100);
}

// Positions of the option rows (role Button, under the panel).
std::vector<std::size_t> option_rows(const Montaje& m) { return m.with_role(SemanticRole::Button); }

TEST(SelectTrigger, ClosedFieldWithAnOption) {
  Montaje m = trigger(&kLevels[2], "en que nivel empieza", false);
  const std::size_t box = 1;
  EXPECT_EQ(m.rect(box), (nivora_layout::Rect{20, 30, 300, 33}));
  const MountedNode& b = m.node(box);
  EXPECT_EQ(b.semantics->role, SemanticRole::Button);
  EXPECT_EQ(*b.semantics->label, "ladera");
  EXPECT_EQ(b.semantics->pressed, false);
  EXPECT_EQ(b.background, palette().panel_bg);
  EXPECT_EQ(b.radius, 7);
  EXPECT_EQ(m.rect(2), (nivora_layout::Rect{21, 31, 298, 31}));  // 1 px border
  EXPECT_EQ(m.node(2).background, palette().field);
  EXPECT_EQ(m.node(2).hover_background, palette().field_open);
  // Label then the arrow cell at the right end, inside the 8 px padding.
  const auto kids = m.children(2);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(m.node(kids[0]).text->text, "ladera");
  EXPECT_EQ(m.node(kids[0]).text->colour, palette().text);
  EXPECT_EQ(m.rect(kids[0]).x, 31);
  EXPECT_EQ(m.rect(kids[1]).w, 16);
  EXPECT_EQ(m.rect(kids[1]).x + 16, 319 - 8);
  EXPECT_EQ(m.node(m.children(kids[1])[0]).text->text, "▾");
  // A click anywhere on the field opens the list under it, as wide as it.
  for (auto [x, y] : {std::pair{25.0f, 35.0f}, {300.0f, 60.0f}, {160.0f, 45.0f}}) {
    auto msg = m.click(x, y);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->as<Msg>(), Msg{(Open{20, 63, 300})});
  }
  EXPECT_FALSE(m.click(10, 45));
}

TEST(SelectTrigger, OpenPlaceholderAndBareStates) {
  Montaje open = trigger(nullptr, "en que nivel empieza", true, 180);
  EXPECT_EQ(open.rect(1).w, 180);
  EXPECT_EQ(open.node(1).background, palette().border_open);
  EXPECT_EQ(open.node(1).semantics->pressed, true);
  EXPECT_EQ(*open.node(1).semantics->label, "en que nivel empieza");
  EXPECT_EQ(open.node(2).background, palette().field_open);
  const auto kids = open.children(2);
  EXPECT_EQ(open.node(kids[0]).text->colour, palette().placeholder);
  EXPECT_EQ(open.node(open.children(kids[1])[0]).text->text, "▴");

  // Neither option nor placeholder: only the arrow, filling the field.
  Montaje bare = trigger(nullptr, "", false);
  const auto only = bare.children(2);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(bare.rect(only[0]).x, bare.rect(2).x);
  EXPECT_EQ(bare.rect(only[0]).w, bare.rect(2).w);

  // Gutter glyph and badge around the label.
  const SelectItem rich{.label = "filo", .glyph = "◆", .badge = SelectBadge{SelectBadge::Count{3, BadgeKind::Red}}};
  Montaje full = trigger(&rich, "", false);
  const auto parts = full.children(2);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(full.rect(parts[0]).w, 22);
  EXPECT_EQ(full.node(parts[0]).text->colour, palette().muted);
  EXPECT_EQ(full.node(parts[2]).semantics->role, SemanticRole::Status);
}

TEST(SelectList, FiveLevelsPanelRowsAndMessages) {
  const std::vector<std::size_t> selected = {3};
  SelectMenu<Msg> request = menu(kLevels, kFive);
  request.selected = selected;
  Montaje m(select_menu_view(request), 800, 600);
  EXPECT_EQ(m.rect(0), (nivora_layout::Rect{0, 0, 800, 600}));
  EXPECT_EQ(m.rect(1), (nivora_layout::Rect{100, 60, 200, 184}));  // 5 × 34 + 14
  EXPECT_EQ(m.node(1).background, palette().panel_bg);
  EXPECT_FALSE(m.node(1).rare->shadow);
  const auto rows = option_rows(m);
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    const auto r = m.rect(rows[k]);
    EXPECT_EQ(r.x, 107);
    EXPECT_EQ(r.w, 186);
    EXPECT_NEAR(r.h, 34, 2) << k;  // the 2 px gaps are absorbed by the rows
    EXPECT_EQ(Montaje::label_of(m.node(rows[k])), kLevels[k].label);
    EXPECT_EQ(m.node(rows[k]).semantics->pressed, k == 3);
    auto msg = m.click(r.x + 40, r.y + r.h / 2);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->as<Msg>(), Msg{Pick{k}});
  }
  EXPECT_EQ(m.click(5, 5)->as<Msg>(), Msg{Dismiss{}});
  EXPECT_EQ(m.click(102, 100)->as<Msg>(), Msg{Dismiss{}});  // the panel's border is no option
  // The check mark of the selected option, in the accent colour.
  const auto check = m.find([](const MountedNode& n) { return n.text && n.text->text == "✓"; });
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(m.node(check[0]).text->colour, palette().accent);
  EXPECT_GT(m.rect(check[0]).y, m.rect(rows[3]).y);
  EXPECT_LT(m.rect(check[0]).y, m.rect(rows[3]).y + 34);
}

TEST(SelectList, RebuiltFramesKeepTheirLayout) {
  // Frames as the runtime makes them (re-mounted onto the last frame's
  // layout) agree with a fresh mount.
  const SelectMenu<Msg> request = menu(kLevels, kFive);
  nivora_widget_testing::Marcos frames(800, 600);
  const std::size_t nodes = frames.frame(select_menu_view(request));
  EXPECT_EQ(frames.frame(select_menu_view(request)), nodes);
  EXPECT_EQ(Montaje(select_menu_view(request), 800, 600).size(), nodes);
}

TEST(SelectList, ActiveCountsPositionsInTheOrder) {
  const std::vector<SelectItem> items = {{.label = "a"}, {.label = "b"}, {.label = "c"}, {.label = "d"}};
  struct Case {
    std::vector<std::size_t> order;
    std::int64_t active;
    std::vector<std::string> rows;
    std::optional<std::string> lit;
  };
  const Case cases[] = {
      {{3, 1}, 0, {"d", "b"}, "d"},
      {{9, 1}, 1, {"b"}, "b"},            // 9 is skipped but keeps its position
      {{9, 1}, 0, {"b"}, std::nullopt},   // position 0 shows nothing
      {{0, 1, 2}, -5, {"a", "b", "c"}, std::nullopt},
      {{0, 1, 2}, 999, {"a", "b", "c"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SelectMenu<Msg> request = menu(items, c.order);
    request.active = c.active;
    Montaje m(select_menu_view(request), 800, 600);
    const auto rows = option_rows(m);
    std::vector<std::string> labels;
    std::optional<std::string> lit;
    for (std::size_t r : rows) {
      labels.push_back(Montaje::label_of(m.node(r)));
      if (m.node(r).background == palette().option_active) lit = labels.back();
    }
    EXPECT_EQ(labels, c.rows) << c.active;
    EXPECT_EQ(lit, c.lit) << c.active;
  }
}

TEST(SelectList, SelectedDisabledAndHoveredOptions) {
  const std::vector<SelectItem> items = {{.label = "uno"}, {.label = "dos", .enabled = false},
                                         {.label = "tres", .secondary = "con detalle"}};
  const std::vector<std::size_t> order = {0, 1, 2};
  const std::vector<std::size_t> selected = {1};
  SelectMenu<Msg> request = menu(items, order);
  request.selected = selected;
  request.active = 1;  // disabled: not active
  request.on_hover = SharedFn<Msg(std::size_t)>([](std::size_t p) { return Msg{Hover{p}}; });
  Montaje m(select_menu_view(request), 800, 600);
  EXPECT_EQ(m.rect(1).h, 34 + 34 + 46 + 14);
  const auto rows = option_rows(m);
  ASSERT_EQ(rows.size(), 3u);
  const MountedNode& off = m.node(rows[1]);
  EXPECT_FALSE(off.background);
  EXPECT_FALSE(off.hover_background);
  EXPECT_FALSE(off.on_click);
  EXPECT_EQ(off.semantics->pressed, true);
  // Its accent bar stays transparent; its check mark is in the accent colour.
  EXPECT_FALSE(m.node(rows[1] + 1).background);
  const auto r1 = m.rect(rows[1]);
  EXPECT_EQ(m.click(r1.x + 50, r1.y + 10)->as<Msg>(), Msg{Dismiss{}});
  EXPECT_FALSE(m.pointer_enter(r1.x + 50, r1.y + 10));
  const auto r2 = m.rect(rows[2]);
  EXPECT_NEAR(r2.h, 46, 2);
  EXPECT_EQ(m.pointer_enter(r2.x + 50, r2.y + 10)->as<Msg>(), Msg{Hover{2}});
  const auto second = m.find([](const MountedNode& n) { return n.text && n.text->text == "con detalle"; });
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(m.node(second[0]).text->colour, palette().muted);
  EXPECT_EQ(m.node(second[0]).text->size, 11);
}

TEST(SelectList, LoadingErrorAndEmptyStates) {
  const std::vector<std::size_t> none;
  SelectMenu<Msg> loading = menu(kLevels, kFive);
  loading.status = {SelectStatus::Loading{}};
  Montaje a(select_menu_view(loading), 800, 600);
  EXPECT_EQ(a.rect(1).h, 54);
  EXPECT_EQ(a.find([](const MountedNode& n) { return n.text && n.text->text == "Cargando…"; }).size(), 1u);

  SelectMenu<Msg> failed = menu(kLevels, kFive);
  failed.status = {SelectStatus::Error{"sin conexion"}};
  failed.on_retry = Msg{Retry{}};
  failed.searchable = true;
  Montaje b(select_menu_view(failed), 800, 600);
  EXPECT_EQ(b.rect(1).h, 38 + 40 + 14);
  const auto retry = b.find([](const MountedNode& n) { return n.text && n.text->text == "Reintentar"; });
  ASSERT_EQ(retry.size(), 1u);
  EXPECT_EQ(b.rect(retry[0]).w, 74);
  EXPECT_EQ(b.rect(retry[0]).h, 24);
  const auto r = b.rect(retry[0]);
  EXPECT_EQ(b.click(r.x + 10, r.y + 10)->as<Msg>(), Msg{Retry{}});
  EXPECT_EQ(b.find([](const MountedNode& n) { return n.text && n.text->text == "Buscar…"; }).size(), 1u);
  const auto warn = b.find([](const MountedNode& n) { return n.text && n.text->text == "⚠"; });
  ASSERT_EQ(warn.size(), 1u);
  EXPECT_EQ(b.node(warn[0]).text->colour, palette().error);

  SelectMenu<Msg> empty = menu(kLevels, none);
  empty.empty_text = "ningun nivel";
  Montaje c(select_menu_view(empty), 800, 600);
  EXPECT_EQ(c.rect(1).h, 54);
  EXPECT_EQ(c.find([](const MountedNode& n) { return n.text && n.text->text == "ningun nivel"; }).size(), 1u);

  // Every entry out of range: no row at all.
  const std::vector<std::size_t> stray = {7, 8};
  Montaje d(select_menu_view(menu(kLevels, stray)), 800, 600);
  EXPECT_EQ(d.rect(1).h, 14);
  EXPECT_TRUE(option_rows(d).empty());
}

TEST(SelectList, ZeroAndAThousandOptions) {
  std::vector<SelectItem> many(1000);
  std::vector<std::size_t> order(1000);
  for (std::size_t i = 0; i < 1000; ++i) {
    many[i].label = "opcion " + std::to_string(i);
    order[i] = i;
  }
  Montaje m(select_menu_view(menu(many, order, 100, 500)), 800, 600);
  EXPECT_EQ(m.rect(1), (nivora_layout::Rect{100, 4, 200, 34014}));  // never capped; pinned at the top
  EXPECT_EQ(option_rows(m).size(), 1000u);
  const std::vector<SelectItem> nothing;
  Montaje z(select_menu_view(menu(nothing, kFive)), 800, 600);
  EXPECT_EQ(z.rect(1).h, 14);
}

TEST(SelectList, PlacementForAnchorsAndWindows) {
  struct Case {
    float x, y, window_w, window_h, progress;
    nivora_layout::Rect want;
  };
  const Case cases[] = {
      {100, 60, 800, 600, 1, {100, 60, 200, 184}},
      {700, 60, 800, 600, 1, {596, 60, 200, 184}},     // right edge: 4 px inside
      {100, 500, 800, 600, 1, {100, 412, 200, 184}},   // bottom edge: moved up
      {100, 500, 800, 150, 1, {100, 4, 200, 184}},     // taller than the window: never above 4
      {-50, -50, 800, 600, 1, {4, 4, 200, 184}},
      {5000, 5000, 800, 600, 1, {596, 412, 200, 184}},
      {kNaN, kNaN, 800, 600, 1, {596, 412, 200, 184}},  // NaN anchor: as far as allowed
      {100, 60, kNaN, kNaN, 1, {4, 4, 200, 184}},
      {kInf, 60, kInf, 600, 1, {4, 60, 200, 184}},
      {100, 60, 150, 600, 1, {4, 60, 200, 184}},       // narrower than the panel
      {100, 60, 800, 600, 0, {100, 68, 200, 184}},     // closed: 8 px lower
      {100, 60, 800, 600, 0.5f, {100, 64, 200, 184}},
      {100, 60, 800, 600, kNaN, {100, 60, 200, 184}},
  };
  for (const Case& c : cases) {
    Montaje m(select_menu_view(menu(kLevels, kFive, c.x, c.y, c.window_w, c.window_h)), 800, 600);
    SelectMenu<Msg> request = menu(kLevels, kFive, c.x, c.y, c.window_w, c.window_h);
    request.progress = c.progress;
    Montaje p(select_menu_view(request), 800, 600);
    EXPECT_EQ(p.rect(1), c.want) << c.x << "," << c.y << " in " << c.window_w << "x" << c.window_h << " p "
                                 << c.progress;
    const float alpha = std::isnan(c.progress) ? 1 : c.progress;
    EXPECT_EQ(*p.node(0).alpha, alpha);
  }
}

TEST(SelectGallery, MatchesTheGolden) {
  const SelectItem rich{.label = "filo", .glyph = "◆", .badge = SelectBadge{SelectBadge::Text{"nuevo", BadgeKind::Green}}};
  std::vector<V> triggers;
  triggers.push_back(select_trigger_view<Msg>(&kLevels[0], "en que nivel empieza", false, 180.0f, palette(), {}));
  triggers.push_back(select_trigger_view<Msg>(&kLevels[1], "en que nivel empieza", true, 180.0f, palette(), {}));
  triggers.push_back(select_trigger_view<Msg>(nullptr, "en que nivel empieza", false, 180.0f, palette(), {}));
  triggers.push_back(select_trigger_view<Msg>(nullptr, "", false, 180.0f, palette(), {}));
  triggers.push_back(select_trigger_view<Msg>(&rich, "", false, 180.0f, palette(), {}));
  const Color ground{0.06f, 0.07f, 0.09f, 1};
  Montaje fields(V{}.column().size(fg::percent(100), fg::percent(100)).padding(10).gap(0, 8).children(std::move(triggers)),
                 200, 225);
  std::vector<plat::raster::RgbaImage> shots;
  shots.push_back(fields.render(200, 225, ground));

  const std::vector<SelectItem> items = {{.label = "llano"},
                                         {.label = "cuesta", .glyph = "◆"},
                                         {.label = "ladera", .secondary = "empieza en el tercer nivel"},
                                         {.label = "filo", .badge = SelectBadge{SelectBadge::Count{7, BadgeKind::Red}}},
                                         {.label = "hondo", .enabled = false}};
  const std::vector<std::size_t> selected = {2, 4};
  SelectMenu<Msg> list = menu(items, kFive, 10, 10, 220, 260);
  list.selected = selected;
  list.active = 1;
  list.searchable = true;
  list.query = "nivel";
  Montaje open(select_menu_view(list), 220, 260);
  const auto rows = option_rows(open);
  shots.push_back(open.render(220, 260, ground, rows[3]));  // "filo" under the pointer

  SelectMenu<Msg> failed = menu(items, kFive, 10, 10, 220, 150);
  failed.status = {SelectStatus::Error{"no se pudo leer"}};
  failed.on_retry = Msg{Retry{}};
  SelectMenu<Msg> loading = menu(items, kFive, 10, 80, 220, 150);
  loading.status = {SelectStatus::Loading{}};
  Montaje err(select_menu_view(failed), 220, 150);
  Montaje wait(select_menu_view(loading), 220, 150);
  shots.push_back(err.render(220, 75, ground));
  auto lower = wait.render(220, 150, ground);
  lower.pixels.erase(lower.pixels.begin(), lower.pixels.begin() + 75 * 220 * 4);
  lower.height = 75;
  shots.push_back(lower);
  const auto image = nivora_widget_testing::beside(shots, 4, Color{1, 1, 1, 1});
  EXPECT_EQ(nivora_widget_testing::check_png_golden(plat::testing::library_source_dir() / "tests" / "golden", "select", image), "");
}

}  // namespace
