// Plain-text matching behind find: every non-overlapping occurrence of a
// needle in a text, as character indices into the text.
//
// The text comes in pieces (the rope's chunks), read once from the start
// through a window of one piece plus the needle's length: the text is never
// copied whole, and a search can stop at the first match it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nivora_widget_text_editor_core::find::detail {

using Range = std::pair<std::size_t, std::size_t>;

// Finds the occurrences of a needle in a valid UTF-8 text fed piece by piece,
// each piece beginning on a character boundary. Each occurrence is searched
// for right after the previous one. Without `case_sensitive` both are compared
// by the full lowercase mapping of each character; a match then covers whole
// characters of the text (an occurrence that starts or ends inside the
// lowering of one character, such as "i" inside the "i̇" of U+0130, is not a
// match).
class MatchScanner {
 public:
  // Called with each match in order; returning false stops the scan.
  using OnMatch = std::function<bool(const Range&)>;

  // `needle` is not empty; the text fed begins after `chars_before`
  // characters of the whole text (matches count from its start).
  MatchScanner(std::string_view needle, bool case_sensitive, OnMatch on_match, std::size_t chars_before = 0);

  // Reads the next piece of the text; false once `on_match` has stopped the
  // scan (later pieces are then ignored).
  bool feed(std::string_view piece);

 private:
  void append(std::string_view piece);
  // Whether a character of the text begins at byte `at` of the window.
  [[nodiscard]] bool starts_char(std::size_t at) const;
  // Characters of the text before byte `at` of the window, `at` not below
  // the last position asked for.
  std::size_t chars_before(std::size_t at);
  void drop_searched();

  bool case_sensitive_;
  std::string needle_;  // lowered without case sensitivity
  OnMatch on_match_;
  bool stopped_ = false;
  // The unsearched end of the text read so far (lowered without case
  // sensitivity, and then with a mark on each byte where the lowering of a
  // character of the text begins).
  std::string window_;
  std::vector<std::uint8_t> starts_;
  std::size_t resume_ = 0;         // where the next match may begin, in the window
  std::size_t counted_ = 0;        // bytes of the window whose characters are counted
  std::size_t chars_counted_ = 0;  // characters of the text before byte `counted_`
};

// Whether an occurrence of `needle` (as compared) may overlap another one: a
// needle that cannot has every occurrence a match wherever a search starts,
// while one that can ("aa" in "aaa") depends on where the matches before it
// ended.
[[nodiscard]] bool overlaps_itself(std::string_view needle, bool case_sensitive);

}  // namespace nivora_widget_text_editor_core::find::detail
