// Token runs of the highlighter and the line handling every tokenizer shares.
//
// A `Span` covers columns [start, end) of one line; columns count characters
// (Unicode scalar values) from 0, never bytes. Texts are valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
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

// A highlight: one span list per line. Copies share one immutable list, so
// that a caller, its cache and the highlighter's memo of an editor's text hold
// the lines of a large text once, and handing them on costs no copy.
class LineSpans {
 public:
  using Lines = std::vector<std::vector<Span>>;
  using value_type = std::vector<Span>;
  using const_iterator = Lines::const_iterator;
  using iterator = const_iterator;

  LineSpans() = default;  // no lines
  explicit LineSpans(Lines lines) : lines_(std::make_shared<const Lines>(std::move(lines))) {}
  explicit LineSpans(std::shared_ptr<const Lines> lines) : lines_(std::move(lines)) {}

  [[nodiscard]] const Lines& lines() const { return lines_ ? *lines_ : kNone; }
  [[nodiscard]] std::size_t size() const { return lines().size(); }
  [[nodiscard]] bool empty() const { return lines().empty(); }
  [[nodiscard]] const std::vector<Span>& operator[](std::size_t line) const { return lines()[line]; }
  [[nodiscard]] const std::vector<Span>& front() const { return lines().front(); }
  [[nodiscard]] const std::vector<Span>& back() const { return lines().back(); }
  [[nodiscard]] const_iterator begin() const { return lines().begin(); }
  [[nodiscard]] const_iterator end() const { return lines().end(); }

  friend bool operator==(const LineSpans& a, const LineSpans& b) { return a.lines() == b.lines(); }
  friend bool operator==(const LineSpans& a, const Lines& b) { return a.lines() == b; }

 private:
  static inline const Lines kNone;
  std::shared_ptr<const Lines> lines_;
};

// The lines of `text` as slices of it: split at every LF, with a CR right
// before the LF dropped too; any other CR stays in its line. Always at least
// one line: the count is the number of LFs plus one.
[[nodiscard]] std::vector<std::string_view> iterate_lines(std::string_view text);

// One Plain span per line of `text`, covering the whole line in characters
// as the tokenizers count them (each byte of invalid UTF-8 is one).
[[nodiscard]] std::vector<std::vector<Span>> plain_lines(std::string_view text);

// Fills the gaps between `spans` (in increasing order of start) of a line of
// `length` characters with Plain spans: spans wholly under earlier ones are
// dropped, spans that start under an earlier one are cut to start after it.
// An empty list gives one Plain span over the whole line.
[[nodiscard]] std::vector<Span> fill_gaps(std::vector<Span> spans, std::size_t length);

}  // namespace nivora_widget_text_editor_core::highlight
