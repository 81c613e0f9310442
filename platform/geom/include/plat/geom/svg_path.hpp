// SVG path data (the `d` attribute) to Bézier paths.
//
// The full command set is read: M L H V C S Q T A Z in absolute (upper case)
// and relative (lower case) form, with implicit repeats (numbers after a
// command repeat it; after a move they are line segments). Arcs become cubics.
// Numbers may be separated by white space, a comma or nothing where the grammar
// allows ("M1-2.5.5"); arc flags may be written without separators ("a1 1 0 00 1 1").
// The data must begin with a move. Errors are values naming the byte offset of
// the fault; an empty or all-blank text gives an empty path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>

#include "plat/geom/bez_path.hpp"

namespace plat::geom {

enum class SvgPathErrorKind : std::uint8_t {
  MissingMoveTo = 0,    // the first command is not M or m
  UnknownCommand = 1,   // a character that starts no command
  ExpectedNumber = 2,   // a command lacks (some of) its numbers
  InvalidNumber = 3,    // malformed or non-finite number
  InvalidFlag = 4,      // an arc flag that is not 0 or 1
};

struct SvgPathError {
  SvgPathErrorKind kind = SvgPathErrorKind::UnknownCommand;
  std::size_t offset = 0;  // byte offset into the text

  friend constexpr bool operator==(const SvgPathError&, const SvgPathError&) = default;
  // "svg path: expected a number at byte 7"
  [[nodiscard]] std::string message() const;
};
[[nodiscard]] inline std::string to_string(const SvgPathError& error) { return error.message(); }
inline std::ostream& operator<<(std::ostream& out, const SvgPathError& error) { return out << to_string(error); }

[[nodiscard]] std::expected<BezPath, SvgPathError> parse_svg_path(std::string_view data);

}  // namespace plat::geom
