#include "nivora_widget_text_editor_core/plegado.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "plat/rope/rope.hpp"

namespace nivora_widget_text_editor_core::plegado {

namespace {

// The width after a tab at `width`: tab stops every four columns.
constexpr std::size_t tras_tabulador(std::size_t width) noexcept { return width / 4 * 4 + 4; }

// The text is read eight bytes at a time, byte k of a word in its bits 8k to
// 8k + 7 whatever the machine's byte order.
constexpr std::uint64_t kUnos = 0x0101010101010101ULL;

std::uint64_t palabra(std::string_view s, std::size_t i) noexcept {
  std::uint64_t w = 0;
  std::memcpy(&w, s.data() + i, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
  return w;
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

std::optional<std::size_t> sangria(std::string_view line) noexcept {
  std::size_t width = 0;
  for (const char c : line) {
    switch (c) {
      case ' ': ++width; break;
      case '\t': width = tras_tabulador(width); break;
      case '\n':
      case '\r': return std::nullopt;
      default: return width;
    }
  }
  return std::nullopt;
}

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
        ancho_ = tras_tabulador(ancho_);
        ++i;
        continue;
      }
      // As `sangria`: LF and CR end a blank line; any other character, a
      // break such as VT among them, gives the width so far.
      en_sangria_ = false;
      anchos_.push_back(c == '\n' || c == '\r' ? std::nullopt : std::optional(ancho_));
    }
    // The rest of the line, up to and including its break.
    const plat::rope::Break salto = plat::rope::next_break(trozo, i);
    if (salto.length == 0) break;
    i = salto.at + salto.length;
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
