// One 6 x 6 floor and the rules of one move.
//
// The player steps one cell at a time inside the board. Walking into a mobile
// enemy pushes it one cell; an enemy that cannot go on (border or frozen block
// behind it) freezes where it stands and the player stays. Frozen blocks cannot
// be entered or pushed, nor can two mobile enemies in a row. After every
// accepted step or wait each mobile enemy, in list order, steps one cell towards
// the player when that strictly shortens its Manhattan distance.
//
// Coordinates are bytes: a step off the left or top edge wraps to 255 and is
// outside the board like any value above 5. Cells are indexed y * 6 + x.
// The rules keep every position inside the board, enemies on distinct cells and
// off the player's cell, and frozen enemies frozen; decoding a floor from bytes
// refuses any floor that breaks these. A floor is a plain value: copies are
// deep and independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "plat/compact/compact.hpp"
#include "tolvex_garuna_core/juego/nonograma.hpp"

namespace tolvex_garuna_core::juego::piso {

using nonograma::Celdas;
using nonograma::LADO;
using nonograma::Pistas;

struct Pos {
  std::uint8_t x = 0;  // column, 0..5 left to right
  std::uint8_t y = 0;  // row, 0..5 top to bottom

  [[nodiscard]] constexpr bool dentro() const noexcept { return x < LADO && y < LADO; }
  [[nodiscard]] constexpr std::size_t celda() const noexcept { return std::size_t{y} * LADO + x; }
  [[nodiscard]] static constexpr Pos de_celda(std::size_t celda) noexcept {
    return {static_cast<std::uint8_t>(celda % LADO), static_cast<std::uint8_t>(celda / LADO)};
  }

  friend constexpr bool operator==(Pos, Pos) = default;
  COMPACT_FIELDS(x, y)
};

struct Enemigo {
  Pos pos;
  bool congelado = false;  // a frozen enemy is a block for good

  friend constexpr bool operator==(const Enemigo&, const Enemigo&) = default;
  COMPACT_FIELDS(pos, congelado)
};

// One byte each; stored as that byte.
enum class Direccion : std::uint8_t {
  Arriba = 0,     // (0, -1)
  Abajo = 1,      // (0, +1)
  Izquierda = 2,  // (-1, 0)
  Derecha = 3,    // (+1, 0)
};
constexpr std::uint32_t compact_variant_count(Direccion) { return 4; }

// One move, one byte; it is the payload of a match's log entries.
enum class Jugada : std::uint8_t {
  Arriba = 0,
  Abajo = 1,
  Izquierda = 2,
  Derecha = 3,
  Esperar = 4,    // the player stays, the enemies step
  Reiniciar = 5,  // restart the floor; the engine's, refused by the floor itself
};
constexpr std::uint32_t compact_variant_count(Jugada) { return 6; }

// The cell one step from `p` in direction `d` (possibly outside the board).
[[nodiscard]] constexpr Pos paso(Pos p, Direccion d) noexcept {
  switch (d) {
    case Direccion::Arriba: return {p.x, static_cast<std::uint8_t>(p.y - 1)};
    case Direccion::Abajo: return {p.x, static_cast<std::uint8_t>(p.y + 1)};
    case Direccion::Izquierda: return {static_cast<std::uint8_t>(p.x - 1), p.y};
    case Direccion::Derecha: return {static_cast<std::uint8_t>(p.x + 1), p.y};
  }
  return {0xFF, 0xFF};  // not a direction: off the board, so never a legal step
}

// The judgement of one step of the player.
struct Mueve {  // tag 0: the player walks to `destino`
  Pos destino;
  friend constexpr bool operator==(const Mueve&, const Mueve&) = default;
};
struct Congela {  // tag 1: the enemy on the target cell freezes, the player stays
  std::size_t enemigo = 0;
  friend constexpr bool operator==(const Congela&, const Congela&) = default;
};
struct Empuja {  // tag 2: the enemy slides one cell and the player follows
  std::size_t enemigo = 0;
  Pos enemigo_a;
  Pos jugador_a;
  friend constexpr bool operator==(const Empuja&, const Empuja&) = default;
};
struct Ilegal {  // tag 3: refused
  friend constexpr bool operator==(const Ilegal&, const Ilegal&) = default;
};
using Plan = std::variant<Mueve, Congela, Empuja, Ilegal>;

// What the player's part of a move did.
enum class Efecto : std::uint8_t {
  Paso = 0,     // stepped or waited
  Empuje = 1,   // pushed an enemy one cell
  Congelo = 2,  // froze an enemy
  Ilegal = 3,   // refused; nothing changed
};

struct Piso {
  Pos jugador;
  std::vector<Enemigo> enemigos;  // index = the enemy's name and its turn in the enemies' step
  Pistas pistas;
  Celdas figura{};  // the target figure the clues describe

  // Player at (x, y), these enemies in this order, empty clues, empty figure.
  [[nodiscard]] static Piso sembrado(std::uint8_t x, std::uint8_t y, std::vector<Enemigo> enemigos);
  [[nodiscard]] Piso clone() const { return *this; }

  [[nodiscard]] Plan plan_de(Direccion d) const noexcept;
  Efecto aplicar_jugador(Jugada j) noexcept;
  void mover_enemigos() noexcept;
  // The player's part, then the enemies' step unless the move was refused.
  Efecto aplicar(Jugada j) noexcept;

  // The legal directions in order 0..3, then Esperar (always); never Reiniciar.
  [[nodiscard]] std::vector<Jugada> movidas_legales() const;
  [[nodiscard]] bool legal(Jugada j) const noexcept;

  [[nodiscard]] bool ocupada(std::uint8_t x, std::uint8_t y) const noexcept;
  [[nodiscard]] std::optional<std::size_t> movil_en(std::uint8_t x, std::uint8_t y) const noexcept;
  [[nodiscard]] bool congelado_en(std::uint8_t x, std::uint8_t y) const noexcept;
  [[nodiscard]] Celdas celdas_congeladas() const noexcept;
  [[nodiscard]] bool todos_congelados() const noexcept;
  // Every enemy frozen and the blocks satisfy the clues.
  [[nodiscard]] bool resuelto() const;
  // Every enemy frozen and the blocks do not satisfy the clues.
  [[nodiscard]] bool muerto() const;

  friend bool operator==(const Piso&, const Piso&) = default;
};

}  // namespace tolvex_garuna_core::juego::piso

// Stored form: player x and y, the enemy count then 3 bytes per enemy (x, y,
// frozen 0/1), the clues, then the figure as a count (36) and one byte per cell.
// Decoding refuses positions off the board, shared cells, an enemy on the
// player's cell and a figure of any other size.
template <>
struct plat::compact::Codec<tolvex_garuna_core::juego::piso::Piso> {
  static constexpr std::size_t min_size = 3 + Codec<tolvex_garuna_core::juego::nonograma::Pistas>::min_size + 1 +
                                          tolvex_garuna_core::juego::nonograma::CELDAS;
  static void encode(Writer& w, const tolvex_garuna_core::juego::piso::Piso& piso);
  static Result decode(Reader& r, tolvex_garuna_core::juego::piso::Piso& piso);
};
