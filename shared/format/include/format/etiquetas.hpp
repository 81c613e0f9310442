// Domain-separation tags of every canonical message of the system.
//
// A canonical message starts with a fixed-width ASCII tag, so that a signature
// or digest made for one kind of message can never be taken for another. The
// width of each tag is part of its message layout; the text is ours and must
// be the same in every writer and checker. All tags live here so that the
// checks below cover them together: printable ASCII, the declared width, and no
// tag a prefix of another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace format::etiquetas {

// A tag of exactly N printable ASCII characters (checked at compile time).
template <std::size_t N>
struct Etiqueta {
  std::array<char, N> texto{};

  consteval explicit Etiqueta(const char (&literal)[N + 1]) {
    for (std::size_t i = 0; i < N; ++i) {
      if (literal[i] < 0x20 || literal[i] > 0x7E) throw "etiqueta: caracter no imprimible";
      texto[i] = literal[i];
    }
    if (literal[N] != '\0') throw "etiqueta: ancho distinto del declarado";
  }

  [[nodiscard]] constexpr std::string_view vista() const noexcept { return {texto.data(), N}; }
  [[nodiscard]] std::span<const std::uint8_t, N> bytes() const noexcept {
    return std::span<const std::uint8_t, N>(reinterpret_cast<const std::uint8_t*>(texto.data()), N);
  }
  static constexpr std::size_t ancho = N;
};

// --- the tags -------------------------------------------------------------------

// Genesis root of a match (23 bytes).
inline constexpr Etiqueta<23> GENESIS_PARTIDA{"tolvex-garuna:genesis:1"};

// Epoch seals of a spend counter: the head of SelloEpoca::mensaje (17 bytes).
inline constexpr Etiqueta<17> SELLO_EPOCA{"fmt:sello-epoca:1"};

// Root of a spend counter's epoch log, raiz_cuenta (35 bytes).
inline constexpr Etiqueta<35> RAIZ_CUENTA{"tembra-log:cuenta-soberana:raiz:v01"};

// Agent grants: the head of agente::mensaje_concesion_agente (20 bytes).
inline constexpr Etiqueta<20> CONCESION_AGENTE{"fmt:concesion-agente"};

// Unit grants: the head of unidad::mensaje_concesion_unidad (19 bytes).
inline constexpr Etiqueta<19> CONCESION_UNIDAD{"fmt:unidad-otorgada"};

// Every tag above, for the prefix check.
inline constexpr std::array<std::string_view, 5> TODAS{
    GENESIS_PARTIDA.vista(),
    SELLO_EPOCA.vista(),
    RAIZ_CUENTA.vista(),
    CONCESION_AGENTE.vista(),
    CONCESION_UNIDAD.vista(),
};

consteval bool ninguna_es_prefijo_de_otra() {
  for (std::size_t i = 0; i < TODAS.size(); ++i)
    for (std::size_t j = 0; j < TODAS.size(); ++j)
      if (i != j && TODAS[j].substr(0, TODAS[i].size()) == TODAS[i]) return false;
  return true;
}
static_assert(ninguna_es_prefijo_de_otra(), "una etiqueta es prefijo de otra");

}  // namespace format::etiquetas
