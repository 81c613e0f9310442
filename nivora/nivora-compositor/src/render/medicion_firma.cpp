#include "nivora_compositor/render/medicion_firma.hpp"

#include <string_view>

#include "plat/base/hash.hpp"

namespace nivora_compositor::render::medicion {

namespace {

using SigHasher = plat::base::Stable64;

std::uint64_t text_sig(const view::TextSpec& t) {
  SigHasher h;
  h.bytes(t.text);
  h.f32(t.size);
  h.u64(static_cast<std::uint8_t>(t.align));
  h.flag(t.italic);
  h.f32(t.weight);
  h.f32(t.line_height);
  h.flag(t.max_lines.has_value());
  h.u64(t.max_lines.value_or(0));
  h.flag(t.ellipsis);
  h.flag(t.family.has_value());
  h.bytes(t.family ? std::string_view(*t.family) : std::string_view());
  h.f32(t.letter_spacing);
  h.f32(t.word_spacing);
  h.flag(t.nowrap);
  h.flag(t.break_anywhere);
  h.bytes(t.font_features);
  h.bytes(t.font_variations);
  h.f32(t.width);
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
