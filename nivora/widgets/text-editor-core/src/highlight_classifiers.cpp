// The Rust and Python classifiers: first the parent's kind (inside strings
// and comments everything takes their colour), then the node's own kind, and
// for identifiers their place in the parent.
#include <algorithm>

#include "nivora_widget_text_editor_core/highlight/treesitter.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_editor_core::highlight {

namespace {

// Whole words are compared, so a kind that merely starts with a listed word, such as
// "if_expression" next to "if", does not match.
bool one_of(std::string_view word, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The four ranges are the printable ASCII characters left once letters, digits and the space are
// taken out, so '_' (0x5F) counts as punctuation. Bytes of 0x80 and above, the parts of a
// multi-byte UTF-8 character, fall in none of them.
bool is_ascii_punctuation(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// Naming convention is the last resort for an identifier whose place in the parent says nothing:
// "Vec" becomes Type, "len" keeps `otherwise`.
TokenKind capitalised_or(std::string_view text, TokenKind otherwise) {
  return empieza_en_mayuscula(text) ? TokenKind::Type : otherwise;
}

// The tests on the parent come before the one on the text, so a called `Some` is a Function
// although its capital would make it a Type. An absent `field` equals no name, so a node without a
// field passes over the tests that need one.
std::optional<TokenKind> rust_identifier(std::string_view parent, std::optional<std::string_view> field,
                                         std::string_view text) {
  if (parent == "lifetime") return TokenKind::Type;
  if (parent == "attribute") return TokenKind::Function;
  if (parent == "macro_invocation" || parent == "macro_definition") return TokenKind::Function;
  if ((parent == "function_item" || parent == "function_signature_item") && field == "name") return TokenKind::Function;
  if ((parent == "call_expression" || parent == "generic_function") && field == "function") return TokenKind::Function;
  return capitalised_or(text, TokenKind::Identifier);
}

// Follows the order of `rust_identifier`: the first matching place decides, and the capital is
// looked at only when none does.
std::optional<TokenKind> python_identifier(std::string_view parent, std::optional<std::string_view> field,
                                           std::string_view text) {
  if (parent == "type") return TokenKind::Type;
  if (parent == "decorator") return TokenKind::Function;
  if (parent == "call" && field == "function") return TokenKind::Function;
  if (parent == "function_definition" && field == "name") return TokenKind::Function;
  if (parent == "class_definition" && field == "name") return TokenKind::Type;
  // Looks redundant beside the final return but is not: it stops the capital from being read, so
  // in `f(Name=1)` the argument name stays an Identifier instead of becoming a Type. The attribute
  // test below does the same for `Name` in `obj.Name`.
  if (parent == "keyword_argument" && field == "name") return TokenKind::Identifier;
  if (parent == "attribute" && field == "attribute") return TokenKind::Identifier;
  return capitalised_or(text, TokenKind::Identifier);
}

}  // namespace

// Gives a kind made wholly of punctuation its colour and nullopt to any other, so "+=" is an
// Operator while "block", having letters, gets none. The test for empty comes first because
// `all_of` holds for an empty range.
std::optional<TokenKind> simbolo(std::string_view kind) {
  if (kind.empty() || !std::all_of(kind.begin(), kind.end(), is_ascii_punctuation)) return std::nullopt;
  // Only single characters are looked up here: "." is Punctuation, while ".." goes on to the end
  // and is an Operator.
  if (kind.size() == 1 && std::string_view("#(),.:;[]{}").find(kind[0]) != std::string_view::npos) {
    return TokenKind::Punctuation;
  }
  if (one_of(kind, {"::", "->", "=>"})) return TokenKind::Punctuation;
  return TokenKind::Operator;
}

// Decides on the first code point alone, so "_Foo" is not capitalised. ASCII is settled by range,
// and the Unicode property is asked only from 0x80 up, as for "Élan".
bool empieza_en_mayuscula(std::string_view text) {
  if (text.empty()) return false;
  const char32_t c = plat::base::decode_utf8(text, 0).code_point;
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  return plat::unicode::is_uppercase(c);
}

// The order of the tests matters. The parent goes first so that the quote marks of a string
// literal are coloured as String; by their own kind they would reach `simbolo` and come out as
// Operator.
std::optional<TokenKind> rust_kind(std::string_view kind, std::string_view parent, std::optional<std::string_view> field,
                                   std::string_view text) {
  if (one_of(parent, {"char_literal", "string_literal", "raw_string_literal", "byte_string_literal"})) {
    return TokenKind::String;
  }
  // The suffix takes in "line_comment", "block_comment" and "doc_comment" alike.
  if (parent.ends_with("comment")) return TokenKind::Comment;
  if (one_of(kind, {"fn",     "if",     "as",     "in",      "let",         "mut",   "for",    "use",    "mod",
                    "pub",    "ref",    "dyn",    "gen",     "box",         "try",   "else",   "loop",   "impl",
                    "enum",   "type",   "move",   "self",    "Self",        "const", "match",  "while",  "break",
                    "trait",  "where",  "crate",  "super",   "async",       "await", "union",  "static", "return",
                    "struct", "unsafe", "extern", "default", "continue",    "macro_rules!"})) {
    return TokenKind::Keyword;
  }
  // The grammar gives "mut" a named leaf of its own.
  if (kind == "mutable_specifier") return TokenKind::Keyword;
  if (one_of(kind, {"true", "false", "integer_literal", "float_literal", "boolean_literal"})) return TokenKind::Number;
  if (one_of(kind, {"primitive_type", "type_identifier"})) return TokenKind::Type;
  if (one_of(kind, {"char_literal", "string_literal", "string_content", "escape_sequence", "raw_string_literal",
                    "byte_string_literal"})) {
    return TokenKind::String;
  }
  if (one_of(kind, {"line_comment", "block_comment", "doc_comment"})) return TokenKind::Comment;
  // Settled by kind without reading the text, so a capitalised field name does not turn into a
  // Type.
  if (one_of(kind, {"field_identifier", "shorthand_field_identifier"})) return TokenKind::Identifier;
  if (kind == "identifier") return rust_identifier(parent, field, text);
  return simbolo(kind);
}

// Only the direct parent is examined, so a node nested deeper inside a string, under some other
// parent, is classified by its own kind.
std::optional<TokenKind> python_kind(std::string_view kind, std::string_view parent,
                                     std::optional<std::string_view> field, std::string_view text) {
  if (parent == "string" || parent == "concatenated_string") return TokenKind::String;
  if (parent.ends_with("comment")) return TokenKind::Comment;
  if (one_of(kind, {"if",    "as",     "in",    "is",     "or",     "def",    "for",    "not",      "and",     "try",
                    "del",   "elif",   "else",  "from",   "with",   "pass",   "case",   "True",     "None",    "class",
                    "while", "raise",  "yield", "break",  "False",  "async",  "await",  "match",    "return",  "import",
                    "except", "global", "lambda", "assert", "finally", "continue", "nonlocal"})) {
    return TokenKind::Keyword;
  }
  // Kinds are matched with their case: "true" is a Number here, whereas "True" was already taken
  // as a Keyword above.
  if (one_of(kind, {"true", "false", "none", "integer", "float"})) return TokenKind::Number;
  if (kind == "type_conversion") return TokenKind::Type;
  if (one_of(kind, {"string", "string_start", "string_content", "string_end", "escape_sequence"})) {
    return TokenKind::String;
  }
  if (kind == "comment") return TokenKind::Comment;
  if (kind == "identifier") return python_identifier(parent, field, text);
  return simbolo(kind);
}

}  // namespace nivora_widget_text_editor_core::highlight
