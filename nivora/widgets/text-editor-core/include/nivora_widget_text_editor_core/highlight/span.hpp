// Token runs of the highlighter and the line handling every tokenizer shares.
//
// A `Span` covers columns [start, end) of one line; columns count characters
// (Unicode scalar values) from 0, never bytes. Texts are valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nivora_widget_text_editor_core::highlight {

// The editor's ten colour classes; each tokenizer decides what gets which.
enum class TokenKind : std::uint8_t {
  Keyword = 0,      // keywords, directives, headings, tag names
  Type = 1,         // type names, section headers, selectors
  Function = 2,     // called or defined functions, keys, attribute names
  String = 3,       // string and character literals
  Number = 4,       // numbers and language constants
  Comment = 5,      // comments
  Operator = 6,     // operator characters and unclassified symbols
  Punctuation = 7,  // brackets, commas, semicolons, list markers
  Identifier = 8,   // any other identifier or word
  Plain = 9,        // white space and what no token covers
};

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  TokenKind kind = TokenKind::Plain;
  friend bool operator==(const Span&, const Span&) = default;
};

// The lines of `text` as slices of it: split at every LF, with a CR right
// before the LF dropped too; any other CR stays in its line. Always at least
// one line: the count is the number of LFs plus one.
[[nodiscard]] std::vector<std::string_view> iterate_lines(std::string_view text);

// One Plain span per line of `text`, covering the whole line.
[[nodiscard]] std::vector<std::vector<Span>> plain_lines(std::string_view text);

// Fills the gaps between `spans` (in increasing order of start) of a line of
// `length` characters with Plain spans: spans wholly under earlier ones are
// dropped, spans that start under an earlier one are cut to start after it.
// An empty list gives one Plain span over the whole line.
[[nodiscard]] std::vector<Span> fill_gaps(std::vector<Span> spans, std::size_t length);

}  // namespace nivora_widget_text_editor_core::highlight
