// The highlighter's entry point: a whole text and its language in, one
// gap-filled span list per line out (lines as `iterate_lines` splits them:
// spans in column order, without overlap or holes, from column 0 to the end
// of the line; columns count characters).
//
// Each language goes to its tokenizer: Text to plain lines, Rust and Python
// to the syntax-tree walk, WAT to the WebAssembly text tokenizer, the data
// formats, Markdown, markup and CSS to their hand-written tokenizers, every
// other language to the table-driven scanner with its descriptor. The only
// state is the per-thread parser pool and tree cache of the syntax-tree walk,
// whose cached tree is reused only for the same `owner` (an editor's text at
// an equal or later revision; one-shot callers leave it at its default).
// Beside an editor's tree the walk keeps that text and its spans, and the
// editor's next highlight walks only the lines its edits and the new parse
// changed (in a long line, only the part of it around them); the result is
// always the same as a whole walk's. The memo shares its lines with the
// result: the next highlight changes them in place only when no caller still
// holds them, and copies them otherwise. Nothing fails: a text that is not
// valid UTF-8 is read with each bad byte as one character, and a Rust or
// Python text that cannot be parsed gives plain lines. A parse may take a
// second of the calling thread's processor time; an editor's text whose
// parse ran out of it stays plain, and is not parsed again while it is
// edited, until it has shrunk to half that size or is replaced
// (`invalidate_tree_cache`).
#pragma once

#include <optional>
#include <string_view>

#include "nivora_widget_text_editor_core/highlight/language.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"
#include "nivora_widget_text_editor_core/highlight/treesitter.hpp"

namespace nivora_widget_text_editor_core::highlight {

class Highlighter {
 public:
  Highlighter() = delete;

  [[nodiscard]] static LineSpans highlight(Language language, std::string_view text, TreeOwner owner = {});

  // The syntax-tree walk: parse (reusing the cached tree where `owner`
  // allows), classify every leaf with `classify`, and spread multi-line
  // leaves over their lines. Rust comments and string, character and raw
  // string literals are one span each. Plain lines when parsing fails.
  [[nodiscard]] static LineSpans highlight_treesitter(Language language, std::string_view text, Classifier classify,
                                                      TreeOwner owner = {});
};

}  // namespace nivora_widget_text_editor_core::highlight
