// The spans of chosen lines of a text from its syntax tree: each chosen line
// is walked once, with every classified leaf that reaches into it, and then
// sorted and gap filled. Choosing every line gives the whole highlight.
//
// Chosen lines widen before they are walked to every line of a leaf that
// reaches into them, in this tree and in the other one given (a token is
// never coloured on some of its lines only).
//
// In a long line (a megabyte of code on one line) only part of the line may
// be chosen: those bytes widen by the same rule, to every token (a leaf, or
// a Rust token coloured whole) that reaches into them in either tree, until
// they settle; then only the tokens in them are walked, and the line's other
// spans are kept. Which bytes to choose is the caller's: those its edits
// changed and those where the two trees differ (highlight_tree_diff.hpp).
#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "highlight_tree_walk.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "nivora_widget_text_editor_core/highlight/treesitter.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

// Where each line of `text` (as `iterate_lines` splits it) begins: 0, then
// one past every LF. For a text under 4 GiB.
[[nodiscard]] std::vector<std::uint32_t> line_starts(std::string_view text);

// `starts` as they are after bytes [start, old_end) of the text they were
// taken from became `text`'s bytes [start, new_end).
void splice_line_starts(std::vector<std::uint32_t>& starts, std::string_view text, std::uint32_t start,
                        std::uint32_t old_end, std::uint32_t new_end);

// The line holding byte `offset` of a text whose lines begin at `starts` (the
// last line for an offset past its end).
[[nodiscard]] std::size_t line_of(const std::vector<std::uint32_t>& starts, std::size_t offset);

// Line `row` of `text`, whose lines begin at `starts`, without its LF and a
// CR right before it.
[[nodiscard]] std::string_view line_at(std::string_view text, const std::vector<std::uint32_t>& starts,
                                       std::size_t row);

class TreeRows {
 public:
  // A line of at least this many bytes may be walked in part.
  static constexpr std::uint32_t kLongLine = 1024;

  // `starts` are the `line_starts` of `text`; both outlive this object.
  TreeRows(std::string_view text, const std::vector<std::uint32_t>& starts, TSNode root, Classifier classify,
           bool rust);

  // Another tree of the same text (an old tree, edited to line up with it)
  // whose tokens widen the chosen lines as the text's own tree does. Without
  // one the chosen lines do not widen (but for multi-line tokens).
  void widen_with(TSNode other) { other_ = other; }

  // Chooses lines [first, last] (clamped to the text) whole.
  void choose(std::size_t first, std::size_t last);
  void choose_all() { choose(0, starts_.size() - 1); }
  // Chooses bytes [start, end) of line `row` (clamped to the line with its
  // line break; an empty stretch takes the bytes on either side): part of
  // the line when it is long, the whole line otherwise. A long line may have
  // several parts, joined where they meet. Only a line whose text is the
  // same outside its parts as that of its kept spans, but for one stretch
  // inside one part, may be chosen in part; a line chosen whole stays whole.
  void choose_in(std::size_t row, std::uint32_t start, std::uint32_t end);
  // `choose_in` for every line that bytes [start, end) of the text reach.
  void choose_bytes(std::uint32_t start, std::uint32_t end);
  [[nodiscard]] std::size_t line_count() const { return starts_.size(); }
  [[nodiscard]] std::size_t line_of(std::size_t offset) const { return detalle::line_of(starts_, offset); }

  // Walks the chosen lines and parts, and those their multi-line leaves
  // reach, until none is left.
  void walk();
  [[nodiscard]] bool walked(std::size_t row) const { return state_[row] == State::Walked; }
  [[nodiscard]] bool walked_in_part(std::size_t row) const { return state_[row] == State::Part; }
  // The gap-filled spans of a walked line; once per line.
  [[nodiscard]] std::vector<Span> take(std::size_t row);
  // Bytes [start, end) of the text: where the text of a line in part changed
  // since its kept spans (an empty stretch where bytes were only removed).
  struct Edited {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };
  // Puts the spans found for the walked parts of line `row` into `line`, the
  // line's kept spans; once per line. `edited` is where the line's text
  // changed since them, if it did: one part holds it whole, and the columns
  // from its end on moved. `spare` is storage for the splice (see
  // splice_columns).
  void take_part(std::size_t row, std::vector<Span>& line, std::optional<Edited> edited, std::vector<Span>& spare);

 private:
  // Kept lines are not walked; chosen ones are walked whole in the next
  // round, and are walking during it; a part is walked once every part and
  // line has settled.
  enum class State : std::uint8_t { Kept, Chosen, Walking, Walked, Part };
  // Chosen bytes [from, to) of a line in part, whether they have widened
  // since they last grew, and the columns where they begin and end (once
  // walked).
  struct Part {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    bool settled = false;
    std::size_t from_column = 0;
    std::size_t to_column = 0;
  };
  // Adds bytes [start, end) to the parts of line `row`, joined with those
  // they meet or touch.
  void add_part(std::size_t row, std::uint32_t start, std::uint32_t end);

  void walk_rows(std::size_t first, std::size_t last);
  void widen(TSNode root, std::size_t first, std::size_t last);
  // Widens every part to the tokens around it until none grows.
  void settle_parts();
  void walk_parts();
  // Visits each token of `root` that reaches into the windows: a leaf, or a
  // Rust token coloured whole.
  template <class Visit>
  void for_each_token(TSNode root, std::span<const ByteWindow> windows, Visit&& visit);
  // Classifies a token and adds its span to the lines it covers.
  void classify_and_add(const VisitedNode& visited);
  void add(TSNode node, TokenKind kind);
  // One past the last byte of line `row` with its line break.
  [[nodiscard]] std::uint32_t line_end(std::size_t row) const;
  [[nodiscard]] std::size_t column(std::size_t row, std::size_t byte);
  [[nodiscard]] std::size_t length(std::size_t row);
  [[nodiscard]] std::uint32_t line_start(std::size_t row) const { return starts_[row]; }
  [[nodiscard]] std::string_view line(std::size_t row) const { return line_at(text_, starts_, row); }

  std::string_view text_;
  const std::vector<std::uint32_t>& starts_;
  TSNode root_;
  std::optional<TSNode> other_;
  Classifier classify_;
  bool rust_;
  // What a line needs once it is looked at: its spans and its length in
  // characters (a sentinel until first asked). Only the lines a re-highlight
  // touches get one, so that it costs little per line of the whole text.
  struct Work {
    std::vector<Span> spans;
    std::size_t length;
  };
  [[nodiscard]] Work& work(std::size_t row);

  std::vector<State> state_;
  // Per line in part, its parts in byte order, apart from one another.
  std::map<std::size_t, std::vector<Part>> parts_;
  bool parts_grew_ = false;
  bool walking_parts_ = false;
  // Per line, 1 + its index in `work_`, or 0 before it has one.
  std::vector<std::uint32_t> slots_;
  std::vector<Work> work_;
  bool chosen_ = false;
  // The last column answer, so that a line's leaves, met in text order, walk
  // a long line once and not once per token.
  std::size_t column_row_ = 0;
  std::size_t column_byte_ = 0;
  std::size_t column_chars_ = 0;
};

}  // namespace nivora_widget_text_editor_core::highlight::detalle
