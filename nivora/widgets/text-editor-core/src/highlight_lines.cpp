#include <algorithm>

#include "chars.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::highlight {

std::vector<std::string_view> iterate_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t begin = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', begin)) {
    std::size_t end = lf;
    if (end > begin && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(begin, end - begin));
    begin = lf + 1;
  }
  // The rest after the last LF; empty when the text is empty or ends with LF.
  lines.push_back(text.substr(begin));
  return lines;
}

std::vector<std::vector<Span>> plain_lines(std::string_view text) {
  std::vector<std::vector<Span>> spans;
  // Counted as the tokenizers count, so that a text shown plain (unparsed)
  // has the columns it would have highlighted.
  for (std::string_view line : iterate_lines(text)) {
    spans.push_back({Span{0, chars::count(line), TokenKind::Plain}});
  }
  return spans;
}

std::vector<Span> fill_gaps(std::vector<Span> spans, std::size_t length) {
  if (spans.empty()) return {Span{0, length, TokenKind::Plain}};
  std::vector<Span> filled;
  filled.reserve(spans.size() * 2 + 1);
  std::size_t reached = 0;
  for (const Span& span : spans) {
    if (reached < span.start) filled.push_back({reached, span.start, TokenKind::Plain});
    if (reached < span.end) {
      filled.push_back({std::max(span.start, reached), span.end, span.kind});
      reached = span.end;
    }
  }
  if (reached < length) filled.push_back({reached, length, TokenKind::Plain});
  return filled;
}

}  // namespace nivora_widget_text_editor_core::highlight
