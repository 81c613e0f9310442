// Positions and selections in a laid-out text, for pointer selection: the
// byte offset under a point, a selection between an anchor and a focus, its
// byte range and the rectangles that cover it.
//
// Offsets are byte offsets into the text the layout was built from, always at
// the edge of a shaping cluster (never inside a character or a ligature).
#pragma once
#include <cstdint>
#include <vector>

#include "plat/fonts/layout.hpp"

namespace plat::fonts {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The cluster edge nearest to (x, y), in layout coordinates. Points above the
// text fall on its first line, points below on its last line.
[[nodiscard]] std::uint32_t offset_from_point(const Layout& layout, float x, float y);

class Selection {
 public:
  Selection() = default;
  Selection(std::uint32_t anchor, std::uint32_t focus) : anchor_(anchor), focus_(focus) {}

  // A collapsed selection at the point.
  [[nodiscard]] static Selection from_point(const Layout& layout, float x, float y);
  // The same anchor, with the focus moved to the point.
  [[nodiscard]] Selection extend_to_point(const Layout& layout, float x, float y) const;

  [[nodiscard]] std::uint32_t anchor() const noexcept { return anchor_; }
  [[nodiscard]] std::uint32_t focus() const noexcept { return focus_; }
  [[nodiscard]] bool is_collapsed() const noexcept { return anchor_ == focus_; }
  // The selected bytes, start <= end.
  [[nodiscard]] ByteRange text_range() const noexcept;
  // Rectangles covering the selected clusters, one per line and run stretch,
  // each as tall as its line.
  [[nodiscard]] std::vector<Rect> geometry(const Layout& layout) const;

  friend bool operator==(const Selection&, const Selection&) = default;

 private:
  std::uint32_t anchor_ = 0;
  std::uint32_t focus_ = 0;
};

}  // namespace plat::fonts
