// The style record of one layout node: every flexbox and grid property the
// engine understands, with the CSS initial values as defaults (except
// `display`, which is flex: every node is a flex container unless it says
// otherwise).
//
// Sizing is border-box: `size`, `min_size`, `max_size` and `flex_basis`
// include padding and border. Percentages resolve against the parent's content
// box (padding and margins against its width, as CSS does). Values that CSS
// would reject (NaN, infinities, negative sizes, padding or gaps) are accepted
// here and treated at layout time as CSS treats an invalid value: the property
// falls back to its initial value (auto or 0).
//
// Equality (operator==) is the one the retained re-mount needs: lengths compare
// by unit and bit pattern (0 and -0 differ, NaN equals the same NaN), plain
// floats numerically (NaN never equal), everything else element by element.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/base/numeric.hpp"
#include "plat/flexgrid/geometry.hpp"

namespace plat::flexgrid {

// A length: automatic, pixels, or a percentage (50 means 50 %).
struct Dimension {
  enum class Unit : std::uint8_t { Auto = 0, Px = 1, Percent = 2 };
  Unit unit = Unit::Auto;
  float value = 0.0f;

  [[nodiscard]] static constexpr Dimension auto_() noexcept { return {}; }
  [[nodiscard]] static constexpr Dimension px(float v) noexcept { return {Unit::Px, v}; }
  [[nodiscard]] static constexpr Dimension percent(float v) noexcept { return {Unit::Percent, v}; }
  [[nodiscard]] constexpr bool is_auto() const noexcept { return unit == Unit::Auto; }
};
[[nodiscard]] inline bool operator==(const Dimension& a, const Dimension& b) noexcept {
  return a.unit == b.unit && plat::base::same_bits(a.value, b.value);
}

[[nodiscard]] constexpr Dimension px(float v) noexcept { return Dimension::px(v); }
[[nodiscard]] constexpr Dimension percent(float v) noexcept { return Dimension::percent(v); }
inline constexpr Dimension auto_length{};

enum class Display : std::uint8_t { Flex = 0, Grid = 1, None = 2 };
enum class Position : std::uint8_t { Relative = 0, Absolute = 1 };
enum class FlexDirection : std::uint8_t { Row = 0, Column = 1, RowReverse = 2, ColumnReverse = 3 };
enum class FlexWrap : std::uint8_t { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
// `visible` and `clip` keep the automatic minimum size of flex and grid items;
// `hidden` and `scroll` make the node a scroll container, whose automatic
// minimum size is 0.
enum class Overflow : std::uint8_t { Visible = 0, Clip = 1, Hidden = 2, Scroll = 3 };

// align-items / align-self / justify-items / justify-self. Baseline is laid
// out as start (no node of this engine has a baseline).
enum class AlignItems : std::uint8_t { Start = 0, End = 1, FlexStart = 2, FlexEnd = 3, Center = 4, Baseline = 5, Stretch = 6 };
// align-content / justify-content.
enum class AlignContent : std::uint8_t {
  Start = 0, End = 1, FlexStart = 2, FlexEnd = 3, Center = 4, Stretch = 5,
  SpaceBetween = 6, SpaceAround = 7, SpaceEvenly = 8
};

enum class GridAutoFlow : std::uint8_t { Row = 0, Column = 1, RowDense = 2, ColumnDense = 3 };

// One side of a grid track's sizing function.
struct TrackBreadth {
  enum class Kind : std::uint8_t { Px = 0, Percent = 1, Fr = 2, Auto = 3, MinContent = 4, MaxContent = 5 };
  Kind kind = Kind::Auto;
  float value = 0.0f;
};
[[nodiscard]] inline bool operator==(const TrackBreadth& a, const TrackBreadth& b) noexcept {
  return a.kind == b.kind && plat::base::same_bits(a.value, b.value);
}

// minmax(min, max); a single breadth b is minmax(b, b), except that a flexible
// b alone is minmax(auto, b) as in CSS.
struct TrackSize {
  TrackBreadth min;
  TrackBreadth max;
  friend bool operator==(const TrackSize&, const TrackSize&) = default;
};
[[nodiscard]] TrackSize track_px(float v) noexcept;
[[nodiscard]] TrackSize track_percent(float v) noexcept;
[[nodiscard]] TrackSize track_fr(float v) noexcept;
[[nodiscard]] TrackSize track_auto() noexcept;
[[nodiscard]] TrackSize track_min_content() noexcept;
[[nodiscard]] TrackSize track_max_content() noexcept;
[[nodiscard]] TrackSize minmax(TrackBreadth min, TrackBreadth max) noexcept;

// A named area of grid-template-areas, by 1-based lines (end exclusive).
struct GridTemplateArea {
  std::string name;
  std::uint16_t row_start = 1;
  std::uint16_t row_end = 2;
  std::uint16_t column_start = 1;
  std::uint16_t column_end = 2;
  friend bool operator==(const GridTemplateArea&, const GridTemplateArea&) = default;
};

// grid-row-start and its kin: auto; a line number (negative counts from the
// end of the explicit grid); a span of tracks; the n-th line carrying a name
// (negative counts from the end), or with n = 0 the name alone, which is an
// area's side (its "-start" or "-end" line) where there is one and the
// name's first line otherwise; or a span reaching the n-th line of a name.
// Where too few lines carry a name, every implicit line counts as carrying
// it, so a placement may add implicit tracks on either side of the explicit
// grid. Line 0, a span of no lines and an empty name are invalid and act as
// auto.
struct GridPlacement {
  enum class Kind : std::uint8_t { Auto = 0, Line = 1, Span = 2, NamedLine = 3, NamedSpan = 4 };
  Kind kind = Kind::Auto;
  std::int16_t value = 0;  // line number, span count or n-th line of the name
  std::string name;
  friend bool operator==(const GridPlacement&, const GridPlacement&) = default;

  [[nodiscard]] static GridPlacement line(std::int16_t n) { return {Kind::Line, n, {}}; }
  [[nodiscard]] static GridPlacement span(std::int16_t n) { return {Kind::Span, n, {}}; }
  [[nodiscard]] static GridPlacement named(std::string name, std::int16_t n = 0) {
    return {Kind::NamedLine, n, std::move(name)};
  }
  [[nodiscard]] static GridPlacement named_span(std::string name, std::int16_t n = 1) {
    return {Kind::NamedSpan, n, std::move(name)};
  }
};

struct GridLine {
  GridPlacement start;
  GridPlacement end;
  friend bool operator==(const GridLine&, const GridLine&) = default;
};

// The grid properties with lists and names. Few nodes set any of them, so a
// style keeps them in a box: the record every layout node carries, and that
// the retained mount compares every frame, stays small.
struct GridStyle {
  std::vector<TrackSize> grid_template_rows;
  std::vector<TrackSize> grid_template_columns;
  std::vector<TrackSize> grid_auto_rows;
  std::vector<TrackSize> grid_auto_columns;
  std::vector<GridTemplateArea> grid_template_areas;
  // Names of line i+1 of the explicit grid (names past its last line count
  // for nothing).
  std::vector<std::vector<std::string>> grid_template_row_names;
  std::vector<std::vector<std::string>> grid_template_column_names;
  GridLine grid_row;
  GridLine grid_column;
  friend bool operator==(const GridStyle&, const GridStyle&) = default;

  // The record every absent box stands for.
  [[nodiscard]] static const GridStyle& defaults() noexcept;
};

// Absent until first written; reading an absent box reads the defaults, and
// an absent box equals one holding the defaults. Copying copies the record.
class GridBox {
 public:
  GridBox() = default;
  GridBox(GridBox&&) noexcept = default;
  GridBox& operator=(GridBox&&) noexcept = default;
  GridBox(const GridBox& other) : box_(other.box_ ? std::make_unique<GridStyle>(*other.box_) : nullptr) {}
  GridBox& operator=(const GridBox& other) {
    if (this != &other) box_ = other.box_ ? std::make_unique<GridStyle>(*other.box_) : nullptr;
    return *this;
  }

  [[nodiscard]] bool has_value() const noexcept { return box_ != nullptr; }
  [[nodiscard]] const GridStyle& operator*() const noexcept { return box_ ? *box_ : GridStyle::defaults(); }
  [[nodiscard]] const GridStyle* operator->() const noexcept { return &**this; }
  // The box for writing, created with the defaults on first use.
  [[nodiscard]] GridStyle& make() {
    if (!box_) box_ = std::make_unique<GridStyle>();
    return *box_;
  }

  friend bool operator==(const GridBox& a, const GridBox& b) noexcept { return a.box_ == b.box_ || *a == *b; }

 private:
  std::unique_ptr<GridStyle> box_;
};

struct Style {
  Display display = Display::Flex;
  Position position = Position::Relative;
  Point<Overflow> overflow{};
  Edges<Dimension> inset{};      // left, right, top, bottom; auto by default
  Size<Dimension> size{};        // auto by default
  Size<Dimension> min_size{};
  Size<Dimension> max_size{};
  std::optional<float> aspect_ratio;  // width / height
  Edges<Dimension> margin{px(0), px(0), px(0), px(0)};
  Edges<Dimension> padding{px(0), px(0), px(0), px(0)};
  Edges<Dimension> border{px(0), px(0), px(0), px(0)};
  Size<Dimension> gap{px(0), px(0)};  // width = column gap, height = row gap

  // Absent = CSS "normal".
  std::optional<AlignItems> align_items;
  std::optional<AlignItems> align_self;
  std::optional<AlignItems> justify_items;
  std::optional<AlignItems> justify_self;
  std::optional<AlignContent> align_content;
  std::optional<AlignContent> justify_content;

  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  Dimension flex_basis{};
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;

  GridAutoFlow grid_auto_flow = GridAutoFlow::Row;
  GridBox grid;  // tracks, areas, line names and placements

  // Field by field, as described at the top of this file.
  friend bool operator==(const Style& a, const Style& b);
};

}  // namespace plat::flexgrid
