/*
 * Answers questions about single code points: class, script, joining, bracket pairing and case
 * mapping. Apart from is_emoji_presentation, every public query settles ASCII by plain
 * comparisons, then turns away surrogates and values past U+10FFFF before asking ICU. The
 * properties needed for each character of long texts go through rasgos, which packs them into one
 * 32-bit word and keeps that word for the Basic Multilingual Plane. The remaining queries and the
 * case mappings ask ICU on each call.
 */
#include "plat/unicode/properties.hpp"

#include <atomic>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace plat::unicode {
namespace {

bool is_scalar(char32_t c) noexcept { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

using Mapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Runs ICU's string mapper over a string of just this character, so no neighbour can influence the
// result. A value that is not a scalar, or a mapping that fails, comes back as the character
// itself, so the result is not empty in those cases.
std::u32string map_case(char32_t c, Mapper mapper) {
  if (!is_scalar(c)) return std::u32string(1, c);
  UChar source[2];
  int32_t source_length = 0;
  UBool error = false;
  // Writes one or two units and advances source_length: U+10400 becomes D801 DC00, length 2.
  U16_APPEND(source, source_length, 2, static_cast<UChar32>(c), error);
  // Full mappings of one character are at most three characters long.
  UChar mapped[8];
  UErrorCode status = U_ZERO_ERROR;
  // Three characters take at most six units, so eight suffice; a longer result would set a failing
  // status and return the input unchanged.
  const int32_t length = mapper(mapped, 8, source, source_length, "", &status);
  if (U_FAILURE(status) || error) return std::u32string(1, c);
  std::u32string out;
  // U16_NEXT advances i itself, by two over a surrogate pair, so the loop has no increment of its
  // own.
  for (int32_t i = 0; i < length;) {
    UChar32 unit;
    U16_NEXT(mapped, i, length, unit);
    out += static_cast<char32_t>(unit);
  }
  return out;
}

// European digits, separators and neutrals all fall to Other; only Arabic numbers keep a numeric
// category.
BidiCategory bidi_category_of(UCharDirection direction) noexcept {
  switch (direction) {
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

// The properties the bidirectional and shaping passes over long texts ask
// of every character, packed in one word. Texts use a few hundred code
// points of the Basic Multilingual Plane over and over: each one's word is
// looked up in ICU once and kept.
namespace rasgo {
// Three bits hold values 0 to 7; a BidiCategory value beyond that would spill into kLejos.
constexpr std::uint32_t kCategoria = 0x7;  // a BidiCategory
// Set for paragraph separators and paired brackets alike, so it narrows the search for a bracket
// but does not prove one.
constexpr std::uint32_t kLejos = 1U << 3;
constexpr std::uint32_t kAlfabetico = 1U << 4;
constexpr std::uint32_t kBlanco = 1U << 5;
constexpr std::uint32_t kUneSiguiente = 1U << 6;
constexpr std::uint32_t kTransparente = 1U << 7;
constexpr std::uint32_t kEscrituraDesde = 8;  // 0: none of its own, else its script + 1
// Tells a looked-up word from an untouched zero slot, even when the character has none of the
// other properties.
constexpr std::uint32_t kConocido = 1U << 31;
}  // namespace rasgo

std::uint32_t rasgos_en_icu(char32_t c) noexcept {
  const auto u = static_cast<UChar32>(c);
  const UCharDirection direccion = u_charDirection(u);
  std::uint32_t out = rasgo::kConocido | static_cast<std::uint32_t>(bidi_category_of(direccion));
  if (direccion == U_BLOCK_SEPARATOR || u_getIntPropertyValue(u, UCHAR_BIDI_PAIRED_BRACKET_TYPE) != U_BPT_NONE)
    out |= rasgo::kLejos;
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) out |= rasgo::kAlfabetico;
  if (u_hasBinaryProperty(u, UCHAR_WHITE_SPACE)) out |= rasgo::kBlanco;
  const auto tipo_de_union = u_getIntPropertyValue(u, UCHAR_JOINING_TYPE);
  // These are the joining types that connect to the character after them; right-joining letters
  // such as alef are left out.
  if (tipo_de_union == U_JT_DUAL_JOINING || tipo_de_union == U_JT_LEFT_JOINING || tipo_de_union == U_JT_JOIN_CAUSING)
    out |= rasgo::kUneSiguiente;
  if (tipo_de_union == U_JT_TRANSPARENT) out |= rasgo::kTransparente;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(u, &status);
  // The script field is bits 8 to 30, so the bound keeps script + 1 clear of kConocido. Latin, 25,
  // is stored as 26 << 8. A failed lookup leaves the field zero, which reads as no script.
  if (U_SUCCESS(status) && script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN &&
      script + 1 < (1 << 23))
    out |= static_cast<std::uint32_t>(script + 1) << rasgo::kEscrituraDesde;
  return out;
}

// The word of a scalar value at or above U+0080.
std::uint32_t rasgos(char32_t c) noexcept {
  // Relaxed order is enough because each word stands alone and publishes no other data. Threads
  // that race on a slot compute and store the same word.
  static std::atomic<std::uint32_t> vistos[0x10000];  // zero until looked up
  if (c >= 0x10000) return rasgos_en_icu(c);
  std::uint32_t out = vistos[c].load(std::memory_order_relaxed);
  if ((out & rasgo::kConocido) == 0) {
    out = rasgos_en_icu(c);
    vistos[c].store(out, std::memory_order_relaxed);
  }
  return out;
}

}  // namespace

bool is_alphabetic(char32_t c) noexcept {
  // Setting bit 0x20 folds capitals onto small letters; the neighbours '@' and '[' become 0x60 and
  // 0x7B, just outside the range.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return is_scalar(c) && (rasgos(c) & rasgo::kAlfabetico) != 0;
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
  return is_scalar(c) && (rasgos(c) & rasgo::kBlanco) != 0;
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
  // Without clearing kConocido, its bit would survive the shift and every character would seem to
  // have a script.
  const std::uint32_t escritura = (rasgos(c) & ~rasgo::kConocido) >> rasgo::kEscrituraDesde;
  if (escritura == 0) return std::nullopt;
  return static_cast<std::int32_t>(escritura) - 1;
}

bool extends_grapheme(char32_t c) noexcept {
  if (c < 0x80 || !is_scalar(c)) return false;
  // These three break classes are the ones that attach to the preceding character whatever it is.
  const auto ruptura = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return ruptura == U_GCB_EXTEND || ruptura == U_GCB_SPACING_MARK || ruptura == U_GCB_ZWJ;
}

bool joins_to_next(char32_t c) noexcept {
  if (c < 0x80 || !is_scalar(c)) return false;
  return (rasgos(c) & rasgo::kUneSiguiente) != 0;
}

bool is_joining_transparent(char32_t c) noexcept {
  if (c < 0x80 || !is_scalar(c)) return false;
  return (rasgos(c) & rasgo::kTransparente) != 0;
}

bool bidi_reaches_far(char32_t c) noexcept {
  if (c < 0x80) {
    // Line feed, carriage return and 0x1C to 0x1E are ASCII's paragraph separators; the rest are
    // its brackets.
    return c == '\n' || c == '\r' || (c >= 0x1C && c <= 0x1E) || c == '(' || c == ')' || c == '[' || c == ']' ||
           c == '{' || c == '}';
  }
  return is_scalar(c) && (rasgos(c) & rasgo::kLejos) != 0;
}

std::optional<PairedBracket> paired_bracket(char32_t c) noexcept {
  if (c < 0x80) {
    switch (c) {
      case '(': return PairedBracket{c, ')', true};
      case ')': return PairedBracket{c, '(', false};
      case '[': return PairedBracket{c, ']', true};
      case ']': return PairedBracket{c, '[', false};
      case '{': return PairedBracket{c, '}', true};
      case '}': return PairedBracket{c, '{', false};
      default: return std::nullopt;
    }
  }
  // The kept bit spares most characters the ICU calls below. U+2029 passes it as a separator and
  // is turned away by the bracket type.
  if (!is_scalar(c) || (rasgos(c) & rasgo::kLejos) == 0) return std::nullopt;
  const auto u = static_cast<UChar32>(c);
  const auto tipo = u_getIntPropertyValue(u, UCHAR_BIDI_PAIRED_BRACKET_TYPE);
  if (tipo == U_BPT_NONE) return std::nullopt;
  // Both sides are normalised, so U+2329 yields U+3008 paired with U+3009 and can match a closing
  // U+3009.
  const auto equivalente = [](char32_t b) -> char32_t { return b == 0x2329 ? 0x3008 : b == 0x232A ? 0x3009 : b; };
  return PairedBracket{equivalente(c), equivalente(static_cast<char32_t>(u_getBidiPairedBracket(u))),
                       tipo == U_BPT_OPEN};
}

BidiCategory bidi_category(char32_t c) noexcept {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? BidiCategory::Left : BidiCategory::Other;
  if (!is_scalar(c)) return BidiCategory::Other;
  return static_cast<BidiCategory>(rasgos(c) & rasgo::kCategoria);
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
