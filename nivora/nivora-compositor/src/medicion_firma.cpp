/*
 * Computes a signature of what a leaf's measurement depends on, so that equal signatures can stand
 * for an unchanged measure. Text settings are fed to the hasher one by one in a fixed order, and
 * an intrinsic size is mixed over that result.
 */
#include "nivora_compositor/render/medicion_firma.hpp"

#include <bit>
#include <cstring>
#include <string_view>

namespace nivora_compositor::render::medicion {

namespace {

// Word-at-a-time multiply-rotate mixing with a final avalanche; only
// equality between consecutive frames matters, not a stable format.
class SigHasher {
 public:
  void word(std::uint64_t v) noexcept {
    h_ = std::rotl((h_ ^ v) * 0x9e3779b97f4a7c15ULL, 29) + 0xbf58476d1ce4e5b9ULL;
  }
  // Hashes the bit pattern, so 0.0 and -0.0 give different words.
  void f32(float v) noexcept { word(std::bit_cast<std::uint32_t>(v)); }
  void flag(bool b) noexcept { word(b ? 1 : 0); }
  // Length first, so that "ab" + "c" and "a" + "bc" differ.
  void bytes(std::string_view s) noexcept {
    word(s.size());
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      word(w);
    }
    // The last 0 to 7 bytes are padded with zeros; the length hashed first keeps the padding apart
    // from real zero bytes. An 11-byte string feeds 11, one full word and a tail of 3 bytes.
    std::uint64_t tail = 0;
    if (i < s.size()) std::memcpy(&tail, s.data() + i, s.size() - i);
    word(tail);
  }
  [[nodiscard]] std::uint64_t finish() const noexcept {
    std::uint64_t k = h_;
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
  }

 private:
  std::uint64_t h_ = 0x243f6a8885a308d3ULL;
};

std::uint64_t text_sig(const view::TextSpec& t) {
  SigHasher h;
  h.bytes(t.text);
  h.f32(t.size);
  h.word(static_cast<std::uint8_t>(t.align));
  h.flag(t.italic);
  h.f32(t.weight);
  h.f32(t.line_height);
  // The flag tells an absent limit from a limit of 0, since both feed 0 as the value; family does
  // the same for an empty name.
  h.flag(t.max_lines.has_value());
  h.word(t.max_lines.value_or(0));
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

// Text with spans gets no signature, even with an intrinsic size. Text with runs counts as no text
// and leaves 0, in line with mounting, which records no text measure for it.
std::optional<std::uint64_t> measure_sig_of(const montaje::MountedNode& node,
                                            std::optional<montaje::IntrinsicSize> intrinsic) {
  std::uint64_t sig = 0;
  if (node.text && !node.text->runs) {
    if (node.text->spans) return std::nullopt;
    sig = text_sig(*node.text);
  }
  if (!intrinsic) return sig;
  SigHasher h;
  h.word(sig);
  h.word(0x696e7472696e73ULL);  // marks the presence of an intrinsic size
  h.f32(intrinsic->width);
  h.f32(intrinsic->height);
  return h.finish();
}

}  // namespace nivora_compositor::render::medicion
