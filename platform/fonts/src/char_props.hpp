// What the layout and the cluster segmentation ask ICU about each character.
// The loops over a text ask for every character, so the answers for the
// characters below U+0800 (Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic
// and their marks and digits) and for the general punctuation (among it the
// spaces, joiners and direction controls) are read from ICU once per
// process into a table; the others are asked for each time.
#pragma once
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstdint>

namespace plat::fonts::detail {

struct CharProps {
  std::int16_t script;  // UScriptCode; Common where ICU gives none
  std::uint8_t gcb;     // UGraphemeClusterBreak
  bool pictographic;    // Extended_Pictographic
  bool emoji;           // Emoji
  bool ignorable;       // Default_Ignorable_Code_Point; of ASCII only the controls
  bool white_space;     // White_Space
  bool joins;           // Joining_Type D, R, L or C: its shaping looks at its neighbours
};

// The properties of any character, looked up.
[[nodiscard]] CharProps char_props_of(char32_t c) noexcept;

class CharTable {
 public:
  CharTable() noexcept;
  // The row of `c`; null for a character the table leaves out.
  [[nodiscard]] const CharProps* find(char32_t c) const noexcept {
    if (c < kLowEnd) return &low_[c];
    if (c - kPunctuationStart < kPunctuationSize) return &punctuation_[c - kPunctuationStart];
    return nullptr;
  }

 private:
  static constexpr char32_t kLowEnd = 0x800;
  static constexpr char32_t kPunctuationStart = 0x2000;
  static constexpr char32_t kPunctuationSize = 0x70;
  CharProps low_[kLowEnd];
  CharProps punctuation_[kPunctuationSize];
};

// The table, made on first use.
[[nodiscard]] inline const CharTable& char_table() noexcept {
  static const CharTable table;
  return table;
}

[[nodiscard]] inline UScriptCode char_script(char32_t c) noexcept {
  if (const CharProps* p = char_table().find(c)) return static_cast<UScriptCode>(p->script);
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  return U_FAILURE(status) ? USCRIPT_COMMON : script;
}

[[nodiscard]] inline int char_gcb(char32_t c) noexcept {
  if (const CharProps* p = char_table().find(c)) return p->gcb;
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

[[nodiscard]] inline bool char_ignorable(char32_t c) noexcept {
  if (const CharProps* p = char_table().find(c)) return p->ignorable;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

[[nodiscard]] inline bool char_white_space(char32_t c) noexcept {
  if (const CharProps* p = char_table().find(c)) return p->white_space;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

[[nodiscard]] inline bool joins_asked(char32_t c) noexcept {
  const int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
  return type == U_JT_DUAL_JOINING || type == U_JT_RIGHT_JOINING || type == U_JT_LEFT_JOINING ||
         type == U_JT_JOIN_CAUSING;
}

[[nodiscard]] inline bool char_joins(char32_t c) noexcept {
  if (const CharProps* p = char_table().find(c)) return p->joins;
  return joins_asked(c);
}

}  // namespace plat::fonts::detail
