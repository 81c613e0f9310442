// The dock rail mounted and laid out for real: tiles on both sides, their
// states and colours, every handler reached through a synthetic hit test, the
// level bar, glint and chevron painters, reordering, and a gallery rendered
// offscreen against a PNG golden.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "nivora_widget_dock_rail/nivora_widget_dock_rail.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"
#include "plat/scene/recording.hpp"

namespace {

// Text is measured and drawn with the embedded faces only.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using plat::testing::kNaN;
using namespace nivora_widget_dock_rail;
using nivora_compositor::view::SemanticRole;
using nivora_widget_testing::drawn;
using nivora_widget_testing::Montaje;
using nivora_widget_testing::MountedNode;
namespace fg = plat::flexgrid;


// Each handler gets its own message type. Select and Rename both hold just an id, but the variant
// compares its alternative first, so a message from the wrong handler never compares equal.
struct Select {
  std::uint64_t id;
  friend bool operator==(const Select&, const Select&) = default;
};
// The floats are compared exactly, which holds because the handler passes the pointer position
// through without arithmetic.
struct Menu {
  std::uint64_t id;
  float x, y;
  friend bool operator==(const Menu&, const Menu&) = default;
};
struct Rename {
  std::uint64_t id;
  friend bool operator==(const Rename&, const Rename&) = default;
};
struct HoverMsg {
  std::uint64_t id;
  bool entering;
  friend bool operator==(const HoverMsg&, const HoverMsg&) = default;
};
// Kept apart from RailDrop so that a test can tell whether a tile or the rail behind it took the
// drop.
struct Dropped {
  std::uint64_t payload, target;
  friend bool operator==(const Dropped&, const Dropped&) = default;
};
struct RailDrop {
  std::uint64_t payload;
  friend bool operator==(const RailDrop&, const RailDrop&) = default;
};
using Msg = std::variant<Select, Menu, Rename, HoverMsg, Dropped, RailDrop>;
using V = View<Msg>;

// The plain look: blur, glint and inactive_bg keep their defaults, so glass mode, the sweep and
// inactive fills are off until a test copies this palette and turns them on. Every colour differs,
// so a swapped one shows up.
const DockRailPalette kPalette{.rail_bg = Color{0.10f, 0.11f, 0.14f, 1}, .active_bg = Color{0.22f, 0.26f, 0.36f, 1},
                               .hover = Color{0.16f, 0.18f, 0.24f, 1}, .edge = Color{1, 0.7f, 0.25f, 1}};

// One tile per state: active, attention, and a grouped one with a level bar. The ids run 10, 11,
// 12 because the interaction test computes them as 10 + index. The designated initializers must
// follow the field order of DockRailItem, which is why id comes after the indicator fields.
std::vector<DockRailItem> tabs() {
  return {{.label = "la corrida", .id = 10, .active = true},
          {.label = "ayuda", .id = 11, .attention = true},
          {.group = 77, .label = "historial", .indicator = 1, .level = 0.5f,
           .indicator_color = Color{0.3f, 0.9f, 0.5f, 1}, .id = 12}};
}

// At 20 wide it exactly fills the cell of a 26 wide rail, which keeps 26 - 3 - 3 = 20 between the
// edge bar and the spacer.
V glyph(const DockRailItem& item) {
  return V{}.size(fg::px(20), fg::px(20)).background(item.active ? Color{1, 0.7f, 0.25f, 1} : Color{0.5f, 0.5f, 0.55f, 1});
}

// Runs once per tile while the view is built; the resulting message is stored in the tile, not
// computed at the click.
Msg select(std::uint64_t id) { return Select{id}; }

// The double tap and hover handlers run while the tile is built, and an empty result leaves that
// handler off the tile. The right click and drop handlers run at the event, since they need its
// position or payload.
DockRailCallbacks<Msg> all_callbacks() {
  return {.on_right_click = SharedFn<Msg(std::uint64_t, float, float)>(
              [](std::uint64_t id, float x, float y) { return Msg{Menu{id, x, y}}; }),
          .on_double_tap = SharedFn<std::optional<Msg>(std::uint64_t)>([](std::uint64_t id) -> std::optional<Msg> {
            if (id == 11) return std::nullopt;  // this tile cannot be renamed
            return Msg{Rename{id}};
          }),
          .on_hover = SharedFn<std::optional<Msg>(std::uint64_t, bool)>(
              [](std::uint64_t id, bool in) -> std::optional<Msg> { return Msg{HoverMsg{id, in}}; }),
          .on_drop = SharedFn<Msg(std::uint64_t, std::uint64_t)>(
              [](std::uint64_t p, std::uint64_t t) { return Msg{Dropped{p, t}}; })};
}

// Passed to each game_rail, so a drop that no tile takes still yields a message that can be
// checked.
SharedFn<std::optional<Msg>(std::uint64_t)> rail_drop() {
  return SharedFn<std::optional<Msg>(std::uint64_t)>([](std::uint64_t p) -> std::optional<Msg> { return Msg{RailDrop{p}}; });
}

// The rail at (10, 20) in a 200 × 200 window; node 1 is the rail.
Montaje placed(V rail) {
  // The padding reads top, right, bottom, left, which gives the (10, 20) origin. Start alignment
  // keeps the rail at the height of its tiles instead of stretching it over the window.
  return Montaje(
      V{}.size(fg::px(200), fg::px(200)).padding(20, 0, 0, 10).align_items(fg::AlignItems::Start).child(std::move(rail)),
      200, 200);
}

// The items live only in this call. That suits the handlers and painters of the tiles, which
// capture the id, level, colours and time by value rather than pointing at an item.
Montaje game_rail(DockRailSide side, const DockRailPalette& palette = kPalette,
                  const DockRailCallbacks<Msg>& callbacks = {}) {
  const auto items = tabs();
  return placed(dock_rail_view_core_at<Msg>(items, 26, side, palette, glyph, select, callbacks, rail_drop()));
}

TEST(DockRail, TilesStackAndPutTheEdgeBarOnTheOuterSide) {
  for (DockRailSide side : {DockRailSide::Left, DockRailSide::Right}) {
    Montaje m = game_rail(side);
    // Three tiles of 42 without gaps make the height 126. The extra parentheses here and below
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(m.rect(1), (nivora_layout::Rect{10, 20, 26, 126}));
    EXPECT_EQ(m.node(1).radius, 5);
    EXPECT_EQ(m.node(1).background, kPalette.rail_bg);
    const auto tiles = m.children(1);
    ASSERT_EQ(tiles.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(m.rect(tiles[k]), (nivora_layout::Rect{10, 20 + 42.0f * k, 26, 42}));
      const MountedNode& t = m.node(tiles[k]);
      EXPECT_EQ(t.semantics->role, SemanticRole::Tab);
      EXPECT_EQ(t.semantics->pressed, k == 0);
      EXPECT_EQ(t.hover_background, kPalette.hover);
      const auto parts = m.children(tiles[k]);
      ASSERT_EQ(parts.size(), 3u);
      // The builder swaps the edge bar and the spacer between the sides, so the child index of
      // each depends on the side while the cell stays in the middle.
      const std::size_t edge = side == DockRailSide::Left ? parts[0] : parts[2];
      const std::size_t spacer = side == DockRailSide::Left ? parts[2] : parts[0];
      EXPECT_EQ(m.rect(edge).w, 3);
      EXPECT_EQ(m.rect(edge).h, 40);
      // On the right the bar starts at 10 + 26 - 3 = 33, flush with the outer side of the rail.
      EXPECT_EQ(m.rect(edge).x, side == DockRailSide::Left ? 10 : 33);
      EXPECT_EQ(m.rect(spacer).w, 3);
      EXPECT_FALSE(m.node(spacer).background);
      // The cell starts after the 3 wide bar or spacer, at 13, and has the same rectangle on both
      // sides because the two are equally wide.
      EXPECT_EQ(m.rect(parts[1]), (nivora_layout::Rect{13, 20 + 42.0f * k, 20, 42}));  // content centred
    }
    EXPECT_EQ(Montaje::label_of(m.node(tiles[2])), "historial");
  }
}

TEST(DockRail, TileStatesAndColours) {
  Montaje m = game_rail(DockRailSide::Left);
  const auto tiles = m.children(1);
  const MountedNode& active = m.node(tiles[0]);
  EXPECT_EQ(active.background, kPalette.active_bg);
  // Square corners on the left, where the edge bar sits, and 8 on the content side.
  EXPECT_EQ(active.rare->corner_radii, (std::array<double, 4>{0, 8, 8, 0}));
  EXPECT_FALSE(active.rare->backdrop_blur);
  EXPECT_FALSE(active.painter);  // no glint
  EXPECT_EQ(m.node(m.children(tiles[0])[0]).background, kPalette.edge);
  EXPECT_EQ(m.node(m.children(tiles[0])[0]).radius, 2);
  EXPECT_EQ(m.node(m.children(tiles[1])[0]).background, kPalette.edge.multiply_alpha(0.42f));
  // Neither active nor attention, so the edge bar has no fill of its own; its painter is there
  // only because the indicator is 1.
  EXPECT_FALSE(m.node(m.children(tiles[2])[0]).background);
  EXPECT_TRUE(m.node(m.children(tiles[2])[0]).painter);  // the level bar
  EXPECT_FALSE(m.node(tiles[1]).background);             // no inactive colour given

  // Active and attention at once: the full-strength edge bar.
  std::vector<DockRailItem> both = {{.id = 1, .active = true, .attention = true}};
  // The edge bar is the last child on the right side, hence index 2 below. Active is tested before
  // attention, so the dimming never applies to the current tile.
  Montaje b = placed(dock_rail_view_side<Msg>(both, 26, DockRailSide::Right, kPalette, glyph, select));
  EXPECT_EQ(b.node(b.children(b.children(1)[0])[2]).background, kPalette.edge);
  EXPECT_EQ(b.node(b.children(1)[0]).rare->corner_radii, (std::array<double, 4>{8, 0, 0, 8}));

  // Glass mode, inactive colour and glint.
  DockRailPalette glass = kPalette;
  // Any blur above 0 switches to glass: the rail turns fully transparent and the active tile keeps
  // 0.55 of its alpha, so the blurred backdrop shows through.
  glass.blur = 12;
  glass.inactive_bg = Color{0.12f, 0.12f, 0.12f, 1};
  glass.glint = true;
  glass.time = 0.45;
  Montaje g = game_rail(DockRailSide::Left, glass);
  const auto gt = g.children(1);
  EXPECT_EQ(g.node(1).background, kPalette.rail_bg.with_alpha(0));
  EXPECT_EQ(g.node(gt[0]).background, kPalette.active_bg.multiply_alpha(0.55f));
  EXPECT_EQ(g.node(gt[0]).rare->backdrop_blur, 12.0f);
  // Shows only that a glint painter is attached; what it draws at a given time is covered by the
  // Glint test.
  EXPECT_TRUE(g.node(gt[0]).painter);
  EXPECT_EQ(g.node(gt[1]).background, glass.inactive_bg);
  // An inactive tile gets rounded corners only together with an inactive colour, and they match
  // those of the active tile.
  EXPECT_EQ(g.node(gt[1]).rare->corner_radii, (std::array<double, 4>{0, 8, 8, 0}));
}

TEST(DockRail, EveryInteractionYieldsTheCallersMessage) {
  Montaje m = game_rail(DockRailSide::Left, kPalette, all_callbacks());
  const auto tiles = m.children(1);
  for (std::size_t k = 0; k < 3; ++k) {
    const auto r = m.rect(tiles[k]);
    // The point is inside the content cell, past the 3 wide edge bar: (15, 40) for the first tile,
    // then 42 lower for each next one. The hit must still resolve to the tile, which holds the
    // handlers.
    const float x = r.x + 5, y = r.y + 20;
    const std::uint64_t id = 10 + k;
    ASSERT_EQ(m.click_target(x, y), tiles[k]);
    EXPECT_EQ(m.click(x, y)->as<Msg>(), Msg{Select{id}});
    EXPECT_EQ(m.node(tiles[k]).on_click->as<Msg>(), Msg{Select{id}});  // the same message for accessibility clicks
    // The menu message carries the window position of the click, not one relative to the tile.
    EXPECT_EQ(m.right_click(x, y)->as<Msg>(), Msg{(Menu{id, x, y})});
    EXPECT_EQ(m.pointer_enter(x, y)->as<Msg>(), Msg{(HoverMsg{id, true})});
    EXPECT_EQ(m.pointer_leave(x, y)->as<Msg>(), Msg{(HoverMsg{id, false})});
    // Only the third tile has a group, so it drags 77 while the others drag their own id.
    EXPECT_EQ(m.drag_payload(x, y), k == 2 ? 77u : id);
    // The drag handler yields no message on purpose: it makes the tile draggable without telling
    // the caller that a drag began.
    EXPECT_FALSE(m.drag_start(x, y));
    EXPECT_EQ(m.drop_target(x, y), tiles[k]);
    EXPECT_EQ(m.drop(x, y, 99)->as<Msg>(), Msg{(Dropped{99, id})});
    EXPECT_EQ(m.node(tiles[k]).rare->drop_hover_fill, kPalette.hover);
    bool exclusive = false;
    auto tap = m.double_tap(x, y, &exclusive);
    // The callback gave nothing for id 11, so the tile has neither a double tap message nor the
    // exclusive flag. The two are set together, and a tile without a double tap must not claim
    // exclusivity.
    if (id == 11) {
      EXPECT_FALSE(tap);
      EXPECT_FALSE(m.node(tiles[k]).rare->double_tap_exclusive);
    } else {
      EXPECT_EQ(tap->as<Msg>(), Msg{Rename{id}});
      EXPECT_TRUE(exclusive);
    }
  }
  // Without the optional handlers: only select, drag and the rail's own drop.
  Montaje plain = game_rail(DockRailSide::Left);
  const auto r = plain.rect(plain.children(1)[1]);
  EXPECT_EQ(plain.click(r.x + 5, r.y + 5)->as<Msg>(), Msg{Select{11}});
  EXPECT_FALSE(plain.right_click(r.x + 5, r.y + 5));
  EXPECT_FALSE(plain.double_tap(r.x + 5, r.y + 5));
  EXPECT_FALSE(plain.pointer_enter(r.x + 5, r.y + 5));
  // Without on_drop no tile is a drop target, so the same point falls through to the rail, node 1.
  EXPECT_EQ(plain.drop_target(r.x + 5, r.y + 5), 1u);
  EXPECT_EQ(plain.drop(r.x + 5, r.y + 5, 5)->as<Msg>(), Msg{RailDrop{5}});
  EXPECT_EQ(plain.node(1).rare->drop_hover_fill, kPalette.hover);
}

// Equal payloads mean that reordering by payload sees duplicates, so both halves are checked
// together.
TEST(DockRail, GroupsShareOnePayload) {
  // Two tiles of one group drag the same payload; a tile without a group drags its id.
  const std::vector<DockRailItem> items = {{.group = 5, .id = 1}, {.id = 2}, {.group = 5, .id = 3}};
  Montaje m = placed(dock_rail_view_side<Msg>(items, 26, DockRailSide::Left, kPalette, glyph, select));
  std::vector<std::optional<std::uint64_t>> payloads;
  for (std::size_t t : m.children(1)) payloads.push_back(m.drag_payload(m.rect(t).x + 5, m.rect(t).y + 5));
  EXPECT_EQ(payloads, (std::vector<std::optional<std::uint64_t>>{5, 2, 5}));
  const std::vector<std::uint64_t> order = {5, 2, 5};
  // Only the first 5 moves: it leaves index 0, giving {2, 5}, and goes in at index 1, where 2
  // stood. The second 5 is not carried along.
  EXPECT_EQ(mover_grupo(order, 5, 2), (std::vector<std::uint64_t>{2, 5, 5}));
}

// With no tiles the automatic height collapses to 0, yet width, radius and the rail's drop handler
// are set all the same.
TEST(DockRail, EmptyRailIsARoundedStrip) {
  Montaje m = placed(dock_rail_view_side<Msg>({}, 26, DockRailSide::Left, kPalette, glyph, select));
  EXPECT_EQ(m.rect(1), (nivora_layout::Rect{10, 20, 26, 0}));
  EXPECT_EQ(m.node(1).radius, 5);
  EXPECT_TRUE(m.children(1).empty());
  // Its drop handler yields nothing.
  EXPECT_FALSE(m.node(1).rare->on_drop(3));
}

TEST(LevelBar, TrackAndBottomFill) {
  struct Case {
    float level;
    double fill;
  };
  // Levels below 0 and NaN count as 0 and those above 1 as 1. The minimum of 2 then applies, so
  // 0.01 × 40 = 0.4 is drawn as 2 and an empty level still shows a stub.
  const Case cases[] = {{0.5f, 20}, {0, 2}, {-1, 2}, {kNaN, 2}, {1, 40}, {7, 40}, {0.01f, 2}};
  const Color colour{0.3f, 0.9f, 0.5f, 1};
  for (const Case& c : cases) {
    plat::scene::Scene scene;
    paint_level(scene, 10, 20, 3, 40, c.level, colour);
    const auto d = drawn(scene);
    // The track is recorded first and the fill second, so the fill lies on top; the indices below
    // rely on that order.
    ASSERT_EQ(d.size(), 2u) << c.level;
    EXPECT_EQ(d[0].bounds, (plat::geom::Rect{10, 20, 13, 60}));
    EXPECT_EQ(*d[0].colour, colour.multiply_alpha(0.16f));
    // The fill grows upwards from the bottom edge at 60: level 0.5 puts its top at 60 - 20 = 40.
    EXPECT_NEAR(d[1].bounds.y0, 60 - c.fill, 1e-4) << c.level;
    EXPECT_EQ(d[1].bounds.y1, 60);
    EXPECT_EQ(*d[1].colour, colour);
  }
  plat::scene::Scene empty;
  // A zero width or a negative height suppresses the track as well as the fill, so nothing at all
  // is recorded.
  paint_level(empty, 0, 0, 0, 40, 1, colour);
  paint_level(empty, 0, 0, 3, -1, 1, colour);
  EXPECT_TRUE(empty.is_empty());
}

TEST(Glint, SweepsEverySixSecondsAndIgnoresBadTimes) {
  const Radii radii = tile_radii(DockRailSide::Left);
  struct Case {
    double time;
    bool drawn;
  };
  // 0.45 s and 6.45 s: the band centred on the tile at alpha 70/255.
  for (double t : {0.45, 6.45, -5.55, 60.45}) {
    plat::scene::Scene scene;
    paint_brillo(scene, 0, 0, 26, 42, t, radii);
    const auto d = drawn(scene);
    ASSERT_EQ(d.size(), 1u) << t;
    ASSERT_TRUE(d[0].gradient);
    const auto& g = std::get<plat::scene::LinearGradient>(d[0].gradient->kind);
    // The midpoint of the gradient line is the band's centre, which at half the sweep is the
    // centre of the 26 × 42 tile.
    EXPECT_NEAR((g.start.x + g.end.x) / 2, 13, 1e-3) << t;
    EXPECT_NEAR((g.start.y + g.end.y) / 2, 21, 1e-3) << t;
    ASSERT_EQ(d[0].gradient->stops.size(), 3u);
    EXPECT_EQ(d[0].gradient->stops[1].color, (Color{1, 1, 1, 70 / 255.0f}));
    EXPECT_EQ(d[0].gradient->stops[1].offset, 0.5f);
    EXPECT_EQ(d[0].gradient->stops[0].color.a, 0);
    // The fill is the tile's own rounded rectangle, so the bounds stay on the tile even though the
    // gradient line moves beyond it.
    EXPECT_EQ(d[0].bounds, (plat::geom::Rect{0, 0, 26, 42}));
  }
  // Outside the 0.9 s sweep, at its very start, and for times that are not
  // usable: nothing.
  for (double t : {1.0, 0.0, 5.9, -0.5, 1e12, std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    plat::scene::Scene scene;
    paint_brillo(scene, 0, 0, 26, 42, t, radii);
    EXPECT_TRUE(scene.is_empty()) << t;
  }
  plat::scene::Scene empty;
  // The time is the peak of the sweep, so only the rectangle check can keep these two from
  // drawing.
  paint_brillo(empty, 0, 0, 0, 42, 0.45, radii);
  paint_brillo(empty, kNaN, 0, 26, 42, 0.45, radii);
  EXPECT_TRUE(empty.is_empty());
}

TEST(Chevron, PointsDownOrRight) {
  plat::scene::Scene scene;
  paint_chevron(scene, 0, 0, 20, 10, true, Color{1, 0, 0, 1});
  paint_chevron(scene, 0, 0, 20, 10, false, Color{0, 1, 0, 1});
  // The zero width call must add nothing, which leaves two shapes to inspect.
  paint_chevron(scene, 0, 0, 0, 10, true, Color{0, 1, 0, 1});
  const auto d = drawn(scene);
  ASSERT_EQ(d.size(), 2u);
  // The anchor is the rectangle's centre, (10, 5). Pointing down spans 10 ± 3.4 across and 5 -
  // 1.87 to 5 + 2.89 in height; pointing right swaps the two axes.
  EXPECT_NEAR(d[0].bounds.x0, 6.6, 1e-4);
  EXPECT_NEAR(d[0].bounds.x1, 13.4, 1e-4);
  EXPECT_NEAR(d[0].bounds.y0, 3.13, 1e-4);
  EXPECT_NEAR(d[0].bounds.y1, 7.89, 1e-4);
  EXPECT_NEAR(d[1].bounds.x0, 8.13, 1e-4);
  EXPECT_NEAR(d[1].bounds.x1, 12.89, 1e-4);
  EXPECT_NEAR(d[1].bounds.y0, 1.6, 1e-4);
  EXPECT_NEAR(d[1].bounds.y1, 8.4, 1e-4);
  EXPECT_EQ(*d[1].colour, (Color{0, 1, 0, 1}));
}

TEST(MoverGrupo, MovesTheFirstOccurrenceOntoTheTarget) {
  using O = std::vector<std::uint64_t>;
  struct Case {
    O order;
    std::uint64_t moved, target;
    O want;
  };
  // Moving down the list lands after the target and moving up lands before it, since the insert
  // index predates the removal. For 3 onto 4 that index equals the shortened size and the id is
  // appended. Equal, absent and empty inputs return the order as it was.
  const Case cases[] = {
      {{1, 2, 3, 4}, 1, 3, {2, 3, 1, 4}},
      {{1, 2, 3, 4}, 4, 1, {4, 1, 2, 3}},
      {{1, 2, 3, 4}, 2, 2, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 9, 2, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 2, 9, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 3, 4, {1, 2, 4, 3}},
      {{5, 5, 6}, 5, 6, {5, 6, 5}},
      {{}, 1, 2, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(mover_grupo(c.order, c.moved, c.target), c.want);
}

// Renders plain, lit and right-hand rails beside both chevrons into one image, so a change in
// colours, spacing or painters shows up together.
TEST(DockRailGallery, MatchesTheGolden) {
  auto items = tabs();
  // Level 2 is out of range on purpose and must render as a full bar.
  items.push_back({.label = "lleno", .indicator = 1, .level = 2, .indicator_color = Color{0.9f, 0.4f, 0.3f, 1}, .id = 13});
  DockRailPalette lit = kPalette;
  lit.glint = true;
  // A fixed clock at the peak of the sweep keeps the image the same on each run.
  lit.time = 0.45;
  lit.inactive_bg = Color{0.13f, 0.14f, 0.18f, 1};
  std::vector<V> rails;
  rails.push_back(dock_rail_view_side<Msg>(items, 26, DockRailSide::Left, kPalette, glyph, select));
  rails.push_back(dock_rail_view_side<Msg>(items, 40, DockRailSide::Left, lit, glyph, select));
  rails.push_back(dock_rail_view_side<Msg>(items, 40, DockRailSide::Right, kPalette, glyph, select));
  const Color chevron{0.8f, 0.8f, 0.85f, 1};
  rails.push_back(V{}.size(fg::px(20), fg::px(20)).paint_with(
      [chevron](plat::scene::Scene& s, nivora_text::Typesetter&, float x, float y, float w, float h) {
        paint_chevron(s, x, y, w, h, true, chevron);
      }));
  rails.push_back(V{}.size(fg::px(20), fg::px(20)).paint_with(
      [chevron](plat::scene::Scene& s, nivora_text::Typesetter&, float x, float y, float w, float h) {
        paint_chevron(s, x, y, w, h, false, chevron);
      }));
  // The height of 184 is four tiles of 42 plus the padding of 8 above and below.
  Montaje m(V{}.row()
                .size(fg::percent(100), fg::percent(100))
                .padding(8)
                .gap(12, 0)
                .align_items(fg::AlignItems::Start)
                .children(std::move(rails)),
            200, 184);
  // Picks the second tile of the first rail. It is inactive and has no background in that palette,
  // so the hover colour is plain to see.
  const auto hovered = m.children(m.children(0)[0])[1];
  const auto image = m.render(200, 184, Color{0.05f, 0.05f, 0.07f, 1}, hovered);
  EXPECT_EQ(nivora_widget_testing::check_png_golden(plat::testing::library_source_dir() / "tests" / "golden", "dock-rail", image), "");
}

}  // namespace
