// Hostile texts through every language's tokenizer: no crash, one span list
// per line, each covering its line without holes, in characters.
#include <gtest/gtest.h>

#include <string>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "spans_text.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;

// The languages of the scanning tokenizers (the syntax-tree pair has tests of
// its own).
std::vector<Language> scanned_languages() {
  std::vector<Language> out;
  for (int kind = 0; kind < static_cast<int>(Language::kCount); ++kind) {
    if (kind != Language::Rust && kind != Language::Python) out.emplace_back(static_cast<Language::Kind>(kind));
  }
  return out;
}

void expect_covered(std::string_view text) {
  for (Language language : scanned_languages()) {
    SCOPED_TRACE(language.rotulo());
    EXPECT_EQ(spans_text::coverage_fault(text, Highlighter::highlight(language, text)), "");
  }
}

TEST(HighlightBadInput, EmptyTextGivesOneEmptyPlainSpan) {
  for (Language language : scanned_languages()) {
    EXPECT_EQ(Highlighter::highlight(language, ""), (std::vector<std::vector<Span>>{{Span{0, 0, TokenKind::Plain}}}))
        << language.rotulo();
  }
}

TEST(HighlightBadInput, NulBytesAndInvalidUtf8) {
  using namespace std::string_literals;
  expect_covered("a\0b \"\0\" /*\0*/ <\0> #\0\n\0"s);
  const std::string bad = "\xff\xfe \"\xc3\" x\xe2\x82 <a \x80=1> #\xf0\x9f\n\xed\xa0\x80 é \xc0\xaf"s;
  expect_covered(bad);
}

// Marks that each open a search for a partner that never comes.
std::string unmatched_emphasis() {
  std::string line;
  for (int i = 0; i < 25'000; ++i) line += "*a_b";
  return line + "**";
}

TEST(HighlightBadInput, DeeplyNestedBrackets) {
  // One language per tokenizer, and the table languages whose block
  // comments open with a bracket.
  const std::string text = std::string(100'000, '(') + "\n" + std::string(100'000, '{') + "\n" +
                           std::string(100'000, '<') + "\n" + std::string(100'000, '[') + "\n" + unmatched_emphasis();
  for (Language language : {Language::Text, Language::C, Language::OCaml, Language::Lua, Language::Clojure,
                            Language::Json, Language::Ron, Language::Toml, Language::Yaml, Language::Diff,
                            Language::Markdown, Language::Html, Language::Css, Language::Wat}) {
    SCOPED_TRACE(language.rotulo());
    EXPECT_EQ(spans_text::coverage_fault(text, Highlighter::highlight(language, text)), "");
  }
}

TEST(HighlightBadInput, OpenConstructsRunToTheEnd) {
  // Every kind of opener left open, then many lines after it.
  std::string text = "/* \"\"\" ''' <!-- <a ``` --[[ #[ #= {- (* <# \"x\\\n";
  for (int i = 0; i < 1000; ++i) text += "line \\ \" ' ` */ ]] -->\n";
  expect_covered(text);
}

TEST(HighlightBadInput, TenMegabyteLine) {
  std::string text;
  text.reserve(10u << 20);
  const std::string_view pattern = "ab1 \"s\\\" ( /*c*/ <t a='v'> #x é ";
  while (text.size() < (10u << 20)) text += pattern;
  for (Language language : {Language::C, Language::Json, Language::Toml, Language::Yaml, Language::Markdown,
                            Language::Html, Language::Css, Language::Wat, Language::Diff, Language::Sql}) {
    SCOPED_TRACE(language.rotulo());
    EXPECT_EQ(spans_text::coverage_fault(text, Highlighter::highlight(language, text)), "");
  }
}

}  // namespace
