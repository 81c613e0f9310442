/*
 * Checks the tokenizer shared by many languages, which is driven by Sintaxis descriptors: lists of
 * keywords, types and constants plus switches such as ignoring case. The first tests read the
 * descriptors directly, looking at list sizes, repeats and sample words through clasificar. One
 * test covers the search helper buscar. The rest highlight short texts through tokens() and
 * compare one string per line, apart from a last one that compares raw spans to fix the unit of
 * columns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "spans_text.hpp"

namespace {

using namespace nivora_widget_text_editor_core;
using highlight::Highlighter;
using highlight::Language;
using sintaxis::Sintaxis;
using Lines = std::vector<std::string>;

using spans_text::tokens;

// Each list's length as the descriptor table states it.
TEST(Descriptores, ListsHoldTheirStatedCounts) {
  // One row per descriptor: its name for failure messages, then the expected lengths of its three
  // lists.
  struct Case {
    const char* name;
    const Sintaxis* desc;
    std::size_t palabras, tipos, constantes;
  };
  // Adding or removing a word in a descriptor list means changing its number here as well; a zero
  // states that the list is empty on purpose.
  const Case cases[] = {
      {"JS", &sintaxis::JS, 47, 17, 6},           {"GO", &sintaxis::GO, 25, 21, 4},
      {"C", &sintaxis::C, 43, 20, 4},             {"JAVA", &sintaxis::JAVA, 52, 23, 4},
      {"RUBY", &sintaxis::RUBY, 34, 8, 4},        {"PHP", &sintaxis::PHP, 54, 10, 7},
      {"SWIFT", &sintaxis::SWIFT, 45, 11, 3},     {"LUA", &sintaxis::LUA, 19, 6, 4},
      {"ZIG", &sintaxis::ZIG, 33, 21, 4},         {"HASKELL", &sintaxis::HASKELL, 22, 10, 4},
      {"SHELL", &sintaxis::SHELL, 26, 24, 2},     {"SQL", &sintaxis::SQL, 64, 22, 2},
      {"RHAI", &sintaxis::RHAI, 21, 8, 2},        {"CSHARP", &sintaxis::CSHARP, 69, 18, 4},
      {"SCALA", &sintaxis::SCALA, 43, 20, 6},     {"DART", &sintaxis::DART, 60, 15, 3},
      {"NIM", &sintaxis::NIM, 65, 21, 4},         {"ELIXIR", &sintaxis::ELIXIR, 37, 10, 3},
      {"ERLANG", &sintaxis::ERLANG, 27, 10, 5},   {"CLOJURE", &sintaxis::CLOJURE, 42, 0, 3},
      {"ERRE", &sintaxis::ERRE, 14, 9, 8},        {"PERL", &sintaxis::PERL, 40, 4, 6},
      {"JULIA", &sintaxis::JULIA, 33, 20, 6},     {"OCAML", &sintaxis::OCAML, 46, 10, 4},
      {"ELISP", &sintaxis::ELISP, 32, 0, 2},      {"VIMSCRIPT", &sintaxis::VIMSCRIPT, 46, 7, 3},
      {"ASM", &sintaxis::ASM, 55, 36, 0},         {"POWERSHELL", &sintaxis::POWERSHELL, 32, 13, 6},
      {"BATCH", &sintaxis::BATCH, 27, 0, 3},      {"MAKE", &sintaxis::MAKE, 29, 0, 0},
      {"CMAKE", &sintaxis::CMAKE, 35, 7, 7},      {"DOCKERFILE", &sintaxis::DOCKERFILE, 19, 0, 0},
      {"NIX", &sintaxis::NIX, 14, 0, 3},          {"HCL", &sintaxis::HCL, 19, 9, 3},
      {"PROTO", &sintaxis::PROTO, 20, 15, 2},     {"GRAPHQL", &sintaxis::GRAPHQL, 16, 5, 3},
      {"TEX", &sintaxis::TEX, 29, 0, 0},          {"GROOVY", &sintaxis::GROOVY, 45, 15, 4},
      {"CRYSTAL", &sintaxis::CRYSTAL, 51, 19, 3},
  };
  // Guards the table itself, so that a row dropped by mistake does not go unnoticed.
  EXPECT_EQ(std::size(cases), 39u);
  for (const Case& c : cases) {
    // Every row runs the same checks, so the trace is what tells which language failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.desc->palabras.size(), c.palabras);
    EXPECT_EQ(c.desc->tipos.size(), c.tipos);
    EXPECT_EQ(c.desc->constantes.size(), c.constantes);
    // A word in two lists would only ever be found in the first; the counts
    // leave such repeats out, so there must be none.
    std::vector<std::u32string_view> all;
    // The lists are joined in a fixed order, so the index in a failure message counts through all
    // three: for GO, with 25 keywords, index 25 is the first type.
    for (auto list : {c.desc->palabras, c.desc->tipos, c.desc->constantes}) all.insert(all.end(), list.begin(), list.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Each word is looked up only among those after it, so every pair is compared once. For the
      // last word the span is empty and starts one past the end, which is valid. The lookup uses
      // the descriptor's case switch, so in a language that ignores case two spellings of one word
      // count as a repeat.
      const std::span<const std::u32string_view> rest(all.data() + i + 1, all.size() - i - 1);
      EXPECT_FALSE(sintaxis::clasificar(all[i], rest, c.desc->ignora_caja)) << "repeated word " << i;
    }
  }
}

// The counts above would not notice one word replaced by another; these samples pin particular
// words to their lists.
TEST(Descriptores, NamedWordsAreInTheirLists) {
  struct Case {
    const Sintaxis* desc;
    std::u32string_view word;
    highlight::TokenKind kind;
  };
  using K = highlight::TokenKind;
  // Constants are given as Number, the kind they are highlighted with.
  const Case cases[] = {
      {&sintaxis::JS, U"instanceof", K::Keyword}, {&sintaxis::JS, U"Promise", K::Type},
      {&sintaxis::GO, U"fallthrough", K::Keyword}, {&sintaxis::GO, U"complex128", K::Type},
      {&sintaxis::C, U"typename", K::Keyword},    {&sintaxis::C, U"uint64_t", K::Type},
      {&sintaxis::JAVA, U"lateinit", K::Keyword}, {&sintaxis::RUBY, U"defined?", K::Keyword},
      {&sintaxis::PHP, U"$this", K::Number},      {&sintaxis::ZIG, U"comptime_int", K::Type},
      {&sintaxis::SHELL, U"xargs", K::Type},      {&sintaxis::SQL, U"RETURNING", K::Keyword},
      {&sintaxis::CSHARP, U"stackalloc", K::Keyword}, {&sintaxis::NIM, U"openArray", K::Type},
      {&sintaxis::CLOJURE, U"defn-", K::Keyword}, {&sintaxis::ELISP, U"setq-default", K::Keyword},
      {&sintaxis::VIMSCRIPT, U"v:null", K::Number}, {&sintaxis::ASM, U"xmm3", K::Type},
      {&sintaxis::POWERSHELL, U"$PSItem", K::Number}, {&sintaxis::CMAKE, U"cmake_minimum_required", K::Keyword},
      {&sintaxis::DOCKERFILE, U"healthcheck", K::Keyword}, {&sintaxis::TEX, U"\\documentclass", K::Keyword},
      {&sintaxis::CRYSTAL, U"instance_sizeof", K::Keyword}, {&sintaxis::ERRE, U"NA", K::Number},
  };
  for (const Case& c : cases) {
    // Any kind other than Keyword or Type selects the constants, so a row with a different kind
    // would be looked up there.
    const auto list = c.kind == K::Keyword ? c.desc->palabras : c.kind == K::Type ? c.desc->tipos : c.desc->constantes;
    // The message narrows each character to a char, which stays readable because the sample words
    // are ASCII.
    EXPECT_TRUE(sintaxis::clasificar(c.word, list, c.desc->ignora_caja)) << std::string(c.word.begin(), c.word.end());
  }
}

TEST(Buscar, FindsWhereTheNeedleFitsBeforeTheEnd) {
  const std::u32string_view line = U"ab*/cd*/";
  EXPECT_EQ(sintaxis::buscar(line, line.size(), 0, U"*/"), 2u);
  EXPECT_EQ(sintaxis::buscar(line, line.size(), 3, U"*/"), 6u);
  EXPECT_EQ(sintaxis::buscar(line, 7, 3, U"*/"), std::nullopt);  // would end past the end
  // The end is smaller than the needle's length; a bound formed as end minus length would wrap
  // around in unsigned arithmetic.
  EXPECT_EQ(sintaxis::buscar(line, 1, 0, U"*/"), std::nullopt);
  EXPECT_EQ(sintaxis::buscar(U"", 0, 0, U"x"), std::nullopt);
}

TEST(Tokenizar, CDirectives) {
  EXPECT_EQ(tokens(Language::C, "#include <x.h>"),
            (Lines{"Keyword'#include' Operator'<' Identifier'x' Operator'.' Identifier'h' Operator'>'"}));
  // Once an identifier has been read, "#" is an ordinary Operator and the word after it is no
  // directive.
  EXPECT_EQ(tokens(Language::C, "a #b"), (Lines{"Identifier'a' Operator'#' Identifier'b'"}));
  // A leading string or number leaves the line open for a directive.
  EXPECT_EQ(tokens(Language::C, "\"s\" #define"), (Lines{"String'\"s\"' Keyword'#define'"}));
  EXPECT_EQ(tokens(Language::Cpp, "1 #if"), (Lines{"Number'1' Keyword'#if'"}));
  // A block comment closed on the same line also leaves the line open for a directive.
  EXPECT_EQ(tokens(Language::C, "/* x */ #pragma once"), (Lines{"Comment'/* x */' Keyword'#pragma' Identifier'once'"}));
}

TEST(Tokenizar, JsIdentifiers) {
  // Spaces between a name and "(" are skipped when looking for a call.
  EXPECT_EQ(tokens(Language::Js, "foo (1)"), (Lines{"Function'foo' Punctuation'(' Number'1' Punctuation')'"}));
  EXPECT_EQ(tokens(Language::Js, "foo(x)"), (Lines{"Function'foo' Punctuation'(' Identifier'x' Punctuation')'"}));
  // A tab is not skipped, so foo stays an Identifier here.
  EXPECT_EQ(tokens(Language::Js, "foo\t(x)"),
            (Lines{"Identifier'foo' Punctuation'(' Identifier'x' Punctuation')'"}));
  // Widget is in no list: the capital first letter alone makes it a Type.
  EXPECT_EQ(tokens(Language::Ts, "Widget"), (Lines{"Type'Widget'"}));
  EXPECT_EQ(tokens(Language::Js, "@Component x"), (Lines{"Function'@Component' Identifier'x'"}));
  EXPECT_EQ(tokens(Language::Js, "$el = null"), (Lines{"Identifier'$el' Operator'=' Number'null'"}));
  EXPECT_EQ(tokens(Language::Js, "typeof Promise"), (Lines{"Keyword'typeof' Type'Promise'"}));
}

// The third line holds a closer followed by a name, which shows that the open state ends in
// mid-line. The fourth opens and closes on one line and must leave nothing open.
TEST(Tokenizar, TripleQuotedStringsSpanLines) {
  const std::string text = "x = \"\"\"one\ntwo\nthree\"\"\" y\n\"\"\"a\"\"\"";
  for (Language language : {Language::Scala, Language::Dart, Language::Nim, Language::Elixir, Language::Julia,
                            Language::GraphQL, Language::Groovy}) {
    // The same expectations run for each language, so the label says which one failed.
    SCOPED_TRACE(language.rotulo());
    const Lines got = tokens(language, text);
    // Stops the test before got is indexed if the number of lines is wrong.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "Identifier'x' Operator'=' String'\"\"\"one'");
    EXPECT_EQ(got[1], "String'two'");
    EXPECT_EQ(got[2], "String'three\"\"\"' Identifier'y'");
    EXPECT_EQ(got[3], "String'\"\"\"a\"\"\"'");
  }
  // Without the switch three quotes are an empty string and an open one.
  EXPECT_EQ(tokens(Language::Go, "\"\"\"a\nb"), (Lines{"String'\"\"' String'\"a'", "Identifier'b'"}));
  // Never closed: every following line is String.
  EXPECT_EQ(tokens(Language::Scala, "'''\n\n'"), (Lines{"String'''''", "String''", "String'''"}));
}

TEST(Tokenizar, BlockCommentsSpanLines) {
  // After the closer the rest of the line is read as code, and the line after it starts with no
  // comment open.
  EXPECT_EQ(tokens(Language::C, "int a; /* one\ntwo */ b\nc"),
            (Lines{"Type'int' Identifier'a' Punctuation';' Comment'/* one'", "Comment'two */' Identifier'b'",
                   "Identifier'c'"}));
  // An empty line inside a comment still gets a span, zero characters wide and of kind Comment.
  EXPECT_EQ(tokens(Language::C, "/*\n\n*/"), (Lines{"Comment'/*'", "Comment''", "Comment'*/'"}));
  // The block opener begins with the line-comment marker, so it has to be tried first; otherwise
  // "--[[" would end with its line and b would be read as code.
  EXPECT_EQ(tokens(Language::Lua, "--[[ a\nb ]] x -- y"), (Lines{"Comment'--[[ a'", "Comment'b ]]' Identifier'x' Comment'-- y'"}));
  // With a blank between them the two parts are no block opener, only a line comment.
  EXPECT_EQ(tokens(Language::Lua, "-- [[ a"), (Lines{"Comment'-- [[ a'"}));
  // The same precedence holds in Nim, where "#[" must be tried before "#".
  EXPECT_EQ(tokens(Language::Nim, "#[ a ]# b # c"), (Lines{"Comment'#[ a ]#' Identifier'b' Comment'# c'"}));
  EXPECT_EQ(tokens(Language::Julia, "#= a\n=# b"), (Lines{"Comment'#= a'", "Comment'=#' Identifier'b'"}));
  // The closer is looked for after the opener: "/*/" does not close itself.
  EXPECT_EQ(tokens(Language::C, "/*/ x"), (Lines{"Comment'/*/ x'"}));
}

TEST(Tokenizar, Numbers) {
  // A dot followed by another dot does not join the number before it, so 1 ends there. The first
  // dot is an Operator, and the second starts a new number because a digit follows it.
  EXPECT_EQ(tokens(Language::Rhai, "1..2"), (Lines{"Number'1' Operator'.' Number'.2'"}));
  EXPECT_EQ(tokens(Language::Go, "0xFF 1_000 1.5e10"), (Lines{"Number'0xFF' Number'1_000' Number'1.5e10'"}));
  // Directly after a name the dot is an Operator, so the number is 5 and not .5 as in the next
  // case.
  EXPECT_EQ(tokens(Language::Go, "a.5"), (Lines{"Identifier'a' Operator'.' Number'5'"}));
  EXPECT_EQ(tokens(Language::Go, ".5 x"), (Lines{"Number'.5' Identifier'x'"}));
  // A dot that ends the line is still taken into the number.
  EXPECT_EQ(tokens(Language::Go, "3."), (Lines{"Number'3.'"}));
}

TEST(Tokenizar, CaseOfWordsAndMarkers) {
  // Words are matched without regard to case here, and the span keeps the spelling of the text.
  EXPECT_EQ(tokens(Language::Sql, "SELECT x FROM t"), (Lines{"Keyword'SELECT' Identifier'x' Keyword'FROM' Identifier't'"}));
  EXPECT_EQ(tokens(Language::Sql, "Varchar"), (Lines{"Type'Varchar'"}));
  EXPECT_EQ(tokens(Language::Dockerfile, "from alpine"), (Lines{"Keyword'from' Identifier'alpine'"}));
  EXPECT_EQ(tokens(Language::Batch, "rem note"), (Lines{"Comment'rem note'"}));
  // Comment markers, unlike the SQL words above, are compared exactly: only the lower-case form
  // opens a comment.
  EXPECT_EQ(tokens(Language::Batch, "REM note"), (Lines{"Identifier'REM' Identifier'note'"}));
  EXPECT_EQ(tokens(Language::Batch, ":: note"), (Lines{"Comment':: note'"}));
  EXPECT_EQ(tokens(Language::Batch, "rem"), (Lines{"Identifier'rem'"}));  // the marker holds its space
}

TEST(Tokenizar, Strings) {
  // A backslash takes the next character with it, so the escaped quote does not close the string.
  EXPECT_EQ(tokens(Language::Js, "'a\\'b'"), (Lines{"String''a\\'b''"}));
  // An unclosed ordinary string ends with its line, in contrast to the triple-quoted ones; x is
  // read as code again.
  EXPECT_EQ(tokens(Language::Js, "\"open\nx"), (Lines{"String'\"open'", "Identifier'x'"}));
  // The backslash is the last character, so skipping the escaped one must not carry the span past
  // the end of the line.
  EXPECT_EQ(tokens(Language::Js, "\"ends\\"), (Lines{"String'\"ends\\'"}));
  EXPECT_EQ(tokens(Language::Js, "`t` 'u' \"v\""), (Lines{"String'`t`' String''u'' String'\"v\"'"}));
  // Quotes delimit no strings in TeX and come out as Operators, while a backslash starts a word,
  // so that \section can match the keyword list.
  EXPECT_EQ(tokens(Language::TeX, "\\section{\"a\"} % c"),
            (Lines{"Keyword'\\section' Punctuation'{' Operator'\"' Identifier'a' Operator'\"' Punctuation'}' Comment'% c'"}));
}

// Which characters may start or continue a name differs by language; a wrong set would break a
// word into pieces or join two.
TEST(Tokenizar, IdentifierCharacters) {
  EXPECT_EQ(tokens(Language::Ruby, "@name empty? $g"), (Lines{"Identifier'@name' Identifier'empty?' Identifier'$g'"}));
  // The hyphen belongs to names in Clojure, so defn- is found whole; in the PowerShell case below
  // it splits off as an Operator.
  EXPECT_EQ(tokens(Language::Clojure, "(defn- f :k)"),
            (Lines{"Punctuation'(' Keyword'defn-' Identifier'f' Identifier':k' Punctuation')'"}));
  // The apostrophe continues the name x' and must not open a string, which would swallow the rest
  // of the line.
  EXPECT_EQ(tokens(Language::Haskell, "x' = Just x"), (Lines{"Identifier'x'' Operator'=' Number'Just' Identifier'x'"}));
  EXPECT_EQ(tokens(Language::Rhai, "größe über"), (Lines{"Identifier'größe' Identifier'über'"}));
  EXPECT_EQ(tokens(Language::Java, "Ölfeld"), (Lines{"Type'Ölfeld'"}));  // a non-ASCII capital
  EXPECT_EQ(tokens(Language::PowerShell, "$True -and $x"), (Lines{"Number'$True' Operator'-' Identifier'and' Identifier'$x'"}));
}

// é takes two bytes in UTF-8 but one column. Counted in bytes, the spans would end at 4 instead of
// 3. Raw spans are compared because tokens() shows no columns and leaves out the blank Plain span.
TEST(Tokenizar, ColumnsCountCharacters) {
  const auto lines = Highlighter::highlight(Language::Go, "é x");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (std::vector<highlight::Span>{{0, 1, highlight::TokenKind::Identifier},
                                                     {1, 2, highlight::TokenKind::Plain},
                                                     {2, 3, highlight::TokenKind::Identifier}}));
}

}  // namespace
