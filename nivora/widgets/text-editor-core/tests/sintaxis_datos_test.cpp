/*
 * Checks how data formats (JSON, RON, TOML and INI, YAML, diff) are split into coloured spans.
 * Most tests pass a whole text through tokens(), which highlights it and writes each line as
 * Kind'characters' entries, so one expected string stands for one line. White-space-only Plain
 * spans are missing from those strings, which is why blanks between tokens do not show. Two tests
 * compare raw spans instead: the one that calls the TOML value scanner directly, and the diff one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "spans_text.hpp"

namespace {

using namespace nivora_widget_text_editor_core;
using highlight::Highlighter;
using highlight::Language;
using highlight::Span;
using highlight::TokenKind;
using Lines = std::vector<std::string>;

using spans_text::tokens;

// A string counts as a key when a colon follows it, with spaces allowed in between. A tab is not
// skipped: "a" before a space and colon is Function, while "d" before a tab and colon stays
// String.
TEST(Json, KeysAreStringsBeforeAColon) {
  EXPECT_EQ(tokens(Language::Json, "{\"a\" : 1, \"b\": \"c\", \"d\"\t: null}"),
            (Lines{"Punctuation'{' Function'\"a\"' Operator':' Number'1' Punctuation',' Function'\"b\"' Operator':' "
                   "String'\"c\"' Punctuation',' String'\"d\"' Operator':' Number'null' Punctuation'}'"}));
  // Both comment forms are accepted in JSON, and an open block comment carries over to the next
  // line.
  EXPECT_EQ(tokens(Language::Json, "// note\n/* a\nb */ true"),
            (Lines{"Comment'// note'", "Comment'/* a'", "Comment'b */' Number'true'"}));
}

// Constants win over the call rule: Some stands before "(" like Config, yet reads as Number.
TEST(Ron, FieldNamesStructsAndOptions) {
  // A name before "(" reads as a call, capitalised or not; elsewhere capitals are types.
  EXPECT_EQ(tokens(Language::Ron, "Config(name: \"x\", size : Some(3), next: None, kind: Circle)"),
            (Lines{"Function'Config' Punctuation'(' Function'name' Operator':' String'\"x\"' Punctuation',' Function'size' "
                   "Operator':' Number'Some' Punctuation'(' Number'3' Punctuation')' Punctuation',' Function'next' "
                   "Operator':' Number'None' Punctuation',' Function'kind' Operator':' Type'Circle' Punctuation')'"}));
}

TEST(Toml, SectionsKeysAndValues) {
  EXPECT_EQ(tokens(Language::Toml, "[server.main]"), (Lines{"Type'[server.main]'"}));
  // An unclosed header takes the rest of the line.
  EXPECT_EQ(tokens(Language::Toml, "  [open"), (Lines{"Type'[open'"}));
  EXPECT_EQ(tokens(Language::Toml, "[a] # c"), (Lines{"Type'[a]' Comment'# c'"}));
  // The key's span runs up to the first "=", blank included; the "=" inside the quotes belongs to
  // the string.
  EXPECT_EQ(tokens(Language::Toml, "key = \"a=b\" # c"), (Lines{"Function'key ' Operator'=' String'\"a=b\"' Comment'# c'"}));
  // A line without "=" is scanned as values, as happens inside an array written over several
  // lines.
  EXPECT_EQ(tokens(Language::Toml, "  \"x\", 2,"), (Lines{"String'\"x\"' Punctuation',' Number'2' Punctuation','"}));
  EXPECT_EQ(tokens(Language::Toml, "when = 1979-05-27T07:32:00Z"), (Lines{"Function'when ' Operator'=' Number'1979-05-27T07:32:00Z'"}));
  EXPECT_EQ(tokens(Language::Toml, "on = [true, off, 'q\\'x']"),
            (Lines{"Function'on ' Operator'=' Punctuation'[' Number'true' Punctuation',' Identifier'off' Punctuation',' "
                   "String''q\\'x'' Punctuation']'"}));
  EXPECT_EQ(tokens(Language::Toml, "  # note"), (Lines{"Comment'# note'"}));
  // A semicolon opens a comment in INI only; in TOML it falls into a Plain span together with the
  // blank after it.
  EXPECT_EQ(tokens(Language::Toml, "; x"), (Lines{"Plain'; ' Identifier'x'"}));
  EXPECT_EQ(tokens(Language::Ini, "  ; x"), (Lines{"Comment'; x'"}));
  EXPECT_EQ(tokens(Language::Ini, "[core]\nname=valor"),
            (Lines{"Type'[core]'", "Function'name' Operator'=' Identifier'valor'"}));
}

// The arguments after the line are the end column and the start column. The scanner returns only
// the tokens it knows and leaves gaps: starting at 3, the blank at column 3 gets no span, and with
// end 5 and start 0 the "=" at column 2 gets none either.
TEST(Toml, ValueScannerStartsWhereAsked) {
  const std::u32string_view line = U"k = 1 # x";
  EXPECT_EQ(sintaxis::valor_toml(line, line.size(), 3),
            (std::vector<Span>{{4, 5, TokenKind::Number}, {6, 9, TokenKind::Comment}}));
  EXPECT_EQ(sintaxis::valor_toml(line, 5, 0), (std::vector<Span>{{0, 1, TokenKind::Identifier}, {4, 5, TokenKind::Number}}));
}

TEST(Yaml, MarkersKeysAndValues) {
  EXPECT_EQ(tokens(Language::Yaml, "- - a: yes"),
            (Lines{"Punctuation'-' Punctuation'-' Function'a' Operator':' Number'yes'"}));
  EXPECT_EQ(tokens(Language::Yaml, "key: word"), (Lines{"Function'key' Operator':' Plain'word'"}));
  // The colon in "http:" makes no second key, as no blank follows it.
  EXPECT_EQ(tokens(Language::Yaml, "url: http://x"), (Lines{"Function'url' Operator':' Plain'http' Plain'://' Plain'x'"}));
  // A "#" opens a comment only after a blank, so b#c stays part of the value.
  EXPECT_EQ(tokens(Language::Yaml, "a: b#c # d"), (Lines{"Function'a' Operator':' Plain'b' Plain'#' Plain'c' Comment'# d'"}));
  EXPECT_EQ(tokens(Language::Yaml, "---\n...\n-"), (Lines{"Punctuation'---'", "Punctuation'...'", "Punctuation'-'"}));
  EXPECT_EQ(tokens(Language::Yaml, "base: &def 1.5\nuse: *def"),
            (Lines{"Function'base' Operator':' Type'&def' Number'1.5'", "Function'use' Operator':' Type'*def'"}));
  EXPECT_EQ(tokens(Language::Yaml, "  # all\nk: \"v\\\"\" 'w'"),
            (Lines{"Comment'# all'", "Function'k' Operator':' String'\"v\\\"\"' String''w''"}));
  // A dash without a blank after it is no list marker; it joins the indentation in one Plain span.
  EXPECT_EQ(tokens(Language::Yaml, "parent:\n  -x"), (Lines{"Function'parent' Operator':'", "Plain'  -' Plain'x'"}));
}

TEST(Diff, OneSpanPerLineByItsBeginning) {
  // The final LF adds an empty last line, hence eleven expected kinds for ten written lines. The
  // "---" and "+++" lines must be recognised before the single "-" and "+", or they would read as
  // removed and added lines.
  const std::string text = "diff --git a b\nindex 1..2\n--- a\n+++ b\n@@ -1 +1 @@\n@@\n-old\n+new\n+\n context\n";
  const auto lines = Highlighter::highlight(Language::Diff, text);
  const TokenKind expected[] = {TokenKind::Type,   TokenKind::Type,   TokenKind::Keyword, TokenKind::Keyword,
                                TokenKind::Function, TokenKind::Function, TokenKind::Number, TokenKind::String,
                                TokenKind::String, TokenKind::Plain,  TokenKind::Plain};
  ASSERT_EQ(lines.size(), std::size(expected));
  const auto texts = highlight::iterate_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 1u) << i;
    // texts[i].size() counts bytes while spans count characters; they agree here because the text
    // is ASCII. The empty last line still has one span, 0 to 0.
    EXPECT_EQ(lines[i][0], (Span{0, texts[i].size(), expected[i]})) << i;
  }
}

}  // namespace
