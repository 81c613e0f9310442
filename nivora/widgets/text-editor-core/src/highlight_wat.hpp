// The WebAssembly text tokenizer, reached only through the highlighter's
// dispatch.
#pragma once

#include <string_view>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

[[nodiscard]] std::vector<std::vector<Span>> wat_lines(std::string_view text);

}  // namespace nivora_widget_text_editor_core::highlight::detalle
