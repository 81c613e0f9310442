// A second engine, for exercising matches without the game's rules.
//
// Its start state is the bytes 1..32 shuffled by the game's random stream from
// the seed; its moves are a small enumeration of its own that can be accepted,
// refused or end the match on demand.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tolvex_garuna_core/partida/contrato_motor.hpp"

namespace tolvex_garuna_core::prueba {

enum class Jugada : std::uint8_t {
  Contar = 0,    // first counter + 1; accepted
  Rotar = 1,     // the list rotates left by one and the second counter + 1; accepted
  Rechazar = 2,  // always refused
  Terminar = 3,  // ends the match; accepted
};
constexpr std::uint32_t compact_variant_count(Jugada) { return 4; }

struct MotorContador {
  using Movida = Jugada;

  std::array<std::uint8_t, 32> lista{};
  std::uint64_t cuenta = 0;
  std::uint64_t rotaciones = 0;
  bool terminado = false;

  [[nodiscard]] static MotorContador nuevo(std::uint64_t semilla);
  partida::Resultado aplicar(Jugada jugada);
  // The two counters as 8-byte little-endian words, the flag byte, then the
  // 32 list bytes: 49 bytes.
  [[nodiscard]] std::vector<std::uint8_t> huella() const;
};

static_assert(partida::Motor<MotorContador>);

}  // namespace tolvex_garuna_core::prueba
