// Characters below U+0800, one or two bytes long, which make up most of a
// long line of Latin, Hebrew or Arabic text. The scans over a whole line
// decode them in place and read what they ask of each from a table built
// once, where they would call out to decode it and for each property.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "plat/base/utf8.hpp"

namespace nivora_widget_text_input::detail {

inline constexpr char32_t kFinDeCortos = 0x800;

// The character of one or two bytes at byte `at` of `texto`, which ends
// at `fin`: its code point, and whether it takes two bytes. None for a
// longer or malformed one, which the caller decodes as ever.
struct Corto {
  char32_t c = 0;
  bool dos_bytes = false;
};
inline std::optional<Corto> corto(std::string_view texto, std::size_t at, std::size_t fin) {
  const auto b = static_cast<unsigned char>(texto[at]);
  if (b < 0x80) return Corto{b, false};
  if (b < 0xC2 || b >= 0xE0 || at + 1 >= fin) return std::nullopt;
  const auto b1 = static_cast<unsigned char>(texto[at + 1]);
  if ((b1 & 0xC0) != 0x80) return std::nullopt;
  return Corto{static_cast<char32_t>(((b & 0x1FU) << 6U) | (b1 & 0x3FU)), true};
}

// What `de(c)` gives for each character below U+0800, found once.
template <class T>
using TablaDeCortos = std::array<T, kFinDeCortos>;
template <class T, class De>
TablaDeCortos<T> tabla_de_cortos(De&& de) {
  TablaDeCortos<T> out{};
  for (char32_t c = 0; c < kFinDeCortos; ++c) out[c] = de(c);
  return out;
}

// The character at byte `at` of `texto`, which ends at `fin`, its length in
// bytes, and what `de` gives for it: read from `tabla` below U+0800.
template <class T>
struct Leido {
  char32_t c = 0;
  std::uint32_t largo = 0;
  T de{};
};
template <class T, class De>
Leido<T> leer(std::string_view texto, std::size_t at, std::size_t fin, const TablaDeCortos<T>& tabla, De&& de) {
  if (const std::optional<Corto> k = corto(texto, at, fin)) return Leido<T>{k->c, k->dos_bytes ? 2U : 1U, tabla[k->c]};
  const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
  return Leido<T>{d.code_point, d.length, de(d.code_point)};
}

}  // namespace nivora_widget_text_input::detail
