#include <functional>

#include "nivora_text/typesetter.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_text {
namespace {

using plat::base::float_bits;

bool same(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || float_bits(*a) == float_bits(*b));
}

// 64-bit mixing (the finaliser of SplitMix64).
std::uint64_t mix(std::uint64_t h, std::uint64_t v) noexcept {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 31;
  return h;
}

}  // namespace

bool operator==(const ShapeKey& a, const ShapeKey& b) noexcept {
  return a.text == b.text && float_bits(a.size) == float_bits(b.size) && same(a.max_width, b.max_width) &&
         a.align == b.align && float_bits(a.line_height) == float_bits(b.line_height) && a.italic == b.italic &&
         a.family == b.family && float_bits(a.weight) == float_bits(b.weight) && a.underline == b.underline &&
         a.strikethrough == b.strikethrough && float_bits(a.letter_spacing) == float_bits(b.letter_spacing) &&
         float_bits(a.word_spacing) == float_bits(b.word_spacing) && a.break_anywhere == b.break_anywhere &&
         a.font_features == b.font_features && a.font_variations == b.font_variations &&
         float_bits(a.width) == float_bits(b.width);
}

std::size_t ShapeKeyHash::operator()(const ShapeKey& key) const noexcept {
  std::hash<std::string_view> strings;
  std::uint64_t h = mix(seed, strings(key.text));
  h = mix(h, float_bits(key.size));
  h = mix(h, key.max_width ? (std::uint64_t{1} << 32) | float_bits(*key.max_width) : 0);
  h = mix(h, static_cast<std::uint64_t>(key.align));
  h = mix(h, float_bits(key.line_height));
  h = mix(h, key.italic);
  h = mix(h, key.family ? strings(*key.family) + 1 : 0);
  h = mix(h, float_bits(key.weight));
  h = mix(h, (std::uint64_t{key.underline} << 2) | (std::uint64_t{key.strikethrough} << 1) | key.break_anywhere);
  h = mix(h, float_bits(key.letter_spacing));
  h = mix(h, float_bits(key.word_spacing));
  h = mix(h, strings(key.font_features));
  h = mix(h, strings(key.font_variations));
  h = mix(h, float_bits(key.width));
  return static_cast<std::size_t>(h);
}

}  // namespace nivora_text
