/*
 * Cuts a text into rows that fit a given width, and finds lines, rows and widths in it. Given a
 * width, a line is measured whole first, and only one that does not fit goes to wrap_line, which
 * needs byte offsets because rows count characters. A line's rows follow one another without gaps,
 * which caret_vrow relies on.
 */
#include <algorithm>
#include <cmath>

#include "nivora_widget_text_input/area.hpp"
#include "plat/base/utf8.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input::area {
namespace {

// Byte offsets of every character of `line` and of its end.
std::vector<std::size_t> offsets_of(std::string_view line) {
  std::vector<std::size_t> offsets;
  offsets.reserve(line.size() + 1);
  for (std::size_t at = 0; at < line.size(); at += plat::base::decode_utf8(line, at).length) offsets.push_back(at);
  offsets.push_back(line.size());
  return offsets;
}

// Cuts one line of n > 0 characters that does not fit into rows.
void wrap_line(std::size_t index, std::string_view line, const std::vector<std::size_t>& offsets, float ancho,
               const Medidor& medir, std::vector<VisualRow>& rows) {
  const std::size_t n = offsets.size() - 1;
  for (std::size_t start = 0; start < n;) {
    const auto fits = [&](std::size_t end) {
      return medir(line.substr(offsets[start], offsets[end] - offsets[start])) <= ancho;
    };
    // Galloping: ends start + 1, + 2, + 4, ... while below n and fitting.
    std::size_t low = start;
    std::size_t high = n;
    // Here low is start or an end that fits, and high the largest that still may. When 6 of 20
    // characters fit, 1, 2 and 4 pass and 8 fails, leaving 4 to 7; the search below tries 6, then
    // 7. Both count on a longer row never being narrower.
    for (std::size_t step = 1; start + step < n; step *= 2) {
      if (!fits(start + step)) {
        high = start + step - 1;
        break;
      }
      low = start + step;
    }
    // Binary search for the largest fitting end, taking the upper middle.
    while (low < high) {
      // The lower middle would be low itself when the two are one apart, and the loop would never
      // end.
      const std::size_t mid = low + (high - low + 1) / 2;
      if (fits(mid)) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    const std::size_t e = std::min(std::max(low, start + 1), n);  // one character even when it does not fit
    std::size_t end = e;
    // With 7 characters of "hola mundo" fitting, the row ends at 5, its space included, and
    // "mundo" starts the next. A row without a space is cut inside the word.
    if (e < n) {
      // Back to just after the last space of the row, when it has one.
      for (std::size_t k = e; k > start; --k) {
        if (line[offsets[k - 1]] == ' ') {
          end = k;
          break;
        }
      }
    }
    rows.push_back(VisualRow{index, start, end});
    start = end;
  }
}

}  // namespace

std::vector<VisualRow> visual_layout_con(std::string_view text, float ancho, const Medidor& medir) {
  std::vector<VisualRow> rows;
  std::size_t index = 0;
  for (std::size_t from = 0;; ++index) {
    const std::size_t lf = text.find('\n', from);
    const std::string_view line = text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
    // An empty line still gets a row, so an empty text has one and a text ending in a line feed
    // has an empty last one.
    if (!(ancho > 1.0F) || line.empty()) {
      rows.push_back(VisualRow{index, 0, detail::char_count(line)});
    } else {
      const std::vector<std::size_t> offsets = offsets_of(line);
      if (ancho >= medir(line)) {
        rows.push_back(VisualRow{index, 0, offsets.size() - 1});
      } else {
        wrap_line(index, line, offsets, ancho, medir, rows);
      }
    }
    if (lf == std::string_view::npos) break;
    from = lf + 1;
  }
  return rows;
}

std::vector<VisualRow> visual_layout(std::string_view text, float ancho, const Metricas& metricas) {
  return visual_layout_con(text, ancho, [&](std::string_view piece) { return medir_crudo(piece, metricas); });
}

// A column where two rows meet belongs to the one it starts: with rows 0 to 5 and 5 to 10, 5 is in
// the second. The second pass finds a line's end, such as 10, and empty rows. A place in no row
// gives 0.
std::size_t caret_vrow(std::span<const VisualRow> rows, std::size_t line, std::size_t column) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].line == line && rows[i].start <= column && column < rows[i].end) return i;
  for (std::size_t i = rows.size(); i > 0; --i)
    if (rows[i - 1].line == line && rows[i - 1].start <= column && rows[i - 1].end == column) return i - 1;
  return 0;
}

float seg_width(std::string_view linea, std::size_t start, std::size_t end, const Metricas& metricas) {
  if (start >= end) return 0.0F;
  const std::string_view head = detail::first_chars(linea, start);
  const std::string_view rest = linea.substr(head.size());
  return medir_crudo(detail::first_chars(rest, end - start), metricas);
}

// Empty when there is no line n, just as for an empty line. The result points into text.
std::string_view nth_line(std::string_view text, std::size_t n) {
  std::size_t from = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) return {};
    from = lf + 1;
  }
  const std::size_t lf = text.find('\n', from);
  return text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
}

}  // namespace nivora_widget_text_input::area
