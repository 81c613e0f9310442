// Syntax-tree highlighting for Rust and Python: the two classifiers that turn
// a node (its kind, its parent's kind, its field name in the parent and its
// text) into a token kind.
#pragma once

#include <optional>
#include <string_view>

#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::highlight {

// (node kind, parent kind, field name in the parent, node text) -> a token
// kind, or none when the node makes no span.
using Classifier = std::optional<TokenKind> (*)(std::string_view kind, std::string_view parent,
                                                std::optional<std::string_view> field, std::string_view text);

[[nodiscard]] std::optional<TokenKind> rust_kind(std::string_view kind, std::string_view parent,
                                                 std::optional<std::string_view> field, std::string_view text);
[[nodiscard]] std::optional<TokenKind> python_kind(std::string_view kind, std::string_view parent,
                                                   std::optional<std::string_view> field, std::string_view text);

// Punctuation node kinds: "#", brackets, ",", ".", ":", ";", "::", "->" and
// "=>" are Punctuation, any other run of ASCII punctuation is an Operator,
// and anything else (empty, a word such as "ERROR") has no kind.
[[nodiscard]] std::optional<TokenKind> simbolo(std::string_view kind);

// Whether the first character is an ASCII capital or a non-ASCII uppercase
// letter; false for the empty text.
[[nodiscard]] bool empieza_en_mayuscula(std::string_view text);

}  // namespace nivora_widget_text_editor_core::highlight
