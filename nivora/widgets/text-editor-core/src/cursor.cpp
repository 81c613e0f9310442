#include "nivora_widget_text_editor_core/cursor.hpp"

#include <algorithm>
#include <string>

#include "chars.hpp"

namespace nivora_widget_text_editor_core::cursor {
namespace {

std::size_t last_line(const Buffer& buffer) { return buffer.len_lines() - 1; }

bool is_lf_at(const Buffer& buffer, std::size_t i) { return buffer.char_at(i) == U'\n'; }

// A line break that word motions stop at starts at i: an LF, or the CR of CR LF.
bool is_lf_break_at(const Buffer& buffer, std::size_t i) {
  const auto c = buffer.char_at(i);
  return c == U'\n' || (c == U'\r' && is_lf_at(buffer, i + 1));
}

bool is_word_at(const Buffer& buffer, std::size_t i) {
  const auto c = buffer.char_at(i);
  return c && chars::is_word(*c);
}

enum class Class { Word, Blank, Lf, Other, End };

Class class_of(char32_t c) {
  if (chars::is_word(c)) return Class::Word;
  if (c == U'\n') return Class::Lf;
  if (chars::is_white_space(c)) return Class::Blank;
  return Class::Other;
}

// The CR of CR LF belongs to the break, like the LF.
Class class_at(const Buffer& buffer, std::size_t i) {
  const auto c = buffer.char_at(i);
  if (!c) return Class::End;
  return *c == U'\r' && is_lf_at(buffer, i + 1) ? Class::Lf : class_of(*c);
}

bool is_blank_line(const Buffer& buffer, std::size_t line) {
  return chars::trim(chars::decode(buffer.line(line))).empty();
}

}  // namespace

void Cursor::begin_motion(bool extend) noexcept {
  if (!extend) {
    anchor.reset();
  } else if (!anchor) {
    anchor = caret;
  }
}

std::pair<std::size_t, std::size_t> Cursor::selection_range(const Buffer& buffer) const {
  const std::size_t at = buffer.pos_to_offset(caret);
  if (!anchor) return {at, at};
  const std::size_t other = buffer.pos_to_offset(*anchor);
  return {std::min(at, other), std::max(at, other)};
}

void Cursor::set_caret(const Buffer& buffer, std::size_t line, std::size_t column) {
  line = std::min(line, last_line(buffer));
  column = std::min(column, buffer.line_len_chars(line));
  caret = {line, column};
  preferred_col = column;
  anchor.reset();
}

void Cursor::move_left(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  if (caret.column > 0) {
    --caret.column;
  } else if (caret.line > 0) {
    --caret.line;
    caret.column = buffer.line_len_chars(caret.line);
  }
  preferred_col = caret.column;
}

void Cursor::move_right(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  if (caret.line < buffer.len_lines() && caret.column < buffer.line_len_chars(caret.line)) {
    ++caret.column;
  } else if (caret.line + 1 < buffer.len_lines()) {
    ++caret.line;
    caret.column = 0;
  }
  preferred_col = caret.column;
}

void Cursor::move_up(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  if (caret.line > 0) {
    --caret.line;
    caret.column = std::min(buffer.line_len_chars(caret.line), preferred_col);
  } else {
    caret.column = 0;
  }
}

void Cursor::move_down(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  if (caret.line + 1 < buffer.len_lines()) {
    ++caret.line;
    caret.column = std::min(buffer.line_len_chars(caret.line), preferred_col);
  } else {
    caret.column = buffer.line_len_chars(caret.line);
  }
}

void Cursor::move_home(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  // Only the leading blanks are read: a line may be a million characters long.
  const std::size_t start = buffer.pos_to_offset(caret.line, 0);
  const std::size_t length = buffer.line_len_chars(caret.line);
  std::size_t blanks = 0;
  while (blanks < length) {
    const std::optional<char32_t> c = buffer.char_at(start + blanks);
    if (!c || *c == U'\n' || !chars::is_white_space(*c)) break;
    ++blanks;
  }
  const std::size_t first_non_blank = blanks;
  caret.column = caret.column == first_non_blank ? 0 : first_non_blank;
  preferred_col = caret.column;
}

void Cursor::move_end(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  caret.column = buffer.line_len_chars(caret.line);
  preferred_col = caret.column;
}

void Cursor::move_doc_end(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  caret.line = last_line(buffer);
  caret.column = buffer.line_len_chars(caret.line);
  preferred_col = caret.column;
}

void Cursor::move_page_up(const Buffer& buffer, bool extend, std::size_t page) {
  begin_motion(extend);
  caret.line -= std::min(page, caret.line);
  caret.column = std::min(buffer.line_len_chars(caret.line), preferred_col);
}

void Cursor::move_page_down(const Buffer& buffer, bool extend, std::size_t page) {
  begin_motion(extend);
  const std::size_t last = last_line(buffer);
  // Written so that a huge page cannot wrap around.
  caret.line = caret.line >= last ? last : caret.line + std::min(page, last - caret.line);
  caret.column = std::min(buffer.line_len_chars(caret.line), preferred_col);
}

void Cursor::move_word_left(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  std::size_t i = buffer.pos_to_offset(caret);
  while (i > 0 && !is_lf_at(buffer, i - 1) && !is_word_at(buffer, i - 1)) --i;
  while (i > 0 && is_word_at(buffer, i - 1)) --i;
  caret = buffer.offset_to_pos(i);
  preferred_col = caret.column;
}

void Cursor::move_word_right(const Buffer& buffer, bool extend) {
  begin_motion(extend);
  std::size_t i = buffer.pos_to_offset(caret);
  const std::size_t len = buffer.len_chars();
  while (i < len && is_word_at(buffer, i)) ++i;
  while (i < len && !is_lf_break_at(buffer, i) && !is_word_at(buffer, i)) ++i;
  caret = buffer.offset_to_pos(i);
  preferred_col = caret.column;
}

Cursor Cursor::select_word(const Buffer& buffer, std::size_t line, std::size_t column) {
  line = std::min(line, last_line(buffer));
  column = std::min(column, buffer.line_len_chars(line));
  const std::size_t i = buffer.pos_to_offset(line, column);
  const Cursor bare{.anchor = std::nullopt, .caret = {line, column}, .preferred_col = column};

  Class c = class_at(buffer, i);
  if (c != Class::Word) {
    if (i > 0 && is_word_at(buffer, i - 1)) {
      c = Class::Word;  // just after a word selects that word
    } else if (c == Class::End) {
      if (i == 0 || is_lf_at(buffer, i - 1)) return bare;
      c = class_of(*buffer.char_at(i - 1)) == Class::Blank ? Class::Blank : Class::Other;
    }
    if (c == Class::Lf) return bare;
  }
  std::size_t start = i, end = i;
  while (start > 0 && class_at(buffer, start - 1) == c) --start;
  while (class_at(buffer, end) == c) ++end;
  Cursor out;
  out.anchor = buffer.offset_to_pos(start);
  out.caret = buffer.offset_to_pos(end);
  out.preferred_col = out.caret.column;
  return out;
}

Cursor Cursor::select_paragraph(const Buffer& buffer, std::size_t line) {
  line = std::min(line, last_line(buffer));
  std::size_t first = line, last = line;
  if (!is_blank_line(buffer, line)) {
    while (first > 0 && !is_blank_line(buffer, first - 1)) --first;
    while (last + 1 < buffer.len_lines() && !is_blank_line(buffer, last + 1)) ++last;
  }
  Cursor out;
  out.anchor = Position{first, 0};
  out.caret = {last, buffer.line_len_chars(last)};
  out.preferred_col = out.caret.column;
  return out;
}

}  // namespace nivora_widget_text_editor_core::cursor
