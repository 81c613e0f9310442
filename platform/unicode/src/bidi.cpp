#include "plat/unicode/bidi.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>
#include <string>

#include "plat/base/invariant.hpp"
#include "plat/base/prefault.hpp"
#include "plat/base/utf8.hpp"

namespace plat::unicode {

namespace {

BidiLevels resolve(std::string_view utf8, UBiDiLevel paragraph) {
  // UTF-16 for ICU; ASCII, most of many texts, goes byte for unit.
  std::u16string units;
  base::reserve_backed(units, utf8.size());  // a long text's units are written whole
  units.resize(utf8.size());
  std::size_t count = 0;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < utf8.size(); ++characters) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      units[count++] = byte;
      ++at;
      continue;
    }
    const base::Decoded d = base::decode_utf8(utf8, at);
    at += d.length;
    if (d.code_point >= 0x10000) {
      units[count++] = static_cast<char16_t>(0xD800 + ((d.code_point - 0x10000) >> 10));
      units[count++] = static_cast<char16_t>(0xDC00 + ((d.code_point - 0x10000) & 0x3FF));
    } else {
      units[count++] = static_cast<char16_t>(d.code_point);
    }
  }
  BidiLevels out;
  base::reserve_backed(out.levels, characters);
  out.levels.resize(characters);
  if (count == 0) return out;

  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(static_cast<int32_t>(count), 0, &status),
                                                           &ubidi_close);
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(count), paragraph, nullptr, &status);
  const UBiDiLevel* per_unit = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
  INVARIANT(U_SUCCESS(status) && per_unit != nullptr, "ICU resolves bidirectional levels");
  out.paragraph = ubidi_getParaLevel(bidi.get());
  // A character's level is that of its first unit; a surrogate pair has two.
  for (std::size_t u = 0, c = 0; c < characters; ++c) {
    out.levels[c] = per_unit[u];
    u += (units[u] & 0xFC00) == 0xD800 ? 2 : 1;
  }
  return out;
}

}  // namespace

BidiLevels bidi_levels(std::string_view utf8) { return resolve(utf8, UBIDI_DEFAULT_LTR); }

BidiLevels bidi_levels(std::string_view utf8, std::uint8_t paragraph) {
  BidiLevels out = resolve(utf8, paragraph);
  out.paragraph = paragraph;
  return out;
}

std::vector<std::uint32_t> visual_order(std::span<const std::uint8_t> levels) {
  const auto n = static_cast<std::uint32_t>(levels.size());
  INVARIANT(levels.size() < UINT32_MAX / 2, "a line's runs are counted in 32 bits");
  // The tree: runs are nodes 0 to n - 1, each group of runs above a level a
  // node after them, holding its items in the text's order as a list.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> next;
  std::vector<std::uint32_t> prev;
  std::vector<int> level;  // of each group, from node n on
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> last;
  // Each run opens one group at most, besides the root: room for them all,
  // backed at once, for fresh memory written a page at a time costs far more.
  base::reserve_backed(next, 2 * std::size_t{n} + 1);
  base::reserve_backed(prev, 2 * std::size_t{n} + 1);
  base::reserve_backed(level, std::size_t{n} + 1);
  base::reserve_backed(first, std::size_t{n} + 1);
  base::reserve_backed(last, std::size_t{n} + 1);
  next.assign(n, kNone);
  prev.assign(n, kNone);
  const auto group = [&](int at) {
    level.push_back(at);
    first.push_back(kNone);
    last.push_back(kNone);
    next.push_back(kNone);
    prev.push_back(kNone);
    return static_cast<std::uint32_t>(n + level.size() - 1);
  };
  const auto add = [&](std::uint32_t g, std::uint32_t item) {
    std::uint32_t& tail = last[g - n];
    if (tail == kNone) {
      first[g - n] = item;
    } else {
      next[tail] = item;
      prev[item] = tail;
    }
    tail = item;
  };
  // The groups that may still take runs, from the root (below every level).
  std::vector<std::uint32_t> open{group(-2)};
  const auto top_level = [&] { return level[open.back() - n]; };
  for (std::uint32_t i = 0; i < n; ++i) {
    const int at = levels[i];
    std::uint32_t above = kNone;  // the groups this run ends, nested
    while (top_level() > at) {
      const std::uint32_t g = open.back();
      open.pop_back();
      if (above != kNone) add(g, above);
      above = g;
    }
    if (top_level() < at) open.push_back(group(at));
    if (above != kNone) add(open.back(), above);
    add(open.back(), i);
  }
  std::uint32_t above = kNone;
  while (open.size() > 1) {
    const std::uint32_t g = open.back();
    open.pop_back();
    if (above != kNone) add(g, above);
    above = g;
  }
  if (above != kNone) add(open.back(), above);

  // Read from the root, each group backwards when its level is odd; the
  // depth is at most the number of levels.
  std::vector<std::uint32_t> order;
  base::reserve_backed(order, n);
  const auto read = [&](const auto& self, std::uint32_t g) -> void {
    const bool backwards = level[g - n] % 2 != 0;
    for (std::uint32_t item = backwards ? last[g - n] : first[g - n]; item != kNone;
         item = backwards ? prev[item] : next[item]) {
      if (item < n) {
        order.push_back(item);
      } else {
        self(self, item);
      }
    }
  };
  read(read, n);
  return order;
}

BidiClasses bidi_classes(char32_t c) noexcept {
  const auto bit = [](UCharDirection d) { return BidiClasses{1} << d; };
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return bit(U_OTHER_NEUTRAL) | bit(U_BOUNDARY_NEUTRAL);
  // ICU gives the first unit of a surrogate pair no direction.
  return bit(u_charDirection(static_cast<UChar32>(c))) | (c >= 0x10000 ? bit(U_BOUNDARY_NEUTRAL) : 0);
}

bool bidi_set_aside(char32_t c) noexcept {
  if (c < 0x80) return c <= 0x08 || (c >= 0x0E && c <= 0x1B) || c == 0x7F;
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
  return d == U_BOUNDARY_NEUTRAL || d == U_LEFT_TO_RIGHT_EMBEDDING || d == U_RIGHT_TO_LEFT_EMBEDDING ||
         d == U_LEFT_TO_RIGHT_OVERRIDE || d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_POP_DIRECTIONAL_FORMAT;
}

bool bidi_one_level(BidiClasses classes, std::uint8_t paragraph) noexcept {
  const auto bit = [](UCharDirection d) { return BidiClasses{1} << d; };
  // ICU counts the paragraph's own direction among the text's.
  classes |= bit(paragraph % 2 == 0 ? U_LEFT_TO_RIGHT : U_RIGHT_TO_LEFT);
  if ((classes & (bit(U_BLOCK_SEPARATOR) | bit(U_FIRST_STRONG_ISOLATE))) != 0) return false;
  const BidiClasses izquierda = bit(U_LEFT_TO_RIGHT) | bit(U_EUROPEAN_NUMBER) | bit(U_ARABIC_NUMBER) |
                                bit(U_LEFT_TO_RIGHT_EMBEDDING) | bit(U_LEFT_TO_RIGHT_OVERRIDE) |
                                bit(U_LEFT_TO_RIGHT_ISOLATE);
  const BidiClasses derecha = bit(U_RIGHT_TO_LEFT) | bit(U_RIGHT_TO_LEFT_ARABIC) | bit(U_RIGHT_TO_LEFT_EMBEDDING) |
                              bit(U_RIGHT_TO_LEFT_OVERRIDE) | bit(U_RIGHT_TO_LEFT_ISOLATE);
  // Neutrals, or what may become one, which an Arabic number may turn right
  // to left.
  const BidiClasses neutros =
      bit(U_OTHER_NEUTRAL) | bit(U_COMMON_NUMBER_SEPARATOR) | bit(U_EUROPEAN_NUMBER_SEPARATOR) |
      bit(U_EUROPEAN_NUMBER_TERMINATOR) | bit(U_SEGMENT_SEPARATOR) | bit(U_WHITE_SPACE_NEUTRAL) |
      bit(U_BOUNDARY_NEUTRAL) | bit(U_LEFT_TO_RIGHT_EMBEDDING) | bit(U_LEFT_TO_RIGHT_OVERRIDE) |
      bit(U_RIGHT_TO_LEFT_EMBEDDING) | bit(U_RIGHT_TO_LEFT_OVERRIDE) | bit(U_POP_DIRECTIONAL_FORMAT) |
      bit(U_LEFT_TO_RIGHT_ISOLATE) | bit(U_RIGHT_TO_LEFT_ISOLATE) | bit(U_POP_DIRECTIONAL_ISOLATE);
  const bool a_la_derecha =
      (classes & derecha) != 0 || ((classes & bit(U_ARABIC_NUMBER)) != 0 && (classes & neutros) != 0);
  const bool a_la_izquierda = (classes & izquierda) != 0;
  return !(a_la_derecha && a_la_izquierda);
}

}  // namespace plat::unicode
