// Where a grid item's placement properties put it along one axis, as CSS
// Grid Layout resolves line-based placement (internal): line numbers, the
// n-th line of a name, spans counted in lines of a name, and the rules for
// sides that conflict.
//
// Lines are numbered from 1, the explicit grid's first line; implicit lines
// before it count down from 0, those after it go on from the explicit
// grid's last line. Wherever too few lines carry a name, every implicit line
// counts as carrying it: past the end when counting forwards, before the
// start when counting backwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/flexgrid/style.hpp"

namespace plat::flexgrid::placement {

// The names the lines of one axis carry: those the style gives the explicit
// grid's lines (names of lines past it are ignored) and the "-start" and
// "-end" names of the template areas' sides.
class LineNames {
 public:
  LineNames(const std::vector<std::vector<std::string>>& names, const std::vector<GridTemplateArea>& areas, bool rows,
            int explicit_tracks) noexcept
      : names_(names), areas_(areas), rows_(rows), last_(explicit_tracks + 1) {}

  // The explicit grid's last line.
  [[nodiscard]] int last() const noexcept { return last_; }

  // The explicit lines carrying `name`, in order.
  [[nodiscard]] std::vector<int> lines(std::string_view name) const;

  // The n-th line carrying `name`, counted from the explicit grid's start
  // (n > 0) or backwards from its end (n < 0).
  [[nodiscard]] int nth(std::string_view name, int n) const;

  // The n-th line carrying `name` after line `from`, or before it.
  [[nodiscard]] int after(int from, int n, std::string_view name) const;
  [[nodiscard]] int before(int from, int n, std::string_view name) const;

 private:
  const std::vector<std::vector<std::string>>& names_;
  const std::vector<GridTemplateArea>& areas_;
  bool rows_;
  int last_;
};

// One axis of an item's placement.
struct AxisPlacement {
  // The first track, 0-based from the explicit grid's first, when the
  // placement fixes it; none when auto placement chooses it.
  std::optional<int> start;
  int count = 1;  // tracks spanned
  // The sides an absolutely positioned box takes from its containing
  // block's padding edge instead: auto ones, or both when no side names a
  // line.
  bool start_auto = true, end_auto = true;
};

[[nodiscard]] AxisPlacement resolve(const GridLine& line, const LineNames& names);

}  // namespace plat::flexgrid::placement
