/*
 * Applies edits to a Buffer at a Cursor and reports each as an EditDelta: the cursor before and
 * after, the removed and inserted text, and the character offset where both begin. The text to be
 * lost is sliced before the buffer changes, because it cannot be read back afterwards. Typed text,
 * selections, newlines and single-line tabs go through replace_selection; edits that rewrite a
 * block of several lines go through replace_range. Functions returning an optional give nullopt
 * when there is nothing to act on, and then leave buffer and cursor as they were.
 */
#include "nivora_widget_text_editor_core/ops.hpp"

#include <algorithm>
#include <string>

#include "chars.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_widget_text_editor_core::ops {
namespace {

using plat::base::saturating_add;
using plat::base::saturating_sub;

// Assumes len_lines() is at least 1, even for an empty text; at 0 the subtraction would wrap.
std::size_t last_line(const Buffer& buffer) { return buffer.len_lines() - 1; }

std::size_t line_start(const Buffer& buffer, std::size_t line) { return buffer.pos_to_offset(line, 0); }

// End of the block of lines first..last: the start of the next line, or the
// end of the text after the last line.
std::size_t block_end(const Buffer& buffer, std::size_t last) {
  return last + 1 < buffer.len_lines() ? line_start(buffer, last + 1) : buffer.len_chars();
}

// Replaces [start, start + old characters) by `text` in two clamped steps.
void replace_range(Buffer& buffer, std::size_t start, std::size_t old_chars, std::string_view text) {
  // Deletion comes first: inserting at start would push the old characters out of the range that
  // is to be deleted.
  buffer.delete_range(start, saturating_add(start, old_chars));
  if (!text.empty()) buffer.insert(start, text);
}

void place_caret(const Buffer& buffer, Cursor& cursor, std::size_t index) {
  // The index belongs to the text after the edit, so this has to run once the buffer has changed.
  cursor.caret = buffer.offset_to_pos(index);
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
}

// Characters of the one character or CR LF pair that starts at i.
std::size_t unit_at(const Buffer& buffer, std::size_t i) {
  return buffer.char_at(i) == U'\r' && buffer.char_at(i + 1) == U'\n' ? 2 : 1;
}

// Characters of the one character or CR LF pair that ends at i > 0.
std::size_t unit_before(const Buffer& buffer, std::size_t i) {
  // The test i >= 2 keeps i - 2 from wrapping when a single character comes before i.
  return i >= 2 && buffer.char_at(i - 1) == U'\n' && buffer.char_at(i - 2) == U'\r' ? 2 : 1;
}

EditDelta removal(const Cursor& before, const Cursor& after, std::string removed, std::size_t start) {
  return EditDelta{.before = before, .after = after, .removed = std::move(removed), .inserted = {}, .start = start};
}

// The lines first..last of the selection or of the caret alone, clamped to
// the text.
std::pair<std::size_t, std::size_t> cursor_lines(const Buffer& buffer, const Cursor& cursor) {
  std::size_t first = cursor.caret.line, last = cursor.caret.line;
  if (cursor.anchor) {
    first = std::min(first, cursor.anchor->line);
    last = std::max(last, cursor.anchor->line);
  }
  last = std::min(last, last_line(buffer));
  return {std::min(first, last), last};
}

}  // namespace

// The width applies to spaces; a tab is one character whatever the width.
std::string indent_str(bool use_spaces, std::size_t width) { return use_spaces ? std::string(width, ' ') : "\t"; }

EditDelta replace_selection(Buffer& buffer, Cursor& cursor, std::string_view text) {
  const Cursor before = cursor;
  const auto [s, e] = cursor.selection_range(buffer);
  // Must be read before the deletion. It is empty when s equals e, and the call is then a plain
  // insertion at s.
  std::string removed = buffer.slice(s, e);
  if (s != e) buffer.delete_range(s, e);
  // Passed through valid_utf8 before it is inserted, counted and recorded, so the buffer, the
  // caret and the delta work from the same string.
  std::string inserted = chars::valid_utf8(text);
  if (!inserted.empty()) buffer.insert(s, inserted);
  // With s = 3 and two characters inserted the caret lands at 5, just past the new text.
  place_caret(buffer, cursor, std::min(s + chars::count(inserted), buffer.len_chars()));
  return EditDelta{.before = before, .after = cursor, .removed = std::move(removed), .inserted = std::move(inserted), .start = s};
}

std::optional<EditDelta> delete_backward(Buffer& buffer, Cursor& cursor) {
  // A selection is removed in place of the character before the caret; the other three delete
  // functions begin the same way.
  if (cursor.has_selection()) return replace_selection(buffer, cursor, {});
  const std::size_t i = buffer.pos_to_offset(cursor.caret);
  if (i == 0) return std::nullopt;
  const Cursor before = cursor;
  // In "a\r\nb" with the caret at offset 3, unit_before gives 2 and from is 1, so CR LF goes as a
  // whole and no lone CR stays behind.
  const std::size_t from = i - unit_before(buffer, i);
  std::string removed = buffer.slice(from, i);
  buffer.delete_range(from, i);
  place_caret(buffer, cursor, from);
  return removal(before, cursor, std::move(removed), from);
}

std::optional<EditDelta> delete_forward(Buffer& buffer, Cursor& cursor) {
  if (cursor.has_selection()) return replace_selection(buffer, cursor, {});
  const std::size_t i = buffer.pos_to_offset(cursor.caret);
  if (i >= buffer.len_chars()) return std::nullopt;
  const std::size_t to = i + unit_at(buffer, i);
  std::string removed = buffer.slice(i, to);
  buffer.delete_range(i, to);
  // The removed text followed the caret, so the caret's position still holds and one cursor serves
  // as both before and after.
  return removal(cursor, cursor, std::move(removed), i);
}

std::optional<EditDelta> delete_word_backward(Buffer& buffer, Cursor& cursor) {
  if (cursor.has_selection()) return replace_selection(buffer, cursor, {});
  const std::size_t i = buffer.pos_to_offset(cursor.caret);
  if (i == 0) return std::nullopt;
  // The word boundary is found by moving a copy, so the real cursor is untouched if the function
  // returns without an edit.
  Cursor probe = cursor;
  probe.move_word_left(buffer, false);
  const std::size_t t = buffer.pos_to_offset(probe.caret);
  if (t >= i) return std::nullopt;
  const Cursor before = cursor;
  std::string removed = buffer.slice(t, i);
  buffer.delete_range(t, i);
  place_caret(buffer, cursor, t);
  return removal(before, cursor, std::move(removed), t);
}

std::optional<EditDelta> delete_word_forward(Buffer& buffer, Cursor& cursor) {
  if (cursor.has_selection()) return replace_selection(buffer, cursor, {});
  const std::size_t i = buffer.pos_to_offset(cursor.caret);
  if (i >= buffer.len_chars()) return std::nullopt;
  Cursor probe = cursor;
  probe.move_word_right(buffer, false);
  const std::size_t t = buffer.pos_to_offset(probe.caret);
  if (t <= i) return std::nullopt;
  const Cursor before = cursor;
  std::string removed = buffer.slice(i, t);
  buffer.delete_range(i, t);
  // Dropping the anchor is enough here: the caret stands before the removed text and needs no new
  // position.
  cursor.anchor.reset();
  return removal(before, cursor, std::move(removed), i);
}

EditDelta insert_newline_auto_indent(Buffer& buffer, Cursor& cursor) {
  // Read before replace_selection, which may delete part of this line.
  const std::string line = buffer.line(cursor.caret.line);
  const std::size_t run = line.find_first_not_of(" \t");
  // For a caret on "\t\tfoo" the inserted text is "\n\t\t". npos means a last line that is empty
  // or holds nothing but blanks, and the whole of it is copied; where there is a break, the search
  // stops at it.
  return replace_selection(buffer, cursor, "\n" + line.substr(0, run == std::string::npos ? line.size() : run));
}

EditDelta indent_or_insert_tab(Buffer& buffer, Cursor& cursor, bool use_spaces, std::size_t width) {
  const std::string unit = indent_str(use_spaces, width);
  // A selection within one line is replaced by the unit; one that spans lines is kept, and its
  // lines are shifted instead.
  if (!cursor.anchor || cursor.anchor->line == cursor.caret.line) return replace_selection(buffer, cursor, unit);

  const Cursor before = cursor;
  const auto [first, last] = cursor_lines(buffer, cursor);
  const std::size_t start = line_start(buffer, first);
  std::string old_text = buffer.slice(start, block_end(buffer, last));
  std::string new_text;
  new_text.reserve(old_text.size() + (last - first + 1) * unit.size());
  // The lines keep their breaks, so "a\nb\n" with a tab becomes "\ta\n\tb\n"; empty lines get the
  // unit too.
  for (std::size_t n = first; n <= last; ++n) new_text.append(unit).append(buffer.line(n));
  replace_range(buffer, start, chars::count(old_text), new_text);

  const std::size_t shift = chars::count(unit);
  // Both ends move with their text: with a unit of four spaces, column 2 becomes 6 and the
  // selection still covers the same characters.
  cursor.anchor->column = saturating_add(cursor.anchor->column, shift);
  cursor.caret.column = saturating_add(cursor.caret.column, shift);
  cursor.preferred_col = cursor.caret.column;
  return EditDelta{.before = before, .after = cursor, .removed = std::move(old_text), .inserted = std::move(new_text), .start = start};
}

std::optional<EditDelta> dedent(Buffer& buffer, Cursor& cursor, bool use_spaces, std::size_t width) {
  const auto [first, last] = cursor_lines(buffer, cursor);
  std::string new_text;
  std::size_t total = 0;
  std::size_t first_line_cut = 0;
  for (std::size_t n = first; n <= last; ++n) {
    const std::string line = buffer.line(n);
    // Counted in bytes, which equal characters here because just spaces and tabs are cut. With
    // spaces and width 4, a line starting with two spaces loses 2 and one starting with six loses
    // 4.
    std::size_t cut = 0;
    if (use_spaces) {
      while (cut < width && cut < line.size() && line[cut] == ' ') ++cut;
    } else if (!line.empty() && line[0] == '\t') {
      cut = 1;
    }
    if (n == first) first_line_cut = cut;
    total += cut;
    new_text.append(line, cut);
  }
  if (total == 0) return std::nullopt;

  const Cursor before = cursor;
  const std::size_t start = line_start(buffer, first);
  EditDelta delta{.before = before, .after = {}, .removed = {}, .inserted = {}, .start = start};
  // For one line the delta records just the cut blanks and inserts nothing; for several it holds
  // the whole block, old and new.
  if (first == last) {
    delta.removed = buffer.slice(start, start + first_line_cut);
    buffer.delete_range(start, start + first_line_cut);
  } else {
    delta.removed = buffer.slice(start, block_end(buffer, last));
    replace_range(buffer, start, chars::count(delta.removed), new_text);
    delta.inserted = std::move(new_text);
  }

  // The caret moves back by the average amount taken per line.
  const std::size_t shift = total / (last - first + 1);
  // Cuts of 4 and 1 over two lines give a shift of 5 / 2 = 2. saturating_sub stops at column 0,
  // and the length of the already shortened line caps the result.
  cursor.caret.column = std::min(saturating_sub(cursor.caret.column, shift), buffer.line_len_chars(cursor.caret.line));
  cursor.preferred_col = cursor.caret.column;
  if (cursor.anchor && cursor.anchor->line >= first && cursor.anchor->line <= last) {
    cursor.anchor->column =
        std::min(saturating_sub(cursor.anchor->column, shift), buffer.line_len_chars(cursor.anchor->line));
  }
  // Filled in last, once caret and anchor have their final columns.
  delta.after = cursor;
  return delta;
}

std::optional<EditDelta> toggle_line_comment(Buffer& buffer, Cursor& cursor, std::string_view prefix_text) {
  if (prefix_text.empty()) return std::nullopt;
  // Prefix and text are handled as code points, so the sizes used below are character counts, as
  // replace_range needs.
  const std::u32string prefix = chars::decode(chars::valid_utf8(prefix_text));
  const auto [s, e] = cursor.selection_range(buffer);
  const std::size_t first = buffer.char_to_line(s);
  // A selection that ends at column 0 of a line leaves that line out.
  const std::size_t last = s < e ? buffer.char_to_line(e - 1) : first;
  const std::size_t start = line_start(buffer, first);
  std::string old_text = buffer.slice(start, block_end(buffer, last));

  // Pieces end just after an LF; the last may have none.
  const std::u32string old32 = chars::decode(old_text);
  // The views point into old32, which must stay unchanged until new32 is complete.
  std::vector<std::u32string_view> pieces;
  for (std::size_t at = 0; at < old32.size();) {
    const std::size_t lf = old32.find(U'\n', at);
    const std::size_t end = lf == std::u32string::npos ? old32.size() : lf + 1;
    pieces.push_back(std::u32string_view(old32).substr(at, end - at));
    at = end;
  }
  const auto indent_of = [](std::u32string_view piece) {
    std::size_t n = 0;
    while (n < piece.size() && chars::is_white_space(piece[n])) ++n;
    return n;
  };
  // One non-blank line without the prefix makes the whole block gain another: with "//", the lines
  // "// a" and "b" become "// // a" and "// b", and the next toggle restores both. A block of
  // blank lines counts as commented, is copied unchanged and ends in nullopt.
  const bool uncomment = std::all_of(pieces.begin(), pieces.end(), [&](std::u32string_view piece) {
    return chars::trim(piece).empty() || piece.substr(indent_of(piece)).starts_with(prefix);
  });

  std::u32string new32;
  new32.reserve(old32.size() + pieces.size() * (prefix.size() + 1));
  for (std::u32string_view piece : pieces) {
    if (chars::trim(piece).empty()) {
      new32 += piece;
      continue;
    }
    const std::size_t indent = indent_of(piece);
    new32 += piece.substr(0, indent);
    std::u32string_view rest = piece.substr(indent);
    if (uncomment) {
      rest.remove_prefix(prefix.size());
      // Takes back the one space that commenting adds; further spaces belong to the text, and
      // "//x" simply becomes "x".
      if (rest.starts_with(U' ')) rest.remove_prefix(1);
    } else {
      new32 += prefix;
      new32 += U' ';
    }
    new32 += rest;
  }
  if (new32 == old32) return std::nullopt;

  const Cursor before = cursor;
  std::string new_text = chars::encode(new32);
  replace_range(buffer, start, old32.size(), new_text);
  cursor.caret.line = std::min(cursor.caret.line, last_line(buffer));
  // Uncommenting can leave the line shorter than the caret's old column.
  cursor.caret.column = std::min(cursor.caret.column, buffer.line_len_chars(cursor.caret.line));
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  return EditDelta{.before = before, .after = cursor, .removed = std::move(old_text), .inserted = std::move(new_text), .start = start};
}

std::optional<SwappedLines> swap_lines_text(const Buffer& buffer, std::size_t line) {
  if (line >= last_line(buffer)) return std::nullopt;
  const std::string a = buffer.line(line);
  const std::string b = buffer.line(line + 1);
  SwappedLines out{.old_text = a + b, .start = line_start(buffer, line), .new_text = {}};
  if (chars::trailing_break_bytes(b) != 0) {
    out.new_text = b + a;
  } else {
    // b is the last line and has no break: it takes a's break, and a goes
    // last without one, so every line keeps its own ending.
    const std::size_t cut = a.size() - chars::trailing_break_bytes(a);
    // With a = "x\n" and b = "y", cut is 1 and the pieces join to "y\nx"; a plain b + a would give
    // "yx\n" and merge the lines.
    out.new_text = b + a.substr(cut) + a.substr(0, cut);
  }
  return out;
}

namespace {

// Here upper is the first line of the pair and caret_line the line where the caret's text ends up.
// The column is clamped after the swap, when line_len_chars already sees the moved line.
std::optional<EditDelta> move_line(Buffer& buffer, Cursor& cursor, std::size_t upper, std::size_t caret_line) {
  auto swap = swap_lines_text(buffer, upper);
  if (!swap) return std::nullopt;
  const Cursor before = cursor;
  replace_range(buffer, swap->start, chars::count(swap->old_text), swap->new_text);
  cursor.caret.line = caret_line;
  cursor.caret.column = std::min(cursor.caret.column, buffer.line_len_chars(caret_line));
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  return EditDelta{.before = before, .after = cursor, .removed = std::move(swap->old_text), .inserted = std::move(swap->new_text), .start = swap->start};
}

}  // namespace

std::optional<EditDelta> move_line_up(Buffer& buffer, Cursor& cursor) {
  if (cursor.caret.line == 0) return std::nullopt;
  return move_line(buffer, cursor, cursor.caret.line - 1, cursor.caret.line - 1);
}

std::optional<EditDelta> move_line_down(Buffer& buffer, Cursor& cursor) {
  if (cursor.caret.line >= last_line(buffer)) return std::nullopt;
  return move_line(buffer, cursor, cursor.caret.line, cursor.caret.line + 1);
}

EditDelta duplicate_line(Buffer& buffer, Cursor& cursor) {
  const Cursor before = cursor;
  const std::string line = buffer.line(cursor.caret.line);
  // A line with its own break is copied as it is; the last line, which has
  // none, is copied after a new LF.
  std::string inserted = chars::trailing_break_bytes(line) != 0 ? line : "\n" + line;
  // The offset just past the line and its break, where the copy goes; for a last line "abc" the
  // text "\nabc" is added at the end.
  const std::size_t at = std::min(line_start(buffer, cursor.caret.line) + chars::count(line), buffer.len_chars());
  buffer.insert(at, inserted);
  // The caret goes on to the copy, keeping its column.
  cursor.caret.line = saturating_add(cursor.caret.line, std::size_t{1});
  cursor.caret.column = std::min(cursor.caret.column, buffer.line_len_chars(cursor.caret.line));
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  return EditDelta{.before = before, .after = cursor, .removed = {}, .inserted = std::move(inserted), .start = at};
}

}  // namespace nivora_widget_text_editor_core::ops
