// Unicode character properties and case mappings that the editing and general
// widgets need, by the Unicode Character Database that ICU ships.
//
// Every function takes any 32-bit value: surrogates and values above U+10FFFF
// have no property and map to themselves. Mappings are the full, unconditional
// ones of a single character (U+00DF ß upper-cases to "SS", U+0130 İ
// lower-cases to "i" + U+0307); no locale tailoring applies. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plat::unicode {

// The Alphabetic property.
[[nodiscard]] bool is_alphabetic(char32_t c) noexcept;

// A number of any kind: general category Nd, Nl or No.
[[nodiscard]] bool is_numeric(char32_t c) noexcept;

// Alphabetic or numeric, as word motions and word completion read words.
[[nodiscard]] inline bool is_alphanumeric(char32_t c) noexcept { return is_alphabetic(c) || is_numeric(c); }

// The Emoji_Presentation property: shown as an emoji without a variation
// selector.
[[nodiscard]] bool is_emoji_presentation(char32_t c) noexcept;

// The White_Space property (TAB, LF, VT, FF, CR, space, NEL, no-break space,
// the other Unicode spaces, LS, PS).
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

// The Uppercase property.
[[nodiscard]] bool is_uppercase(char32_t c) noexcept;

// The Lowercase property.
[[nodiscard]] bool is_lowercase(char32_t c) noexcept;

// How a character weighs in the bidirectional algorithm (UAX #9), by its
// Bidi_Class: strongly left to right (L); strongly right to left (R, AL); an
// Arabic number (AN), which is laid out as right-to-left text is; an explicit
// embedding, override or isolate, or the end of one (LRE, RLE, LRO, RLO, PDF,
// LRI, RLI, FSI, PDI); or none of these (the weak and neutral classes).
enum class BidiCategory : std::uint8_t { Other, Left, Right, ArabicNumber, Explicit };
[[nodiscard]] BidiCategory bidi_category(char32_t c) noexcept;
// Whether the bidirectional algorithm may resolve other characters by this
// one however far they lie from it, past strong ones: a paragraph separator
// or a paired bracket.
[[nodiscard]] bool bidi_reaches_far(char32_t c) noexcept;

// A paired bracket (Bidi_Paired_Bracket_Type Open or Close) and the bracket
// it pairs with, in the form brackets are matched by (rule BD16): U+2329 and
// U+232A are given as their canonical equivalents U+3008 and U+3009.
struct PairedBracket {
  char32_t itself = 0;  // the character, or its canonical equivalent
  char32_t pair = 0;
  bool opens = false;
};
[[nodiscard]] std::optional<PairedBracket> paired_bracket(char32_t c) noexcept;

// The character's own script (its Script property, by ICU's number), or
// none for Common, Inherited and Unknown characters (blanks, most digits and
// signs, marks), which take the script of the text around them.
[[nodiscard]] std::optional<std::int32_t> own_script(char32_t c) noexcept;

// Whether a character belongs to the grapheme of the one before it (its
// Grapheme_Cluster_Break is Extend, SpacingMark or ZWJ: combining marks and
// joiners), which takes the script of its first character.
[[nodiscard]] bool extends_grapheme(char32_t c) noexcept;

// Whether a character joins the one after it in cursive scripts (its
// Joining_Type is dual joining, left joining or join causing), so that
// shaping the two apart changes the form of both.
[[nodiscard]] bool joins_to_next(char32_t c) noexcept;
// Whether a character is transparent to cursive joining (Joining_Type T, as
// combining marks are): it shapes with the letter before it.
[[nodiscard]] bool is_joining_transparent(char32_t c) noexcept;

// Full case mappings of one character: one to three characters.
[[nodiscard]] std::u32string to_lower(char32_t c);
[[nodiscard]] std::u32string to_upper(char32_t c);

}  // namespace plat::unicode
