#include <string_view>
#include <tuple>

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
bool same(float a, float b) { return same_bits(a, b); }
bool same(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

void feed(plat::base::Stable64& h, const std::string& v) { h.bytes(v); }
void feed(plat::base::Stable64& h, float v) { h.f32(v); }
void feed(plat::base::Stable64& h, bool v) { h.flag(v); }
void feed(plat::base::Stable64& h, TextAlign v) { h.u64(static_cast<std::uint64_t>(v)); }
template <class T>
void feed(plat::base::Stable64& h, const std::optional<T>& v) {
  h.flag(v.has_value());
  if (v) feed(h, *v);
}

}  // namespace

bool operator==(const ShapeKey& a, const ShapeKey& b) noexcept {
  return same(a.max_width, b.max_width) &&
         std::apply([&](auto... field) { return (same(a.*field, b.*field) && ...); }, kShapeSettings);
}

std::size_t ShapeKeyHash::operator()(const ShapeKey& key) const noexcept {
  plat::base::Stable64 h(seed);
  feed(h, key.max_width);
  std::apply([&](auto... field) { (feed(h, key.*field), ...); }, kShapeSettings);
  return static_cast<std::size_t>(h.finish());
}

}  // namespace nivora_text
