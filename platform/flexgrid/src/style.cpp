#include "plat/flexgrid/style.hpp"

#include <cstddef>
#include <cstring>

#include "plat/base/numeric.hpp"

namespace plat::flexgrid {

const GridStyle& GridStyle::defaults() noexcept {
  static const GridStyle record;
  return record;
}

namespace {

// Every field but the grid box, by value (the defaulted comparison).
struct Plain {
  const Style& s;
  friend bool operator==(const Plain& a, const Plain& b) noexcept {
    const Style& x = a.s;
    const Style& y = b.s;
    return x.display == y.display && x.position == y.position && x.overflow == y.overflow && x.inset == y.inset &&
           x.size == y.size && x.min_size == y.min_size && x.max_size == y.max_size &&
           x.aspect_ratio == y.aspect_ratio && x.margin == y.margin && x.padding == y.padding &&
           x.border == y.border && x.gap == y.gap && x.align_items == y.align_items &&
           x.align_self == y.align_self && x.justify_items == y.justify_items &&
           x.justify_self == y.justify_self && x.align_content == y.align_content &&
           x.justify_content == y.justify_content && x.flex_direction == y.flex_direction &&
           x.flex_wrap == y.flex_wrap && x.flex_basis == y.flex_basis && x.flex_grow == y.flex_grow &&
           x.flex_shrink == y.flex_shrink && x.grid_auto_flow == y.grid_auto_flow;
  }
};

bool is_nan(float v) noexcept { return v != v; }

}  // namespace

// A new field must be compared in Plain, before the grid box.
static_assert(sizeof(Style) == 248 && offsetof(Style, grid) == 240, "every field of Style is compared by operator==");

// The retained re-mount compares every node's style every frame, and nearly
// all are equal, mostly copies of the same bytes: equal bytes (one wide
// comparison) mean equal fields, except for a plain float that is NaN, which
// never equals itself. Styles whose bytes differ, if only in padding, are
// compared field by field.
bool operator==(const Style& a, const Style& b) {
  if (!(a.grid == b.grid)) return false;
  if (std::memcmp(&a, &b, offsetof(Style, grid)) == 0)
    return !is_nan(a.flex_grow) && !is_nan(a.flex_shrink) && !(a.aspect_ratio && is_nan(*a.aspect_ratio));
  return Plain{a} == Plain{b};
}

TrackSize track_px(float v) noexcept { return {{TrackBreadth::Kind::Px, v}, {TrackBreadth::Kind::Px, v}}; }
TrackSize track_percent(float v) noexcept {
  return {{TrackBreadth::Kind::Percent, v}, {TrackBreadth::Kind::Percent, v}};
}
TrackSize track_fr(float v) noexcept { return {{TrackBreadth::Kind::Auto, 0.0f}, {TrackBreadth::Kind::Fr, v}}; }
TrackSize track_auto() noexcept { return {{TrackBreadth::Kind::Auto, 0.0f}, {TrackBreadth::Kind::Auto, 0.0f}}; }
TrackSize track_min_content() noexcept {
  return {{TrackBreadth::Kind::MinContent, 0.0f}, {TrackBreadth::Kind::MinContent, 0.0f}};
}
TrackSize track_max_content() noexcept {
  return {{TrackBreadth::Kind::MaxContent, 0.0f}, {TrackBreadth::Kind::MaxContent, 0.0f}};
}
TrackSize minmax(TrackBreadth min, TrackBreadth max) noexcept { return {min, max}; }

}  // namespace plat::flexgrid
