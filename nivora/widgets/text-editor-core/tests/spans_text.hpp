// Spans written as text, so that a test states a line's tokens readably:
// "Keyword'fn' Function'main' Punctuation'('". White-space-only Plain spans
// are left out; every other span shows its kind and its characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "plat/base/utf8.hpp"

namespace spans_text {

using nivora_widget_text_editor_core::highlight::LineSpans;
using nivora_widget_text_editor_core::highlight::Span;
using nivora_widget_text_editor_core::highlight::TokenKind;

inline const char* kind_name(TokenKind kind) {
  static const char* const names[] = {"Keyword", "Type",     "Function",    "String",     "Number",
                                      "Comment", "Operator", "Punctuation", "Identifier", "Plain"};
  return names[static_cast<int>(kind)];
}

inline std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = plat::base::decode_utf8(text, at);
    out += d.code_point;
    at += d.length;
  }
  return out;
}

inline std::string describe(std::string_view line, const std::vector<Span>& spans) {
  const std::u32string chars = decode(line);
  std::string out;
  for (const Span& span : spans) {
    if (span.end > chars.size() || span.start > span.end) return out + " <span out of the line>";
    std::string text;
    bool blank = true;
    for (std::size_t i = span.start; i < span.end; ++i) {
      plat::base::append_utf8(text, chars[i]);
      blank = blank && (chars[i] == U' ' || chars[i] == U'\t');
    }
    if (span.kind == TokenKind::Plain && blank) continue;
    if (!out.empty()) out += ' ';
    out += std::string(kind_name(span.kind)) + "'" + text + "'";
  }
  return out;
}

// The description of every line of `text`, one per entry.
inline std::vector<std::string> describe_all(std::string_view text, const LineSpans& lines) {
  const auto texts = nivora_widget_text_editor_core::highlight::iterate_lines(text);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) out.push_back(describe(i < texts.size() ? texts[i] : "", lines[i]));
  return out;
}

// The description of every line of `text` as highlighted in `language`.
inline std::vector<std::string> tokens(nivora_widget_text_editor_core::highlight::Language language,
                                       std::string_view text) {
  return describe_all(text, nivora_widget_text_editor_core::highlight::Highlighter::highlight(language, text));
}

// Empty when `lines` has one entry per line of `text`, each covering its line
// from column 0 to its length in characters without holes or overlaps;
// otherwise what is wrong first.
inline std::string coverage_fault(std::string_view text, const LineSpans& lines) {
  const auto texts = nivora_widget_text_editor_core::highlight::iterate_lines(text);
  if (lines.size() != texts.size()) {
    return "lines: " + std::to_string(lines.size()) + " for " + std::to_string(texts.size());
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t n = decode(texts[i]).size();
    if (lines[i].empty()) return "line " + std::to_string(i) + " has no span";
    std::size_t reached = 0;
    for (const Span& span : lines[i]) {
      if (span.start != reached || span.end < span.start || (span.end == span.start && n != 0)) {
        return "line " + std::to_string(i) + ": span " + std::to_string(span.start) + ".." + std::to_string(span.end) +
               " after column " + std::to_string(reached);
      }
      reached = span.end;
    }
    if (reached != n) return "line " + std::to_string(i) + " covered to " + std::to_string(reached) + " of " + std::to_string(n);
  }
  return {};
}

}  // namespace spans_text
