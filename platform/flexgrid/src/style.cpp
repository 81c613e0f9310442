#include "plat/flexgrid/style.hpp"

#include "plat/base/numeric.hpp"

namespace plat::flexgrid {

const GridStyle& GridStyle::defaults() noexcept {
  static const GridStyle record;
  return record;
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
