// Text style properties and the ranged builder that assigns them to byte
// ranges of a text.
//
// Properties pushed with `push_default` apply to the whole text; properties
// pushed with `push` apply to a byte range and win over earlier pushes for the
// bytes they cover. Ranges are clipped to the text and moved back to character
// boundaries; an empty range has no effect.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat::fonts {

// A solid fill colour: red, green, blue, alpha in 0..1 (sRGB).
struct Brush {
  float red = 0, green = 0, blue = 0, alpha = 1;
  friend bool operator==(const Brush&, const Brush&) = default;
};

struct ByteRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The properties of one byte of text once every push is applied.
struct TextStyle {
  float font_size = 16;
  float line_height = 1.2f;  // a multiple of the font size
  float weight = 400;
  bool italic = false;
  std::string font_stack;  // CSS font-family list; empty: the sans-serif generic family
  bool underline = false;
  bool strikethrough = false;
  float letter_spacing = 0;
  float word_spacing = 0;
  bool break_anywhere = false;  // CSS overflow-wrap: anywhere
  std::string features;         // CSS font-feature-settings
  std::string variations;       // CSS font-variation-settings
  float width = 1.0f;           // font stretch as a fraction of normal
  std::optional<Brush> brush;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

namespace prop {
struct FontSize { float value; };
struct LineHeight { float factor; };
struct FontWeight { float value; };
struct Italic { bool value; };
struct FontStack { std::string families; };
struct Underline { bool value; };
struct Strikethrough { bool value; };
struct LetterSpacing { float value; };
struct WordSpacing { float value; };
struct BreakAnywhere { bool value; };
struct Features { std::string settings; };
struct Variations { std::string settings; };
struct FontWidth { float value; };
struct Fill { Brush brush; };
}  // namespace prop

using StyleProperty = std::variant<prop::FontSize, prop::LineHeight, prop::FontWeight, prop::Italic, prop::FontStack,
                                   prop::Underline, prop::Strikethrough, prop::LetterSpacing, prop::WordSpacing,
                                   prop::BreakAnywhere, prop::Features, prop::Variations, prop::FontWidth, prop::Fill>;

class RangedBuilder {
 public:
  explicit RangedBuilder(std::string_view text) : text_(text) {}

  void push_default(StyleProperty property);
  void push(StyleProperty property, ByteRange range);

  [[nodiscard]] std::string_view text() const noexcept { return text_; }

  // Levels the bidirectional algorithm gave the text elsewhere, as a part of
  // a longer line: the paragraph's level, and one level per character of the
  // text (each byte that does not start a well-formed sequence counting as
  // one). A layout then resolves none: it places each character at its given
  // level (a character without one at the paragraph's). `levels` is viewed,
  // not copied.
  void set_bidi_levels(std::uint8_t paragraph, std::string_view levels) {
    bidi_paragraph_ = paragraph;
    bidi_levels_ = levels;
    bidi_given_ = true;
  }
  [[nodiscard]] bool has_bidi_levels() const noexcept { return bidi_given_; }
  [[nodiscard]] std::uint8_t bidi_paragraph() const noexcept { return bidi_paragraph_; }
  [[nodiscard]] std::string_view bidi_levels() const noexcept { return bidi_levels_; }

  // The text cut into maximal byte ranges of one style, in order, covering the
  // whole text (one empty segment for an empty text).
  struct Segment {
    ByteRange range;
    TextStyle style;
  };
  [[nodiscard]] std::vector<Segment> resolve() const;

 private:
  std::string_view text_;
  bool bidi_given_ = false;
  std::uint8_t bidi_paragraph_ = 0;
  std::string_view bidi_levels_;
  TextStyle defaults_;
  std::vector<std::pair<ByteRange, StyleProperty>> ranged_;
};

void apply(TextStyle& style, const StyleProperty& property);

}  // namespace plat::fonts
