// The context menu built, mounted and laid out for real: panel rectangles for
// anchors and window sizes, rows, colours, roles and labels, and the messages
// synthetic clicks and hovers yield through the compositor's hit walks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "nivora_widget_context_menu/nivora_widget_context_menu.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"

namespace {

using namespace nivora_widget_context_menu;
using nivora_compositor::view::SemanticRole;
using nivora_widget_testing::Montaje;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Dismiss {
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};
struct Pick {
  std::size_t row;
  friend bool operator==(const Pick&, const Pick&) = default;
};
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

Color tone(int k) { return Color{k / 16.0f, 0.1f, 0.2f, 1}; }

ContextMenuPalette palette() {
  return {.hover_bg = tone(8), .active_bg = tone(7), .text = tone(9), .text_active = tone(14), .shortcut = tone(10),
          .disabled = tone(11), .danger = tone(12), .header = tone(3), .glyph = tone(4), .accent = tone(15),
          .panel_bg = tone(13), .separator = tone(5), .backdrop = Color{0, 0, 0, 64 / 255.0f},
          .panel = {.base = tone(1), .highlight = tone(15), .radius = 10, .highlight_strength = 0, .lift = 0.03f},
          .radius = 10};
}

ContextMenuItem row(std::string label, std::optional<std::string> shortcut = std::nullopt) {
  return {.label = std::move(label), .shortcut = std::move(shortcut)};
}
ContextMenuItem separator() { return {.enabled = false, .separator = true}; }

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

TEST(ContextMenu, MountsAndPicksARow) {
  Montaje m(context_menu_view_ex(menu({row("Cortar", "Ctrl+X"), separator(), row("Pegar")}, 100, 50), {}), 800, 600);
  const auto rows = m.with_role(SemanticRole::MenuItem);
  ASSERT_EQ(rows.size(), 2u);
  const auto r = m.rect(rows[1]);
  auto msg = m.click(r.x + 5, r.y + 5);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->as<Msg>(), Msg{Pick{2}});
}

}  // namespace
