#include "nivora_widget_text_editor_core/buffer.hpp"

#include <algorithm>

#include "chars.hpp"

namespace nivora_widget_text_editor_core::buffer {

Buffer Buffer::from_str(std::string_view text) {
  Buffer buffer;
  buffer.set_text(text);
  return buffer;
}

void Buffer::set_text(std::string_view text) { core_ = nucleo::Nucleo::from_str(chars::valid_utf8(text)); }

std::string Buffer::line(std::size_t n) const { return n < len_lines() ? core_.line_string(n) : std::string(); }

std::size_t Buffer::line_len_chars(std::size_t n) const { return n < len_lines() ? core_.line_len_chars(n) : 0; }

std::string Buffer::slice(std::size_t from, std::size_t to) const {
  const std::size_t len = len_chars();
  from = std::min(from, len);
  to = std::min(to, len);
  return from < to ? core_.slice(from, to) : std::string();
}

void Buffer::insert(std::size_t at, std::string_view text) {
  if (text.empty()) return;
  core_.insert(std::min(at, len_chars()), chars::valid_utf8(text));
}

void Buffer::delete_range(std::size_t from, std::size_t to) {
  to = std::min(to, len_chars());
  if (from < to) core_.remove(from, to);
}

std::optional<char32_t> Buffer::char_at(std::size_t i) const {
  if (i >= len_chars()) return std::nullopt;
  return core_.char_at(i);
}

std::size_t Buffer::char_to_byte(std::size_t i) const { return core_.char_to_byte(std::min(i, len_chars())); }

std::size_t Buffer::char_to_line(std::size_t i) const { return core_.char_to_line(std::min(i, len_chars())); }

std::size_t Buffer::line_to_byte(std::size_t n) const { return core_.line_to_byte(std::min(n, len_lines())); }

std::size_t Buffer::byte_to_lf_row(std::size_t b) const { return core_.byte_to_lf_row(std::min(b, len_bytes())); }

std::size_t Buffer::lf_row_to_byte(std::size_t r) const { return core_.lf_row_to_byte(std::min(r, core_.len_lfs())); }

Position Buffer::offset_to_pos(std::size_t i) const {
  i = std::min(i, len_chars());
  if (i > 0 && i < len_chars() && core_.char_at(i) == U'\n' && core_.char_at(i - 1) == U'\r') --i;
  const std::size_t line = core_.char_to_line(i);
  return {line, i - core_.line_to_char(line)};
}

std::size_t Buffer::pos_to_offset(std::size_t line, std::size_t column) const {
  line = std::min(line, len_lines() - 1);
  const std::size_t start = core_.line_to_char(line);
  if (column == 0) return start;  // the common case of a line start, one lookup
  return start + std::min(column, core_.line_len_chars(line));
}

std::pair<std::size_t, std::string> Buffer::current_word_prefix(std::size_t line, std::size_t column) const {
  const std::u32string text = chars::decode(this->line(line));
  const std::size_t end = std::min(column, text.size());
  std::size_t start = end;
  while (start > 0 && chars::is_word(text[start - 1])) --start;
  return {start, chars::encode(std::u32string_view(text).substr(start, end - start))};
}

}  // namespace nivora_widget_text_editor_core::buffer
