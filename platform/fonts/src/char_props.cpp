/*
 * Asks ICU for the properties of one character and fills both parts of the table with such rows.
 */
#include "char_props.hpp"

namespace plat::fonts::detail {

CharProps char_props_of(char32_t c) noexcept {
  const auto u = static_cast<UChar32>(c);
  CharProps p{};
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(u, &status);
  // A failed lookup counts as Common, the same answer `char_script` gives outside the table.
  p.script = static_cast<std::int16_t>(U_FAILURE(status) ? USCRIPT_COMMON : script);
  if (c < 0x80) {
    // ASCII by hand, as ICU has it, except that it has no default-ignorable
    // character: only its controls are skipped.
    p.gcb = c == '\r' ? U_GCB_CR : c == '\n' ? U_GCB_LF : c < 0x20 || c == 0x7F ? U_GCB_CONTROL : U_GCB_OTHER;
    p.pictographic = false;
    p.emoji = c == '#' || c == '*' || (c >= '0' && c <= '9');
    p.ignorable = c < 0x20 || c == 0x7F;
    p.white_space = c == ' ' || (c >= 0x09 && c <= 0x0D);
    // No ASCII character has one of the joining types `joins_asked` looks for, so ICU is not
    // asked.
    p.joins = false;
    return p;
  }
  p.gcb = static_cast<std::uint8_t>(u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK));
  p.pictographic = u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
  p.emoji = u_hasBinaryProperty(u, UCHAR_EMOJI) != 0;
  p.ignorable = u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
  p.white_space = u_hasBinaryProperty(u, UCHAR_WHITE_SPACE) != 0;
  p.joins = joins_asked(c);
  return p;
}

CharTable::CharTable() noexcept {
  for (char32_t c = 0; c < kLowEnd; ++c) low_[c] = char_props_of(c);
  // A row's index is the offset from the start of the block: row 0x0D holds U+200D, the zero width
  // joiner.
  for (char32_t c = 0; c < kPunctuationSize; ++c) punctuation_[c] = char_props_of(kPunctuationStart + c);
}

}  // namespace plat::fonts::detail
