// Turning style lengths into pixels, with CSS's treatment of invalid values:
// a NaN, infinite or (where CSS forbids it) negative value behaves as the
// property's initial value (internal).
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "plat/flexgrid/style.hpp"

namespace plat::flexgrid::resolve {

using OptF = std::optional<float>;

[[nodiscard]] inline bool finite(float v) noexcept { return std::isfinite(v); }

// width, height, min/max sizes, flex-basis: auto (nullopt) when invalid or a
// percentage of an indefinite base.
[[nodiscard]] inline OptF size(Dimension d, OptF base) noexcept {
  if (!finite(d.value) || d.value < 0.0f) return std::nullopt;
  switch (d.unit) {
    case Dimension::Unit::Px: return d.value;
    case Dimension::Unit::Percent:
      if (base) return d.value / 100.0f * *base;
      return std::nullopt;
    case Dimension::Unit::Auto: break;
  }
  return std::nullopt;
}

// A size that computes to auto: auto itself or an invalid value (a
// percentage of an indefinite base still computes to a percentage).
[[nodiscard]] inline bool computes_to_auto(Dimension d) noexcept {
  return d.unit == Dimension::Unit::Auto || !finite(d.value) || d.value < 0.0f;
}

// padding, border, gap: 0 when auto, invalid or a percentage of nothing.
[[nodiscard]] inline float non_negative(Dimension d, OptF base) noexcept {
  return size(d, base).value_or(0.0f);
}

// margins: nullopt only for auto; may be negative; 0 when invalid.
[[nodiscard]] inline OptF margin(Dimension d, OptF base) noexcept {
  if (d.unit == Dimension::Unit::Auto) return std::nullopt;
  if (!finite(d.value)) return 0.0f;
  if (d.unit == Dimension::Unit::Px) return d.value;
  return base ? d.value / 100.0f * *base : 0.0f;
}

// insets: may be negative; auto when invalid or a percentage of nothing.
[[nodiscard]] inline OptF inset(Dimension d, OptF base) noexcept {
  if (d.unit == Dimension::Unit::Auto || !finite(d.value)) return std::nullopt;
  if (d.unit == Dimension::Unit::Px) return d.value;
  if (base) return d.value / 100.0f * *base;
  return std::nullopt;
}

[[nodiscard]] inline OptF aspect_ratio(const Style& s) noexcept {
  if (s.aspect_ratio && finite(*s.aspect_ratio) && *s.aspect_ratio > 0.0f) return s.aspect_ratio;
  return std::nullopt;
}
// Whether a box scrolls its content in one axis, which takes away its
// content-based minimum there: hidden and scroll do, and so does visible
// beside an axis that does (it computes to auto then). As browsers compute
// it, clip stays clip beside such an axis.
[[nodiscard]] inline bool scrolls(const Style& s, bool horizontal) noexcept {
  auto scrolling = [](Overflow o) { return o == Overflow::Hidden || o == Overflow::Scroll; };
  const Overflow own = horizontal ? s.overflow.x : s.overflow.y, other = horizontal ? s.overflow.y : s.overflow.x;
  return scrolling(own) || (own == Overflow::Visible && scrolling(other));
}
[[nodiscard]] inline float grow(const Style& s) noexcept {
  return finite(s.flex_grow) && s.flex_grow > 0.0f ? s.flex_grow : 0.0f;
}
[[nodiscard]] inline float shrink(const Style& s) noexcept {
  return finite(s.flex_shrink) && s.flex_shrink >= 0.0f ? s.flex_shrink : 1.0f;
}

[[nodiscard]] inline Size<OptF> size(const Size<Dimension>& d, Size<OptF> base) noexcept {
  return {size(d.width, base.width), size(d.height, base.height)};
}

// min-width / min-height: a percentage of an indefinite base counts as 0. It
// is no auto: it never brings in an automatic minimum from the content.
[[nodiscard]] inline OptF min_size(Dimension d, OptF base) noexcept {
  if (computes_to_auto(d)) return std::nullopt;
  return size(d, base).value_or(0.0f);
}
[[nodiscard]] inline Size<OptF> min_size(const Size<Dimension>& d, Size<OptF> base) noexcept {
  return {min_size(d.width, base.width), min_size(d.height, base.height)};
}

// Fills a missing dimension from the other through the aspect ratio.
[[nodiscard]] inline Size<OptF> with_aspect(Size<OptF> s, OptF ratio) noexcept {
  if (!ratio) return s;
  if (s.width && !s.height) s.height = *s.width / *ratio;
  else if (s.height && !s.width) s.width = *s.height * *ratio;
  return s;
}

[[nodiscard]] inline float clamp(float v, OptF lo, OptF hi) noexcept {
  // CSS: the minimum wins over the maximum.
  if (hi) v = std::min(v, *hi);
  if (lo) v = std::max(v, *lo);
  return v;
}
[[nodiscard]] inline OptF clamp(OptF v, OptF lo, OptF hi) noexcept {
  if (!v) return v;
  return clamp(*v, lo, hi);
}

// A box's size from its preferred sizes and limits, with an aspect ratio: a
// side the box does not fix takes the other side's limits through the ratio
// (added to its own; the other side's padding and border count as a lower
// limit), each fixed side is clamped, and a missing side follows the clamped
// other through the ratio, clamped in turn.
[[nodiscard]] inline Size<OptF> with_aspect(Size<OptF> s, Size<OptF>& min, Size<OptF>& max, OptF ratio,
                                            Size<float> pb) noexcept {
  if (ratio) {
    auto floor = [](OptF limit, float least) -> OptF {
      if (least <= 0.0f) return limit;
      return std::max(limit.value_or(0.0f), least);
    };
    const Size<OptF> least{floor(min.width, pb.width), floor(min.height, pb.height)};
    const Size<OptF> own_min = min, own_max = max;
    // A transferred minimum never passes the side's own maximum, nor a
    // transferred maximum its own minimum.
    auto transfer = [](OptF& own, OptF other, float factor, bool lower, OptF bound) {
      if (!other) return;
      float v = *other * factor;
      if (bound) v = lower ? std::min(v, *bound) : std::max(v, *bound);
      own = own ? (lower ? std::max(*own, v) : std::min(*own, v)) : v;
    };
    if (!s.width) {
      transfer(min.width, least.height, *ratio, true, own_max.width);
      transfer(max.width, max.height, *ratio, false, own_min.width);
    }
    if (!s.height) {
      transfer(min.height, least.width, 1.0f / *ratio, true, own_max.height);
      transfer(max.height, max.width, 1.0f / *ratio, false, own_min.height);
    }
  }
  s = {clamp(s.width, min.width, max.width), clamp(s.height, min.height, max.height)};
  const Size<OptF> filled = with_aspect(s, ratio);
  return {clamp(filled.width, min.width, max.width), clamp(filled.height, min.height, max.height)};
}


struct Box {
  Edges<float> padding;
  Edges<float> border;
  [[nodiscard]] float horizontal() const noexcept { return padding.left + padding.right + border.left + border.right; }
  [[nodiscard]] float vertical() const noexcept { return padding.top + padding.bottom + border.top + border.bottom; }
  [[nodiscard]] Size<float> sum() const noexcept { return {horizontal(), vertical()}; }
};

// Padding and border percentages resolve against the containing block's width.
[[nodiscard]] inline Box box(const Style& s, OptF parent_width) noexcept {
  auto e = [&](const Edges<Dimension>& d) {
    return Edges<float>{non_negative(d.left, parent_width), non_negative(d.right, parent_width),
                        non_negative(d.top, parent_width), non_negative(d.bottom, parent_width)};
  };
  return {e(s.padding), e(s.border)};
}

struct Margins {
  Edges<float> px;      // auto margins as 0
  Edges<bool> is_auto;
  [[nodiscard]] float horizontal() const noexcept { return px.left + px.right; }
  [[nodiscard]] float vertical() const noexcept { return px.top + px.bottom; }
};

[[nodiscard]] inline Margins margins(const Style& s, OptF parent_width) noexcept {
  Margins m;
  auto one = [&](Dimension d, float& out, bool& a) {
    OptF v = margin(d, parent_width);
    a = !v.has_value();
    out = v.value_or(0.0f);
  };
  one(s.margin.left, m.px.left, m.is_auto.left);
  one(s.margin.right, m.px.right, m.is_auto.right);
  one(s.margin.top, m.px.top, m.is_auto.top);
  one(s.margin.bottom, m.px.bottom, m.is_auto.bottom);
  return m;
}

// A content size reported by a measure callback: NaN, negative or infinite
// counts as 0.
[[nodiscard]] inline float content(float v) noexcept { return finite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace plat::flexgrid::resolve
