#include "plat/unicode/properties.hpp"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace plat::unicode {
namespace {

bool is_scalar(char32_t c) noexcept { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

using Mapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::u32string map_case(char32_t c, Mapper mapper) {
  if (!is_scalar(c)) return std::u32string(1, c);
  UChar source[2];
  int32_t source_length = 0;
  UBool error = false;
  U16_APPEND(source, source_length, 2, static_cast<UChar32>(c), error);
  // Full mappings of one character are at most three characters long.
  UChar mapped[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = mapper(mapped, 8, source, source_length, "", &status);
  if (U_FAILURE(status) || error) return std::u32string(1, c);
  std::u32string out;
  for (int32_t i = 0; i < length;) {
    UChar32 unit;
    U16_NEXT(mapped, i, length, unit);
    out += static_cast<char32_t>(unit);
  }
  return out;
}

}  // namespace

bool is_alphabetic(char32_t c) noexcept {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) noexcept {
  if (c < 0x80) return c >= '0' && c <= '9';
  if (!is_scalar(c)) return false;
  const auto category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_emoji_presentation(char32_t c) noexcept {
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_uppercase(char32_t c) noexcept {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lowercase(char32_t c) noexcept {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

std::optional<std::int32_t> own_script(char32_t c) noexcept {
  if (c < 0x80)
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? std::optional<std::int32_t>(USCRIPT_LATIN) : std::nullopt;
  if (!is_scalar(c)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN)
    return std::nullopt;
  return script;
}

bool joins_to_next(char32_t c) noexcept {
  if (c < 0x80 || !is_scalar(c)) return false;
  const auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
  return type == U_JT_DUAL_JOINING || type == U_JT_LEFT_JOINING || type == U_JT_JOIN_CAUSING;
}

bool is_joining_transparent(char32_t c) noexcept {
  if (c < 0x80 || !is_scalar(c)) return false;
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE) == U_JT_TRANSPARENT;
}

bool bidi_reaches_far(char32_t c) noexcept {
  if (c < 0x80) {
    return c == '\n' || c == '\r' || (c >= 0x1C && c <= 0x1E) || c == '(' || c == ')' || c == '[' || c == ']' ||
           c == '{' || c == '}';
  }
  if (!is_scalar(c)) return false;
  return u_charDirection(static_cast<UChar32>(c)) == U_BLOCK_SEPARATOR ||
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_BIDI_PAIRED_BRACKET_TYPE) != U_BPT_NONE;
}

BidiCategory bidi_category(char32_t c) noexcept {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? BidiCategory::Left : BidiCategory::Other;
  if (!is_scalar(c)) return BidiCategory::Other;
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT: return BidiCategory::Left;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC: return BidiCategory::Right;
    case U_ARABIC_NUMBER: return BidiCategory::ArabicNumber;
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE: return BidiCategory::Explicit;
    default: return BidiCategory::Other;
  }
}

std::u32string to_lower(char32_t c) {
  if (c < 0x80) return std::u32string(1, c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return map_case(c, u_strToLower);
}

std::u32string to_upper(char32_t c) {
  if (c < 0x80) return std::u32string(1, c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return map_case(c, u_strToUpper);
}

}  // namespace plat::unicode
