// The two animations of the player figure: the move animation `Turno` (the
// player's step, then the enemies' step, 0.28 s in all) and the stroll
// `Paseo` the figure takes around the final board after the match is over
// (stand up, walk one cell, sit down: 0.76 s).
//
// Both are plain values held by the model, started by the message handler and
// advanced by its tick; the board painter asks them where the figures stand.
// Positions are in cell units (cell (x, y), not yet centred on the board).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_nivora {

using tolvex_garuna_core::juego::piso::Piso;

// A cell of the board as the animations hold it.
struct Celda {
  std::int8_t x = 0;
  std::int8_t y = 0;
  friend constexpr bool operator==(Celda, Celda) = default;
};

// A position between cells.
struct Lugar {
  float x = 0.0f;
  float y = 0.0f;
  friend constexpr bool operator==(Lugar, Lugar) = default;
};

// Ease-out cubic of u clamped to [0, 1]: 1 − (1 − u)³.
[[nodiscard]] float suavizar(float u) noexcept;

struct EnemigoAnimado {
  Lugar lugar;
  // 0: a moving creature; above 0: a frozen block of height scaled by it
  // (it overshoots 1 while a pushed enemy freezes).
  float helada = 0.0f;
};

struct Turno {
  static constexpr float FIN_PASO = 0.15f;  // the player's phase ends here
  static constexpr float DURACION = 0.28f;

  Piso antes;    // before the move
  Piso medio;    // after the player's step only
  Piso despues;  // after the whole move
  float t = 0.0f;  // seconds since the move

  [[nodiscard]] Lugar jugador() const noexcept;
  // Enemy i in list order; none when one of the phase's boards lacks it (the
  // painter then shows the enemy where it stands).
  [[nodiscard]] std::optional<EnemigoAnimado> enemigo(std::size_t i) const noexcept;
};

struct Paseo {
  static constexpr float DURACION = 0.76f;

  float t = 0.0f;
  Celda desde;
  Celda hasta;  // equal to `desde` when the way was blocked

  // Where the figure stands at `t`.
  [[nodiscard]] Lugar donde() const noexcept;
  // How far it has sat down at `t`: 1 at the start, 0 while it walks, 1 again at the end.
  [[nodiscard]] float sentado() const noexcept;
};

}  // namespace tolvex_garuna_nivora
