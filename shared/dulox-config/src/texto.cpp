#include "texto.hpp"

#include <cstdint>

namespace dulox_config::detail {
namespace {

constexpr char32_t kInvalido = 0xFFFFFFFF;

bool es_espacio(char32_t c) noexcept {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the character that starts at `text[0]`; sets `length` to its size.
// Only the characters of the White_Space list matter here, so anything that is
// not well-formed simply decodes as kInvalido.
char32_t decodificar(std::string_view text, std::size_t& length) noexcept {
  const auto b0 = static_cast<std::uint8_t>(text[0]);
  std::size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || n > text.size()) return length = 1, kInvalido;
  char32_t c = n == 1 ? b0 : b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if ((b & 0xC0) != 0x80) return length = 1, kInvalido;
    c = (c << 6) | (b & 0x3F);
  }
  length = n;
  return c;
}

}  // namespace

std::string_view recortar(std::string_view text) noexcept {
  while (!text.empty()) {
    std::size_t length = 0;
    if (!es_espacio(decodificar(text, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Step back over continuation bytes to the start of the last character.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t length = 0;
    const char32_t c = decodificar(text.substr(start), length);
    if (start + length != text.size() || !es_espacio(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace dulox_config::detail
