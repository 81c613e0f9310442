// Emoji runs: which byte ranges of a text hold emoji, so that the typesetter
// draws them from the platform's emoji family even where the requested family
// has glyphs for the same code points.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_text/style.hpp"

namespace plat::fonts {
class RangedBuilder;
}

namespace nivora_text {

namespace emoji {

// Code points whose Emoji_Presentation property is Yes (Unicode 15.0, the
// version of the platform's ICU and emoji data): inclusive ranges, ascending,
// neither overlapping nor touching.
extern const std::array<std::pair<char32_t, char32_t>, 81> kEmojiPresentation;

// Whether the character's Emoji_Presentation property is Yes.
[[nodiscard]] bool presentacion_emoji(char32_t ch) noexcept;

}  // namespace emoji

// The byte ranges [start, end) of the text that hold emoji: whole grapheme
// clusters, ascending, never overlapping or touching (adjacent emoji clusters
// form one range). Empty when the text has no emoji.
[[nodiscard]] std::vector<ByteSpan> rangos_emoji(std::string_view text);

// Sets the font stack of every emoji range of the text to the generic emoji
// family, on a builder of that text.
void empujar_familia_emoji(plat::fonts::RangedBuilder& builder, std::string_view text);

}  // namespace nivora_text
