#include "plat/unicode/bidi.hpp"

#include <unicode/ubidi.h>

#include <memory>
#include <string>

#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"

namespace plat::unicode {

BidiLevels bidi_levels(std::string_view utf8) {
  // UTF-16 for ICU, with the character each unit belongs to.
  std::u16string units;
  std::vector<std::uint32_t> character_of;
  units.reserve(utf8.size());
  character_of.reserve(utf8.size());
  std::uint32_t characters = 0;
  for (std::size_t at = 0; at < utf8.size(); ++characters) {
    const base::Decoded d = base::decode_utf8(utf8, at);
    at += d.length;
    if (d.code_point >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((d.code_point - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((d.code_point - 0x10000) & 0x3FF)));
      character_of.push_back(characters);
    } else {
      units.push_back(static_cast<char16_t>(d.code_point));
    }
    character_of.push_back(characters);
  }
  BidiLevels out;
  out.levels.assign(characters, 0);
  if (units.empty()) return out;

  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(
      ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status), &ubidi_close);
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  const UBiDiLevel* per_unit = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
  INVARIANT(U_SUCCESS(status) && per_unit != nullptr, "ICU resolves bidirectional levels");
  out.paragraph = ubidi_getParaLevel(bidi.get());
  for (std::size_t u = 0; u < units.size(); ++u) out.levels[character_of[u]] = per_unit[u];
  return out;
}

}  // namespace plat::unicode
