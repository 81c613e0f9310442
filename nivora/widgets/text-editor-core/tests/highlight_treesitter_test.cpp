#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "spans_text.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;
using Lines = std::vector<std::string>;

using spans_text::tokens;

TEST(RustHighlight, FunctionsCallsAndMacros) {
  EXPECT_EQ(tokens(Language::Rust, "fn /* c */ main() {}"),
            (Lines{"Keyword'fn' Comment'/* c */' Function'main' Punctuation'(' Punctuation')' Punctuation'{' "
                   "Punctuation'}'"}));
  EXPECT_EQ(tokens(Language::Rust, "let v: Vec<u8> = Foo::bar(x);"),
            (Lines{"Keyword'let' Identifier'v' Punctuation':' Type'Vec' Operator'<' Type'u8' Operator'>' Operator'=' "
                   "Type'Foo' Punctuation'::' Identifier'bar' Punctuation'(' Identifier'x' Punctuation')' "
                   "Punctuation';'"}));
  EXPECT_EQ(tokens(Language::Rust, "let mut a = &mut b;"),
            (Lines{"Keyword'let' Keyword'mut' Identifier'a' Operator'=' Operator'&' Keyword'mut' Identifier'b' "
                   "Punctuation';'"}));
  EXPECT_EQ(tokens(Language::Rust, "go(1.5); println!(\"{}\", 'c');"),
            (Lines{"Function'go' Punctuation'(' Number'1.5' Punctuation')' Punctuation';' Function'println' Operator'!' "
                   "Punctuation'(' String'\"{}\"' Punctuation',' String''c'' Punctuation')' Punctuation';'"}));
  EXPECT_EQ(tokens(Language::Rust, "#[derive(Debug)] struct S<'a> { f: &'a str }"),
            (Lines{"Punctuation'#' Punctuation'[' Function'derive' Punctuation'(' Type'Debug' Punctuation')' "
                   "Punctuation']' Keyword'struct' Type'S' Operator'<' Operator''' Type'a' Operator'>' Punctuation'{' "
                   "Identifier'f' Punctuation':' Operator'&' Operator''' Type'a' Type'str' Punctuation'}'"}));
}

TEST(RustHighlight, CommentsAndStringsAreWholeTokens) {
  EXPECT_EQ(tokens(Language::Rust, "// hello"), (Lines{"Comment'// hello'"}));
  EXPECT_EQ(tokens(Language::Rust, "/// doc\nx"), (Lines{"Comment'/// doc'", "Identifier'x'"}));
  EXPECT_EQ(tokens(Language::Rust, "let s = \"one\ntwo\\n\";"),
            (Lines{"Keyword'let' Identifier's' Operator'=' String'\"one'", "String'two\\n\"' Punctuation';'"}));
  EXPECT_EQ(tokens(Language::Rust, "r#\"raw\"#; /* a\nb */"),
            (Lines{"String'r#\"raw\"#' Punctuation';' Comment'/* a'", "Comment'b */'"}));
}

TEST(RustHighlight, ColumnsCountCharacters) {
  const auto lines = Highlighter::highlight(Language::Rust, "\"ñé\"; x");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (std::vector<Span>{{0, 4, TokenKind::String},
                                         {4, 5, TokenKind::Punctuation},
                                         {5, 6, TokenKind::Plain},
                                         {6, 7, TokenKind::Identifier}}));
}

TEST(RustHighlight, CrLfLinesAndEmptyText) {
  EXPECT_EQ(tokens(Language::Rust, "let a = 1;\r\n// c\r\nfn f() {}\r\n"),
            (Lines{"Keyword'let' Identifier'a' Operator'=' Number'1' Punctuation';'", "Comment'// c'",
                   "Keyword'fn' Function'f' Punctuation'(' Punctuation')' Punctuation'{' Punctuation'}'", ""}));
  EXPECT_EQ(Highlighter::highlight(Language::Rust, ""), (std::vector<std::vector<Span>>{{{0, 0, TokenKind::Plain}}}));
  EXPECT_EQ(Highlighter::highlight(Language::Python, ""), (std::vector<std::vector<Span>>{{{0, 0, TokenKind::Plain}}}));
}

TEST(RustHighlight, ErrorNodesMakeNoSpan) {
  const Lines got = tokens(Language::Rust, "fn ) $ {");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].find("ERROR"), std::string::npos);
  EXPECT_EQ(spans_text::coverage_fault("fn ) $ {", Highlighter::highlight(Language::Rust, "fn ) $ {")), "");
}

TEST(PythonHighlight, DefinitionsCallsAndAttributes) {
  EXPECT_EQ(tokens(Language::Python, "@cache\nclass Point(Base):\n    def norm(self, k=2): return math.sqrt(x=k)"),
            (Lines{"Operator'@' Function'cache'",
                   "Keyword'class' Type'Point' Punctuation'(' Type'Base' Punctuation')' Punctuation':'",
                   "Keyword'def' Function'norm' Punctuation'(' Identifier'self' Punctuation',' Identifier'k' Operator'=' "
                   "Number'2' Punctuation')' Punctuation':' Keyword'return' Identifier'math' Punctuation'.' "
                   "Identifier'sqrt' Punctuation'(' Identifier'x' Operator'=' Identifier'k' Punctuation')'"}));
  EXPECT_EQ(tokens(Language::Python, "Config.load(None) # c"),
            (Lines{"Type'Config' Punctuation'.' Identifier'load' Punctuation'(' Number'None' Punctuation')' "
                   "Comment'# c'"}));
}

TEST(PythonHighlight, FormatStringsKeepTheirInterpolations) {
  EXPECT_EQ(tokens(Language::Python, "f\"a {b!r} {c:>4}\""),
            (Lines{"String'f\"' String'a ' Punctuation'{' Identifier'b' Type'!r' Punctuation'}' String' ' "
                   "Punctuation'{' Identifier'c' Punctuation':' Plain'>4' Punctuation'}' String'\"'"}));
  EXPECT_EQ(tokens(Language::Python, "s = '''one\ntwo'''"),
            (Lines{"Identifier's' Operator'=' String''''' String'one'", "String'two' String'''''"}));
}

}  // namespace

namespace {

TEST(SyntaxTreeBadInput, HostileTextsStayWithinTheirLines) {
  using namespace std::string_literals;
  const std::string texts[] = {
      std::string(100'000, '('),
      [] {  // unclosed calls: the parser's error recovery keeps every token open
        std::string calls;
        for (int i = 0; i < 40'000; ++i) calls += "f(a, ";
        return calls;
      }(),
      "fn a\0b() { \"\0\" }\n\0"s,
      "fn \xff\xfe() { \"\xc3\" } // \xe2\x82\n\xed\xa0\x80 x \xc0\xaf"s,
      "x = 1\r y = '\r'\n\u2028z = 2",
  };
  for (Language language : {Language(Language::Rust), Language(Language::Python)}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(language.rotulo()) + " " + std::to_string(text.size()));
      EXPECT_EQ(spans_text::coverage_fault(text, Highlighter::highlight(language, text)), "");
    }
  }
}

// `bytes` of Rust code on one line, then a comment that takes the line to
// `total` bytes.
std::string long_line(std::size_t bytes, std::size_t total) {
  std::string text;
  text.reserve(total + 64);
  while (text.size() < bytes) text += "let a = \"é\"; /* c */ f(1); ";
  text += "// ";
  while (text.size() < total) text += "é (x) \" ";
  return text;
}

// Whatever the parser makes of a ten-megabyte line, its spans cover it. (A
// megabyte of code takes the parser about as long as its time budget under
// the sanitizers: either outcome may come.)
TEST(SyntaxTreeBadInput, TenMegabyteLine) {
  const std::string text = long_line(1u << 20, 10u << 20);
  const auto lines = Highlighter::highlight(Language::Rust, text);
  EXPECT_EQ(spans_text::coverage_fault(text, lines), "");
  EXPECT_EQ(lines.size(), 1u);
}

// What the syntax-tree parse guards against, and what it must still parse:
// texts whose brackets nest too deep for the runtime, or that would hold the
// thread for many seconds (ten megabytes of code on one line take tens of
// seconds) are shown plain; comparisons and shifts are no nesting.
TEST(SyntaxTreeBadInput, GuardsLeaveOrdinaryCodeParsed) {
  struct Case {
    const char* name;
    Language language;
    std::string text;
    bool parsed;
  };
  std::string shifts;  // a constant per bit, twice over
  for (int i = 0; i < 2100; ++i)
    shifts += "const C" + std::to_string(i) + ": u64 = 1 << " + std::to_string(i % 64) + ";\n";
  std::string comparisons;
  for (int i = 0; i < 2100; ++i) comparisons += "ok" + std::to_string(i) + " = a < b <= c < d\n";
  std::string generics;
  for (int i = 0; i < 5000; ++i) generics += "type T" + std::to_string(i) + " = Vec<Option<u8>>;\n";
  const Case cases[] = {
      {"Rust shifts", Language::Rust, shifts, true},
      {"Python comparisons", Language::Python, comparisons, true},
      {"Rust generics", Language::Rust, generics, true},
      {"unclosed parentheses", Language::Rust, std::string(4097, '(') + "\nfn f() {}\n", false},
      {"unclosed brackets", Language::Python, std::string(4097, '[') + "\nx = 1\n", false},
      {"code with a long comment", Language::Rust, long_line(64u << 10, 1u << 20), true},
      {"ten megabytes of code on one line", Language::Rust, long_line(10u << 20, 10u << 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = Highlighter::highlight(c.language, c.text);
    EXPECT_EQ(spans_text::coverage_fault(c.text, lines), "");
    if (c.parsed) {
      // Tokens from the first line to the last one with text.
      const std::size_t last = lines.size() - (c.text.ends_with('\n') ? 2 : 1);
      EXPECT_NE(lines.front().front().kind, TokenKind::Plain);
      EXPECT_NE(lines[last].back().kind, TokenKind::Plain);
    } else {
      EXPECT_EQ(lines, LineSpans(plain_lines(c.text)));
    }
  }
}

}  // namespace
