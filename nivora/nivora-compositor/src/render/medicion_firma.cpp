#include "nivora_compositor/render/medicion_firma.hpp"

#include <optional>

#include "plat/base/hash.hpp"

namespace nivora_compositor::render::medicion {

namespace {

using SigHasher = plat::base::Stable64;

// The signature takes an optional setting as its presence and then its value,
// the empty value when absent.
template <class T>
void feed(SigHasher& h, const T& value) {
  nivora_text::hash_setting(h, value);
}
template <class T>
void feed(SigHasher& h, const std::optional<T>& value) {
  h.flag(value.has_value());
  if (value)
    nivora_text::hash_setting(h, *value);
  else
    nivora_text::hash_setting(h, T{});
}

std::uint64_t text_sig(const view::TextSpec& t) {
  SigHasher h;
  nivora_text::walk_column<view::kTextSpecFields, &nivora_text::HashPlaces::measure>(
      t, [&](const auto&, const auto& value) { feed(h, value); });
  return h.finish();
}

}  // namespace

std::optional<std::uint64_t> measure_sig_of(const montaje::MountedNode& node,
                                            std::optional<montaje::IntrinsicSize> intrinsic) {
  std::uint64_t sig = 0;
  if (node.text && !node.text->runs) {
    if (node.text->spans) return std::nullopt;
    sig = text_sig(*node.text);
  }
  if (!intrinsic) return sig;
  SigHasher h;
  h.u64(sig);
  h.u64(0x696e7472696e73ULL);  // marks the presence of an intrinsic size
  h.f32(intrinsic->width);
  h.f32(intrinsic->height);
  return h.finish();
}

}  // namespace nivora_compositor::render::medicion
