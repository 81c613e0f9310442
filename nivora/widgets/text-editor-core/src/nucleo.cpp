/*
 * Measures lines in characters with the closing LF or CR LF left out, for a single line through
 * the rope's offsets or for the whole text in one pass over its lines. Both ways must give the
 * same number.
 */
#include "nivora_widget_text_editor_core/nucleo.hpp"

#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor_core::buffer::nucleo {

std::size_t Nucleo::line_len_chars(std::size_t n) const {
  INVARIANT(n < len_lines(), "nucleo: line number below len_lines");
  const std::size_t start = rope_.line_to_char(n);
  const std::size_t end = rope_.line_to_char(n + 1);
  // The emptiness test comes first: on an empty last line, end - 1 would be the previous line's
  // LF.
  if (end == start || rope_.char_at(end - 1) != U'\n') return end - start;
  // CR LF is one break, left out whole like a lone LF.
  const bool crlf = end - start >= 2 && rope_.char_at(end - 2) == U'\r';
  return end - start - (crlf ? 2 : 1);
}

std::vector<std::size_t> Nucleo::line_lens() const {
  std::vector<std::size_t> lens;
  lens.reserve(len_lines());
  auto lines = rope_.lines();
  std::string line;
  while (lines.next(line)) {
    std::size_t n = plat::base::count_utf8_chars(line);
    if (line.ends_with("\r\n")) {
      n -= 2;
    } else if (line.ends_with('\n')) {
      --n;
    }
    lens.push_back(n);
  }
  return lens;
}

}  // namespace nivora_widget_text_editor_core::buffer::nucleo
