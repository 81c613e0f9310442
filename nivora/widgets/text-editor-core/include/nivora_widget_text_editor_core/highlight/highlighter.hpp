// The highlighter's entry point: a whole text and its language in, one
// gap-filled span list per line out (lines as `iterate_lines` splits them:
// spans in column order, without overlap or holes, from column 0 to the end
// of the line; columns count characters).
//
// Each language goes to its tokenizer: Text to plain lines, Rust and Python
// to the syntax-tree walk, WAT to the WebAssembly text tokenizer, the data
// formats, Markdown, markup and CSS to their hand-written tokenizers, every
// other language to the table-driven scanner with its descriptor. Every call
// tokenizes the whole text and keeps nothing; the only state is the per-thread
// parser pool and tree cache of the syntax-tree walk. Nothing fails: a text
// that is not valid UTF-8 is read with each bad byte as one U+FFFD character.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/language.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::highlight {

class Highlighter {
 public:
  Highlighter() = delete;

  [[nodiscard]] static std::vector<std::vector<Span>> highlight(Language language, std::string_view text);
};

}  // namespace nivora_widget_text_editor_core::highlight
