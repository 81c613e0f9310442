// How many bands the next whole frame is drawn in, learned from what whole
// frames cost.
//
// Bands pay only when each has enough to draw: waking the helpers and drawing
// the commands across band edges cost about as much as a band of well under a
// millisecond saves. So a frame gets one more band for every kMsPerBand of what
// it cost on one thread, up to the cores the process may use. That cost is measured
// again every kProbeEvery banded frames, since the first frames, drawn with
// cold caches, cost several times what the frames after them do. A banded
// frame that took as long as one thread did sends the next kRestAfterLoss
// whole frames to one thread.
#pragma once

#include <algorithm>
#include <cstdint>

namespace plat::raster::detail {

class BandChoice {
 public:
  static constexpr double kMsPerBand = 1.0;
  static constexpr std::uint32_t kProbeEvery = 32;
  static constexpr std::uint32_t kRestAfterLoss = 32;

  explicit BandChoice(std::uint32_t max_bands) : max_bands_(std::max(1u, max_bands)) {}

  // Bands for the next whole frame; 1 means one thread.
  [[nodiscard]] std::uint32_t next() const {
    if (rest_ > 0 || banded_in_a_row_ >= kProbeEvery) return 1;
    const auto shares =
        static_cast<std::uint32_t>(std::min(1.0 + single_ms_ / kMsPerBand, static_cast<double>(max_bands_)));
    return std::clamp(shares, 1u, max_bands_);
  }

  // A whole frame drawn on one thread took `ms`.
  void drew_single(double ms) {
    single_ms_ = ms;
    banded_in_a_row_ = 0;
    rest_ -= rest_ > 0 ? 1 : 0;
  }

  // A whole frame drawn in bands took `ms` of wall time.
  void drew_banded(double ms) {
    ++banded_in_a_row_;
    if (ms >= single_ms_) rest_ = kRestAfterLoss;
  }

 private:
  std::uint32_t max_bands_;
  double single_ms_ = 0.0;
  std::uint32_t rest_ = 0;
  std::uint32_t banded_in_a_row_ = 0;
};

}  // namespace plat::raster::detail
