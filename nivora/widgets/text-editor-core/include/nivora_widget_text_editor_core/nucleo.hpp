// The buffer's adapter over the rope: the unchecked operations that `Buffer`
// calls after clamping its arguments.
//
// Every index handed to a `Nucleo` must lie inside the text; one outside it is
// a fault of the caller and stops the program. Only `Buffer` uses this type:
// everything else reaches the text through `Buffer`, whose operations clamp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plat/rope/rope.hpp"

namespace nivora_widget_text_editor_core::buffer::nucleo {

class Nucleo {
 public:
  Nucleo() = default;
  // `text` must be valid UTF-8.
  [[nodiscard]] static Nucleo from_str(std::string_view text) { return Nucleo(plat::rope::Rope(text)); }

  [[nodiscard]] std::string text() const { return rope_.text(); }
  [[nodiscard]] plat::rope::Rope::Chunks chunks() const { return rope_.chunks(); }
  [[nodiscard]] plat::rope::Rope::ChunkAt chunk_at_byte(std::size_t b) const { return rope_.chunk_at_byte(b); }
  [[nodiscard]] std::string slice(std::size_t from, std::size_t to) const { return rope_.slice(from, to); }
  void insert(std::size_t at, std::string_view text) { rope_.insert(at, text); }
  void remove(std::size_t from, std::size_t to) { rope_.remove(from, to); }
  [[nodiscard]] char32_t char_at(std::size_t i) const { return rope_.char_at(i); }
  [[nodiscard]] std::size_t char_to_byte(std::size_t i) const { return rope_.char_to_byte(i); }
  [[nodiscard]] std::size_t char_to_line(std::size_t i) const { return rope_.char_to_line(i); }
  // n up to len_lines(); n == len_lines() gives the end of the text.
  [[nodiscard]] std::size_t line_to_char(std::size_t n) const { return rope_.line_to_char(n); }
  [[nodiscard]] std::size_t line_to_byte(std::size_t n) const { return rope_.line_to_byte(n); }
  // Line n < len_lines() with its line break.
  [[nodiscard]] std::string line_string(std::size_t n) const { return rope_.line(n); }
  // Characters of line n < len_lines(), less its final LF or CR LF.
  [[nodiscard]] std::size_t line_len_chars(std::size_t n) const;
  [[nodiscard]] std::size_t byte_to_lf_row(std::size_t b) const { return rope_.byte_to_lf_row(b); }
  [[nodiscard]] std::size_t lf_row_to_byte(std::size_t r) const { return rope_.lf_row_to_byte(r); }
  [[nodiscard]] std::size_t len_chars() const noexcept { return rope_.len_chars(); }
  [[nodiscard]] std::size_t len_bytes() const noexcept { return rope_.len_bytes(); }
  [[nodiscard]] std::size_t len_lfs() const noexcept { return rope_.len_lfs(); }
  [[nodiscard]] std::size_t len_lines() const noexcept { return rope_.len_lines(); }
  [[nodiscard]] std::vector<std::size_t> line_lens() const;

 private:
  explicit Nucleo(plat::rope::Rope rope) : rope_(std::move(rope)) {}
  plat::rope::Rope rope_;
};

}  // namespace nivora_widget_text_editor_core::buffer::nucleo
