// Early warnings that the current floor can no longer be won, so that the
// player restarts before the turns run out.
//
// The diagnosis reads the frozen blocks, the target figure and who can still
// reach which cells. Its result has one of three shapes: exactly one
// PisoMuerto; exactly one BloqueSobrante; or zero or more SinCasilla and
// SinEmpuje, at most one per mobile enemy, in enemy order. An empty list means
// no obstacle is seen. Nothing is cached; a call floods the board once for the
// player and once per mobile enemy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_core::juego::encierro {

enum class TipoAviso : std::uint8_t {
  SinCasilla = 0,      // valor: enemy index; it cannot reach a figure cell still lacking a block
  SinEmpuje = 1,       // valor: enemy index; it can, but the player can reach no cell next to one
  BloqueSobrante = 2,  // valor: cell index y * 6 + x of a block outside the figure
  PisoMuerto = 3,      // valor: 0; every enemy frozen and the clues not met
};

struct Aviso {
  TipoAviso tipo = TipoAviso::PisoMuerto;
  std::size_t valor = 0;
  friend constexpr bool operator==(const Aviso&, const Aviso&) = default;
};

// Cells joined to (x, y) by orthogonal steps through cells that are not
// blocked; the start itself counts even when blocked. A start off the board
// reaches nothing.
[[nodiscard]] piso::Celdas alcanzables(const piso::Celdas& bloqueadas, std::uint8_t x, std::uint8_t y) noexcept;

[[nodiscard]] std::vector<Aviso> diagnosticar(const piso::Piso& piso);

}  // namespace tolvex_garuna_core::juego::encierro
