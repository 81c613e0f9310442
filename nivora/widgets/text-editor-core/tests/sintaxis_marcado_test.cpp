/*
 * Checks highlighting of Markdown, HTML and XML, CSS and WebAssembly text through tokens(), which
 * gives one string per line. Many inputs hold several lines in a single call, because what a line
 * means depends on what the lines before it left open: a fence, a comment, a tag or a CSS block.
 * The expected strings therefore check both the tokens of a line and the state handed on to the
 * next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "spans_text.hpp"

namespace {

using namespace nivora_widget_text_editor_core;
using highlight::Highlighter;
using highlight::Language;
using Lines = std::vector<std::string>;

using spans_text::tokens;

// Either mark closes a fence whichever one opened it. The line after the closer shows that inline
// marks are read again: *b* is Type there, while *a* inside the fence is plain String text.
TEST(Markdown, FencesAreClosedByEitherMark) {
  EXPECT_EQ(tokens(Language::Markdown, "```rust\nlet *a* = 1;\n\n~~~\n*b*"),
            (Lines{"Comment'```rust'", "String'let *a* = 1;'", "String''", "Comment'~~~'", "Type'*b*'"}));
  EXPECT_EQ(tokens(Language::Markdown, "  ~~~\nx\n```"), (Lines{"Comment'  ~~~'", "String'x'", "Comment'```'"}));
}

TEST(Markdown, BlockShapes) {
  // The order of the block checks matters: "- - -" begins like a list item but has to be seen as a
  // break first. A heading or a numbered item needs no blank after its mark, and a quote is one
  // Comment span in which *x* is not looked at.
  EXPECT_EQ(tokens(Language::Markdown, "#Title\n> quote *x*\n- - -\n***\n===\n- item\n12) b\n3.c"),
            (Lines{"Keyword'#Title'", "Comment'> quote *x*'", "Punctuation'- - -'", "Punctuation'***'",
                   "Punctuation'==='", "Punctuation'-' Plain' item'", "Punctuation'12)' Plain' b'",
                   "Punctuation'3.' Plain'c'"}));
  EXPECT_EQ(tokens(Language::Markdown, "--"), (Lines{"Plain'--'"}));  // too short for a break
}

TEST(Markdown, InlineSpans) {
  EXPECT_EQ(tokens(Language::Markdown, "a **bold** and _it_ [link](http://x) `code` | b"),
            (Lines{"Plain'a ' Type'**bold**' Plain' and ' Type'_it_' Function'[link]' String'(http://x)' "
                   "String'`code`' Punctuation'|' Plain' b'"}));
  // An unclosed backtick runs to the end of the line and hides the emphasis marks inside it.
  EXPECT_EQ(tokens(Language::Markdown, "x `open *y*"), (Lines{"Plain'x ' String'`open *y*'"}));
  // An unclosed link target also takes the rest of the line.
  EXPECT_EQ(tokens(Language::Markdown, "[a](b c"), (Lines{"Function'[a]' String'(b c'"}));
  // A star or bracket with no partner stays ordinary text and does not split the Plain span.
  EXPECT_EQ(tokens(Language::Markdown, "2 * 3 [x"), (Lines{"Plain'2 * 3 [x'"}));
}

TEST(Marcado, TagsAttributesAndReferences) {
  // A reference needs its semicolon: &amp; is a Number, while &x stays in the Plain text with the
  // blank before it.
  EXPECT_EQ(tokens(Language::Html, "<a href=\"x\" data-v='1'>T &amp; &x</a>"),
            (Lines{"Punctuation'<' Keyword'a' Function'href' Operator'=' String'\"x\"' Function'data-v' Operator'=' "
                   "String''1'' Punctuation'>' Plain'T ' Number'&amp;' Plain' &x' Punctuation'</' Keyword'a' "
                   "Punctuation'>'"}));
  // The first name after an opener is the tag name and later ones are attributes. "<?" and "</"
  // are single tokens, but a "/" before ">" is an Operator of its own.
  EXPECT_EQ(tokens(Language::Xml, "<?xml version=\"1.0\"?><br/>"),
            (Lines{"Punctuation'<?' Keyword'xml' Function'version' Operator'=' String'\"1.0\"' Plain'?' "
                   "Punctuation'>' Punctuation'<' Keyword'br' Operator'/' Punctuation'>'"}));
  // A tag whose attributes go on over the next line.
  EXPECT_EQ(tokens(Language::Html, "<div\n  class=\"a\">x"),
            (Lines{"Punctuation'<' Keyword'div'", "Function'class' Operator'=' String'\"a\"' Punctuation'>' Plain'x'"}));
}

TEST(Marcado, CommentsSpanLines) {
  // Two whole lines lie inside the comment, so the open state must survive lines that hold neither
  // opener nor closer. Markup resumes right after "-->".
  EXPECT_EQ(tokens(Language::Html, "a <!-- one\ntwo\nthree\nfour --> <b>"),
            (Lines{"Plain'a ' Comment'<!-- one'", "Comment'two'", "Comment'three'", "Comment'four -->' "
                   "Punctuation'<' Keyword'b' Punctuation'>'"}));
  // "<!" without "--" opens a tag, not a comment.
  EXPECT_EQ(tokens(Language::Xml, "<!DOCTYPE html>"), (Lines{"Punctuation'<!' Keyword'DOCTYPE' Function'html' Punctuation'>'"}));
}

TEST(Css, SelectorsBlocksAndValues) {
  // Outside a block every name is part of a selector, so #fff is a Type here; in the next case
  // #fA0 stands inside a block and is a Number.
  EXPECT_EQ(tokens(Language::Css, "a:hover, #fff .c {"),
            (Lines{"Type'a' Punctuation':' Type'hover' Punctuation',' Type'#fff' Type'.c' Punctuation'{'"}));
  // Within a block a word followed by a colon is a property name, even with a space before the
  // colon. Units and the percent sign belong to the number.
  EXPECT_EQ(tokens(Language::Css, "p { color : #fA0; width: 50%; margin: 1.5em auto }"),
            (Lines{"Type'p' Punctuation'{' Function'color' Punctuation':' Number'#fA0' Punctuation';' Function'width' "
                   "Punctuation':' Number'50%' Punctuation';' Function'margin' Punctuation':' Number'1.5em' "
                   "Identifier'auto' Punctuation'}'"}));
  // One level of blocks: inside an at-rule's block a nested selector reads
  // as a value word.
  EXPECT_EQ(tokens(Language::Css, "@media screen {\n  a { b: \"x\" } // c\n}"),
            (Lines{"Keyword'@media' Type'screen' Punctuation'{'",
                   "Identifier'a' Punctuation'{' Function'b' Punctuation':' String'\"x\"' Punctuation'}' Comment'// c'",
                   "Punctuation'}'"}));
}

TEST(Css, CommentsAndBlocksCarryOver) {
  // Two states cross the line ends here: the open comment and the open block. Were the block
  // forgotten, color would read as a selector and be Type. The word margin has no colon on its own
  // line, so it is no property name.
  EXPECT_EQ(tokens(Language::Css, "a { /* one\ntwo */ color: red;\n  margin\n}"),
            (Lines{"Type'a' Punctuation'{' Comment'/* one'", "Comment'two */' Function'color' Punctuation':' "
                   "Identifier'red' Punctuation';'", "Identifier'margin'", "Punctuation'}'"}));
}

TEST(Wat, FoldedInstructions) {
  // A dotted word is an instruction even when it starts with a type name: i32 alone is Type,
  // i32.add is Function.
  EXPECT_EQ(tokens(Language::Wat, "(func $add (param i32) (result i32) ;; sum\n  (i32.add (local.get $a) (i32.const -1)))"),
            (Lines{"Punctuation'(' Keyword'func' Identifier'$add' Punctuation'(' Keyword'param' Type'i32' Punctuation')' "
                   "Punctuation'(' Keyword'result' Type'i32' Punctuation')' Comment';; sum'",
                   "Punctuation'(' Function'i32.add' Punctuation'(' Function'local.get' Identifier'$a' Punctuation')' "
                   "Punctuation'(' Function'i32.const' Number'-1' Punctuation')' Punctuation')' Punctuation')'"}));
  // A minus belongs to a number only when a digit follows directly, and one semicolon alone opens
  // no comment.
  EXPECT_EQ(tokens(Language::Wat, "- 1 ; \"s\\\"\" 0x1F nop"),
            (Lines{"Operator'-' Number'1' Operator';' String'\"s\\\"\"' Number'0x1F' Identifier'nop'"}));
}

}  // namespace
