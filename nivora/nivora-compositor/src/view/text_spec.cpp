/*
 * Builds text specs from sanitized text and checks that byte ranges do not split a UTF-8
 * character.
 */
#include "nivora_compositor/view/text_spec.hpp"

#include "plat/base/utf8.hpp"

namespace nivora_compositor::view {

TextSpec TextSpec::aligned(std::string_view text, float size, Color colour, TextAlign align) {
  TextSpec spec;
  spec.text = plat::base::sanitize_utf8(text);
  spec.size = size;
  spec.colour = colour;
  spec.align = align;
  spec.weight = 400.0f;
  spec.line_height = 1.2f;
  spec.width = 100.0f;
  return spec;
}

bool bounds_on_characters(std::string_view text, ByteSpan range) noexcept {
  // An index at or past the end counts as a boundary, so is_char_boundary sees only indices inside
  // the text.
  auto boundary = [&](std::size_t i) { return i >= text.size() || plat::base::is_char_boundary(text, i); };
  return boundary(range.start) && boundary(range.end);
}

}  // namespace nivora_compositor::view
