// Badges: small coloured marks at the end of a select field or an option row.
// A text pill, a count pill (with a gloss and the Status role, labelled with
// the full number even when it shows "99+") and a dot (with a highlight).
//
// Stateless builders; the painters they attach draw nothing for an empty or
// non-finite rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "nivora_compositor/view/view.hpp"
#include "plat/scene/color.hpp"

namespace plat::scene {
class Scene;
}

namespace nivora_widget_badge {

using Color = plat::scene::Color;
using nivora_compositor::view::View;

enum class BadgeKind : std::uint8_t {
  Blue = 0,   // 60, 130, 220
  Green = 1,  // 70, 180, 110
  Amber = 2,  // 220, 160, 40
  Red = 3,    // 220, 80, 80
  Grey = 4,   // 120, 130, 150
};

// The kind's opaque colour (bytes / 255).
[[nodiscard]] Color badge_colour(BadgeKind kind) noexcept;

// Text of the pills: (248, 248, 250) / 255.
inline constexpr Color kBadgeText = Color::from_rgba8(248, 248, 250);

// What a count pill shows: the number below 100, else "99+".
[[nodiscard]] std::string count_text(std::uint32_t count);
// max(characters of count_text × 6.5 + 10, 16).
[[nodiscard]] float count_width(std::uint32_t count);
// max(text_width(text, 10) + 14, 18), measured with this thread's typesetter.
[[nodiscard]] float text_pill_width(std::string_view text);

// The count pill's gloss: white from alpha 35/255 at the top edge to 0 at
// half the height, over the pill's rounded rectangle (radius ≤ 8).
void paint_count_gloss(plat::scene::Scene& scene, float x, float y, float w, float h);
// The dot's highlight: a white circle (alpha 90/255) at (x + w/2, y + 0.33 h),
// radius max(0.18 w, 1).
void paint_dot_highlight(plat::scene::Scene& scene, float x, float y, float w, float h);

namespace detail {
[[nodiscard]] nivora_compositor::view::PainterFn count_gloss_painter();
[[nodiscard]] nivora_compositor::view::PainterFn dot_highlight_painter();
}  // namespace detail

template <class Msg>
[[nodiscard]] View<Msg> count_badge_view(std::uint32_t count, BadgeKind kind) {
  namespace fg = plat::flexgrid;
  return View<Msg>{}
      .text_aligned(count_text(count), 10, kBadgeText, nivora_compositor::view::TextAlign::Center)
      .size(fg::px(count_width(count)), fg::px(16))
      .padding(0, 5, 0, 5)
      .shrink(0)
      .align_items(fg::AlignItems::Center)
      .justify_content(fg::AlignContent::Center)
      .background(badge_colour(kind))
      .radius(8)
      .paint_with(detail::count_gloss_painter())
      .role(nivora_compositor::view::SemanticRole::Status)
      .aria_label(std::to_string(count));
}

template <class Msg>
[[nodiscard]] View<Msg> dot_badge_view(BadgeKind kind) {
  namespace fg = plat::flexgrid;
  return View<Msg>{}
      .size(fg::px(8), fg::px(8))
      .min_size(fg::px(8), fg::px(8))
      .shrink(0)
      .background(badge_colour(kind))
      .radius(4)
      .paint_with(detail::dot_highlight_painter());
}

template <class Msg>
[[nodiscard]] View<Msg> text_badge_view(std::string_view text, BadgeKind kind) {
  namespace fg = plat::flexgrid;
  return View<Msg>{}
      .text_aligned(text, 10, kBadgeText, nivora_compositor::view::TextAlign::Center)
      .size(fg::px(text_pill_width(text)), fg::px(16))
      .shrink(0)
      .align_items(fg::AlignItems::Center)
      .justify_content(fg::AlignContent::Center)
      .background(badge_colour(kind))
      .radius(4);
}

struct SelectBadge {
  struct Text {
    std::string text;
    BadgeKind kind = BadgeKind::Blue;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Count {
    std::uint32_t count = 0;
    BadgeKind kind = BadgeKind::Blue;
    friend bool operator==(const Count&, const Count&) = default;
  };
  struct Dot {
    BadgeKind kind = BadgeKind::Blue;
    friend bool operator==(const Dot&, const Dot&) = default;
  };
  std::variant<Text, Count, Dot> value;

  // The text pill, the count pill or the dot.
  template <class Msg>
  [[nodiscard]] View<Msg> view() const {
    if (const auto* t = std::get_if<Text>(&value)) return text_badge_view<Msg>(t->text, t->kind);
    if (const auto* c = std::get_if<Count>(&value)) return count_badge_view<Msg>(c->count, c->kind);
    return dot_badge_view<Msg>(std::get<Dot>(value).kind);
  }
  friend bool operator==(const SelectBadge&, const SelectBadge&) = default;
};

}  // namespace nivora_widget_badge
