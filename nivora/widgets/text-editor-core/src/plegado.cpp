#include "nivora_widget_text_editor_core/plegado.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace nivora_widget_text_editor_core::plegado {

std::optional<std::size_t> sangria(std::string_view line) noexcept {
  std::size_t width = 0;
  for (const char c : line) {
    switch (c) {
      case ' ': ++width; break;
      case '\t': width = width / 4 * 4 + 4; break;
      case '\n':
      case '\r': return std::nullopt;
      default: return width;
    }
  }
  return std::nullopt;
}

namespace {

// Bytes of the line break that starts at s[i], 0 when none does: LF, VT, FF,
// CR LF (one break), a lone CR, NEL, LS and PS, as the buffer counts lines.
std::size_t salto_en(std::string_view s, std::size_t i) noexcept {
  const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0U; };
  switch (byte(i)) {
    case 0x0A:
    case 0x0B:
    case 0x0C: return 1;
    case 0x0D: return byte(i + 1) == 0x0A ? 2 : 1;
    case 0xC2: return byte(i + 1) == 0x85 ? 2 : 0;
    case 0xE2: return byte(i + 1) == 0x80 && (byte(i + 2) | 1U) == 0xA9 ? 3 : 0;
    default: return 0;
  }
}

// Whether a byte may begin a line break.
constexpr bool puede_saltar(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x0A && b <= 0x0D) || b == 0xC2 || b == 0xE2;
}

// The text is read eight bytes at a time, byte k of a word in its bits 8k to
// 8k + 7 whatever the machine's byte order.
constexpr std::uint64_t kUnos = 0x0101010101010101ULL;
constexpr std::uint64_t kAltos = 0x8080808080808080ULL;

std::uint64_t palabra(std::string_view s, std::size_t i) noexcept {
  std::uint64_t w = 0;
  std::memcpy(&w, s.data() + i, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
  return w;
}

// The high bit of the bytes of w below n (n <= 128). A borrow can also mark
// bytes after the first such byte, never before it: only the lowest mark is
// read.
constexpr std::uint64_t bajo(std::uint64_t w, std::uint64_t n) noexcept { return (w - kUnos * n) & ~w & kAltos; }
constexpr std::uint64_t igual(std::uint64_t w, std::uint64_t v) noexcept { return bajo(w ^ (kUnos * v), 1); }

// The first byte at or after i that may begin a line break (s.size() when
// none does).
std::size_t siguiente_candidato(std::string_view s, std::size_t i) noexcept {
  for (; i + 8 <= s.size(); i += 8) {
    const std::uint64_t w = palabra(s, i);
    const std::uint64_t marcas = bajo(w, 0x0E) | igual(w, 0xC2) | igual(w, 0xE2);
    if (marcas != 0) return i + static_cast<std::size_t>(std::countr_zero(marcas)) / 8;
  }
  for (; i < s.size(); ++i)
    if (puede_saltar(s[i])) return i;
  return s.size();
}

// Where the first line break at or after i starts (s.size() when none does),
// with its length in `largo`.
std::size_t siguiente_salto(std::string_view s, std::size_t i, std::size_t& largo) noexcept {
  for (;; ++i) {
    i = siguiente_candidato(s, i);
    if (i == s.size() || (largo = salto_en(s, i)) != 0) return i;
  }
}

// The first byte at or after i that is not a space (s.size() when none is).
std::size_t tras_espacios(std::string_view s, std::size_t i) noexcept {
  for (; i + 8 <= s.size(); i += 8) {
    const std::uint64_t otros = palabra(s, i) ^ (kUnos * ' ');
    if (otros != 0) return i + static_cast<std::size_t>(std::countr_zero(otros)) / 8;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

}  // namespace

const std::vector<std::optional<std::size_t>>& LectorDeSangrias::leer(std::string_view trozo) {
  anchos_.clear();
  std::size_t i = 0;
  while (i < trozo.size()) {
    if (en_sangria_) {
      const std::size_t espacios = tras_espacios(trozo, i);
      ancho_ += espacios - i;
      i = espacios;
      if (i == trozo.size()) break;
      const char c = trozo[i];
      if (c == '\t') {
        ancho_ = ancho_ / 4 * 4 + 4;
        ++i;
        continue;
      }
      // As `sangria`: LF and CR end a blank line; any other character, a
      // break such as VT among them, gives the width so far.
      en_sangria_ = false;
      anchos_.push_back(c == '\n' || c == '\r' ? std::nullopt : std::optional(ancho_));
    }
    // The rest of the line, up to and including its break.
    std::size_t largo = 0;
    i = siguiente_salto(trozo, i, largo);
    if (i == trozo.size()) break;
    i += largo;
    en_sangria_ = true;
    ancho_ = 0;
  }
  return anchos_;
}

std::vector<Pliegue> plegables(std::vector<std::string> lineas) {
  std::vector<std::optional<std::size_t>> widths;
  widths.reserve(lineas.size());
  for (const std::string& line : lineas) widths.push_back(sangria(line));
  lineas = {};

  struct Abierto {
    std::size_t linea;
    std::size_t ancho;
  };
  std::vector<Abierto> abiertos;
  std::vector<Pliegue> pliegues;
  std::optional<std::size_t> ultima;  // the last non-blank line seen
  const auto cerrar_hasta = [&](std::size_t ancho) {
    while (!abiertos.empty() && abiertos.back().ancho >= ancho) {
      const Abierto abierto = abiertos.back();
      abiertos.pop_back();
      if (ultima && abierto.linea < *ultima) pliegues.push_back({abierto.linea, *ultima});
    }
  };
  for (std::size_t linea = 0; linea < widths.size(); ++linea) {
    if (!widths[linea]) continue;
    cerrar_hasta(*widths[linea]);
    abiertos.push_back({linea, *widths[linea]});
    ultima = linea;
  }
  cerrar_hasta(0);
  std::stable_sort(pliegues.begin(), pliegues.end(),
                   [](const Pliegue& a, const Pliegue& b) { return a.inicio < b.inicio; });
  return pliegues;
}

std::optional<Pliegue> plegable_en(const std::vector<Pliegue>& pliegues, std::size_t linea) {
  const auto found =
      std::find_if(pliegues.begin(), pliegues.end(), [&](const Pliegue& p) { return p.inicio == linea; });
  if (found == pliegues.end()) return std::nullopt;
  return *found;
}

}  // namespace nivora_widget_text_editor_core::plegado
