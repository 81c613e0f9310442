/*
 * Converts seeds to and from hexadecimal text, allowing white space around the digits when
 * reading. de_hex trims with recortar, which peels one UTF-8 character at a time off each end: a
 * helper measures it, decodificar decodes it, and es_blanco decides whether it goes. What remains
 * is handed to the platform's hex parser, whose refusal becomes nullopt.
 */
#include "tolvex_garuna_cli/hex.hpp"
#include "plat/base/hex.hpp"

#include <array>

namespace tolvex_garuna_cli {
namespace {

// Unicode White_Space (PropList.txt).
bool es_blanco(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the well-formed UTF-8 sequence that fills `s` exactly; nullopt when
// `s` is not one such sequence. Only the sequences of White_Space characters
// matter here, so overlong and surrogate forms need no special care: they
// never decode to one of them.
std::optional<char32_t> decodificar(std::string_view s) noexcept {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return std::nullopt;
  const unsigned char c0 = b(0);
  std::size_t largo = 0;
  char32_t valor = 0;
  if (c0 < 0x80) {
    largo = 1;
    valor = c0;
  } else if ((c0 & 0xE0) == 0xC0) {
    largo = 2;
    valor = c0 & 0x1F;
  } else if ((c0 & 0xF0) == 0xE0) {
    largo = 3;
    valor = c0 & 0x0F;
  } else if ((c0 & 0xF8) == 0xF0) {
    largo = 4;
    valor = c0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() != largo) return std::nullopt;
  for (std::size_t i = 1; i < largo; ++i) {
    if ((b(i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 80 83 starts as 2, becomes 0x80, then 0x2003, an em
    // space.
    valor = valor << 6 | (b(i) & 0x3F);
  }
  return valor;
}

// `s` must not be empty. The length is cut to what remains, so a truncated sequence reaches
// decodificar too short and is refused there.
std::size_t largo_al_inicio(std::string_view s) noexcept {
  const unsigned char c0 = static_cast<unsigned char>(s[0]);
  const std::size_t largo = c0 < 0x80 ? 1 : (c0 & 0xE0) == 0xC0 ? 2 : (c0 & 0xF0) == 0xE0 ? 3 : 4;
  return std::min(largo, s.size());
}

// Steps back over at most three continuation bytes to where the last character should start;
// decodificar then checks that guess.
std::size_t largo_al_final(std::string_view s) noexcept {
  std::size_t largo = 1;
  while (largo < 4 && largo < s.size() && (static_cast<unsigned char>(s[s.size() - largo]) & 0xC0) == 0x80) ++largo;
  return largo;
}

}  // namespace

std::string hex(std::span<const std::uint8_t> bytes) { return plat::base::to_hex(bytes); }

std::string_view recortar(std::string_view texto) noexcept {
  while (!texto.empty()) {
    const std::size_t n = largo_al_inicio(texto);
    const auto c = decodificar(texto.substr(0, n));
    if (!c || !es_blanco(*c)) break;
    texto.remove_prefix(n);
  }
  while (!texto.empty()) {
    const std::size_t n = largo_al_final(texto);
    const auto c = decodificar(texto.substr(texto.size() - n));
    if (!c || !es_blanco(*c)) break;
    texto.remove_suffix(n);
  }
  return texto;
}

std::optional<Semilla> de_hex(std::string_view texto) {
  constexpr std::size_t semilla_bytes = tembra_core::SEED_BYTES;
  const std::string_view digitos = recortar(texto);
  Semilla semilla;
  // The digits are decoded straight into the seed's own buffer, with no intermediate array to
  // wipe.
  if (!plat::base::parse_hex_into(digitos, std::span<std::uint8_t>(semilla.bytes().data(), semilla_bytes)))
    return std::nullopt;
  return semilla;
}

}  // namespace tolvex_garuna_cli
