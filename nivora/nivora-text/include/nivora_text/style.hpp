// Text style records shared by the view tree, the typesetter and text
// drawing: line alignment, the colour of a run, and a styled range of rich
// text. Plain values; byte ranges index the UTF-8 text they belong to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace nivora_text {

enum class TextAlign : std::uint8_t {
  Start = 0,    // left edge for left-to-right text
  Center = 1,
  End = 2,      // right edge for left-to-right text
  Justify = 3,
};

// The brush of a run of rich text: one sRGB colour, drawn as a solid brush.
struct RunBrush {
  float red = 0, green = 0, blue = 0, alpha = 1;
  friend bool operator==(const RunBrush&, const RunBrush&) = default;
};

struct ByteSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

// One styled range of a rich text; absent fields keep the text's own style.
struct TextSpan {
  ByteSpan range;
  std::optional<std::string> family;  // CSS font-family list, used unchanged
  std::optional<float> size;
  std::optional<float> weight;
  std::optional<RunBrush> brush;
  std::optional<bool> italic;  // true: italic; false: upright
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

}  // namespace nivora_text
