// TextSpec: the text content and style of a text node.
//
// A text node is drawn as rich text when `spans` is present and non-empty,
// else as plain text honouring `max_lines` and `ellipsis` when `runs` is
// absent, else as coloured runs. The layout measures it only while `runs` is
// absent. Byte ranges index `text`. Copying a TextSpec is a deep copy.
//
// The builders (View::text_aligned, View::spans, View::runs) keep `text`
// valid UTF-8 (invalid sequences become U+FFFD) and drop spans and runs whose
// bounds fall inside a character; fields set by hand are taken as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "nivora_compositor/view/types.hpp"
#include "nivora_text/style.hpp"

namespace nivora_compositor::view {

using TextAlign = nivora_text::TextAlign;
using TextSpan = nivora_text::TextSpan;
using RunBrush = nivora_text::RunBrush;
using ByteSpan = nivora_text::ByteSpan;
using TextRun = std::pair<ByteSpan, RunBrush>;

struct TextSpec {
  std::string text;
  float size = 16;
  Color colour = Color::kBlack;
  TextAlign align = TextAlign::Start;
  float weight = 400;
  float line_height = 1.2f;  // multiple of the size
  float width = 100;         // font width in percent
  float letter_spacing = 0;
  float word_spacing = 0;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool nowrap = false;          // one line whatever the available width
  bool break_anywhere = false;  // lines may break inside words
  std::optional<std::uint32_t> max_lines;
  bool ellipsis = false;
  // "Liberation Mono" stands for the monospace stack.
  std::optional<std::string> family;
  std::string font_features;    // empty = none
  std::string font_variations;  // empty = none
  std::optional<std::vector<TextRun>> runs;
  std::optional<std::vector<TextSpan>> spans;

  // What `text_aligned` builds: the four arguments (text made valid UTF-8),
  // weight 400, line height 1.2, width 100, the rest at its defaults.
  [[nodiscard]] static TextSpec aligned(std::string_view text, float size, Color colour, TextAlign align);

  [[nodiscard]] bool is_rich() const noexcept { return spans && !spans->empty(); }
  // Whether the layout measures it (runs absent).
  [[nodiscard]] bool is_measured() const noexcept { return !runs.has_value(); }

  friend bool operator==(const TextSpec&, const TextSpec&) = default;
};

// TextSpec's text settings in nivora_text::kShapeSettings' order: the layout
// key, the measure record and their copies are made by walking it.
inline constexpr auto kTextSpecShapeSettings =
    std::make_tuple(&TextSpec::text, &TextSpec::size, &TextSpec::align, &TextSpec::line_height, &TextSpec::italic,
                    &TextSpec::family, &TextSpec::weight, &TextSpec::underline, &TextSpec::strikethrough,
                    &TextSpec::letter_spacing, &TextSpec::word_spacing, &TextSpec::break_anywhere,
                    &TextSpec::font_features, &TextSpec::font_variations, &TextSpec::width);

// Whether both ends of `range` are character boundaries of `text` (ends
// beyond the text count as boundaries: those ranges are ignored later, when
// they are laid out, like every range out of bounds).
[[nodiscard]] bool bounds_on_characters(std::string_view text, ByteSpan range) noexcept;

}  // namespace nivora_compositor::view
