// The text of an editor or text input.
//
// Positions are character indices (counts of Unicode scalar values, never
// bytes) or (line, column) pairs whose column also counts characters. Lines
// end at LF, CR LF (one break), a lone CR, VT, FF, NEL, LS and PS; there is
// one line more than breaks, so an empty text has one empty line. The text of
// a line includes its break; the length of a line counts its characters less
// a final LF or CR LF (any other break counts as one column). Columns of a
// line run from 0 to its length, so no position falls inside a CR LF pair.
//
// The buffer is total: every out-of-range index, line or column is clamped to
// the text, reading past the end gives the empty string, zero or none, and
// no operation fails. Text entering the buffer that is not valid UTF-8 has
// each bad sequence replaced by U+FFFD.
//
// Costs: conversions and edits are O(log n) in the size of the text (plus the
// inserted text); only `text`, `line`, `slice`, `line_lens` and
// `current_word_prefix` build strings or vectors, of the part asked for.
// Copying a buffer is O(1) and the copies are independent values. A buffer
// is used by one thread at a time.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor_core/nucleo.hpp"

namespace nivora_widget_text_editor_core::buffer {

// A (line, column) pair, both counting from 0, the column in characters.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
  friend auto operator<=>(const Position&, const Position&) = default;
};

class Buffer {
 public:
  Buffer() = default;
  [[nodiscard]] static Buffer from_str(std::string_view text);

  // Replaces the whole text with a new rope built from it.
  void set_text(std::string_view text);
  void replace_all(std::string_view text) { set_text(text); }

  [[nodiscard]] std::string text() const { return core_.text(); }
  // The text in order as pieces of valid UTF-8, each beginning on a
  // character boundary, read where they lie: nothing is copied. The pieces
  // stay readable while the value they came from lives, whatever edits the
  // buffer after.
  [[nodiscard]] plat::rope::Rope::Chunks chunks() const { return core_.chunks(); }
  // The piece that holds byte b (clamped; the last piece for the end) and
  // the offset of its first byte.
  [[nodiscard]] plat::rope::Rope::ChunkAt chunk_at_byte(std::size_t b) const {
    return core_.chunk_at_byte(std::min(b, len_bytes()));
  }
  [[nodiscard]] bool is_empty() const noexcept { return core_.len_chars() == 0; }
  [[nodiscard]] std::size_t len_chars() const noexcept { return core_.len_chars(); }
  // Line breaks plus one.
  [[nodiscard]] std::size_t len_lines() const noexcept { return core_.len_lines(); }

  // Line n with its break; empty when n is not below len_lines().
  [[nodiscard]] std::string line(std::size_t n) const;
  // Length of line n; 0 when n is not below len_lines().
  [[nodiscard]] std::size_t line_len_chars(std::size_t n) const;
  // The length of every line, the empty last line included.
  [[nodiscard]] std::vector<std::size_t> line_lens() const { return core_.line_lens(); }

  // Text between from and to, both clamped to len_chars(); empty unless from < to.
  [[nodiscard]] std::string slice(std::size_t from, std::size_t to) const;
  // Inserts at `at`, clamped (an index past the end appends).
  void insert(std::size_t at, std::string_view text);
  // Removes [from, to), `to` clamped; nothing unless from < to. (The word
  // `delete` is taken in C++.)
  void delete_range(std::size_t from, std::size_t to);

  // The character at i; none when i is not below len_chars().
  [[nodiscard]] std::optional<char32_t> char_at(std::size_t i) const;
  // UTF-8 byte offset of index i, clamped.
  [[nodiscard]] std::size_t char_to_byte(std::size_t i) const;
  // The line holding index i, clamped: the end of the text is on the last
  // line, an index just after a break on the next line.
  [[nodiscard]] std::size_t char_to_line(std::size_t i) const;
  // Byte offset of the start of line n, n clamped to len_lines() (which gives
  // the byte length of the text).
  [[nodiscard]] std::size_t line_to_byte(std::size_t n) const;

  // Rows as parsers count them, by LF alone (a lone CR, VT, FF, NEL, LS and
  // PS do not start a row there), for the byte positions handed to a parser:
  // the row of byte offset b, and the byte where row r starts, both clamped.
  [[nodiscard]] std::size_t len_bytes() const noexcept { return core_.len_bytes(); }
  [[nodiscard]] std::size_t byte_to_lf_row(std::size_t b) const;
  [[nodiscard]] std::size_t lf_row_to_byte(std::size_t r) const;

  // (line, column) of index i, clamped; an index between the CR and the LF of
  // a pair gives the end of its line, before the CR.
  [[nodiscard]] Position offset_to_pos(std::size_t i) const;
  // Index of (line, column): the line clamped to the last line, the column to
  // that line's length.
  [[nodiscard]] std::size_t pos_to_offset(std::size_t line, std::size_t column) const;
  [[nodiscard]] std::size_t pos_to_offset(Position p) const { return pos_to_offset(p.line, p.column); }

  // The run of word characters (alphabetic, numeric or underscore) that ends
  // at (line, column): its start column and its text. The column is clamped
  // to the line's characters, break included; on or past a break the prefix
  // is empty.
  [[nodiscard]] std::pair<std::size_t, std::string> current_word_prefix(std::size_t line, std::size_t column) const;

 private:
  nucleo::Nucleo core_;
};

}  // namespace nivora_widget_text_editor_core::buffer
