/*
 * Compares and hashes ShapeKey for the layout cache. Both operations take max_width by itself and
 * the rest from the same column of kTextSettingFields, so they agree on which settings count.
 */
#include "nivora_text/typesetter.hpp"
#include "plat/base/hash.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_text {
namespace {

using plat::base::same_bits;

template <class T>
bool same(const T& a, const T& b) {
  return a == b;
}
// Comparing bits lets a NaN match itself; with == such a key would never be found again and would
// be shaped on each call.
bool same(float a, float b) { return same_bits(a, b); }
bool same(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

}  // namespace

bool operator==(const ShapeKey& a, const ShapeKey& b) noexcept {
  bool equal = same(a.max_width, b.max_width);
  walk_column<kTextSettingFields, &HashPlaces::key>(a, [&](const auto& field, const auto& value) {
    equal = equal && same(value, b.*field.member);
  });
  return equal;
}

std::size_t ShapeKeyHash::operator()(const ShapeKey& key) const noexcept {
  plat::base::Stable64 h(seed);
  hash_setting(h, key.max_width);
  walk_column<kTextSettingFields, &HashPlaces::key>(
      key, [&](const auto&, const auto& value) { hash_setting(h, value); });
  return static_cast<std::size_t>(h.finish());
}

}  // namespace nivora_text
