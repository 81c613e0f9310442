// Nonogram clues of the 6 x 6 floor.
//
// A cell grid is 36 cells indexed y * 6 + x (x the column, y the row). A clue
// lists the lengths of the runs of filled cells of one line, in line order;
// `Pistas` holds the clues of the six rows and of the six columns, always six
// of each (the type guarantees it, and decoding refuses other counts).
//
// A line mask is a byte whose bit k is cell k of a line (for a row, bit x is
// column x; for a column, bit y is row y). The uniqueness search works on sets
// of line masks and stops at the second solution.
//
// Nothing here reports errors: a clue that no line can have simply has no
// candidate masks and makes the clue set unsolvable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plat/compact/compact.hpp"

namespace tolvex_garuna_core::juego::nonograma {

inline constexpr std::size_t LADO = 6;
inline constexpr std::size_t CELDAS = LADO * LADO;

using Celdas = std::array<bool, CELDAS>;  // a cell grid, y * 6 + x
using Pista = std::vector<std::uint8_t>;  // run lengths of one line; never holds a 0

// The runs of a line of any length.
[[nodiscard]] Pista bloques(std::span<const bool> linea);

struct Pistas {
  std::array<Pista, LADO> filas;     // row 0 first
  std::array<Pista, LADO> columnas;  // column 0 first

  [[nodiscard]] static Pistas de_figura(const Celdas& figura);
  // The clues of the empty figure: twelve empty clues.
  [[nodiscard]] static Pistas vacias();

  // True when the grid's own clues equal these, row by row and column by column.
  [[nodiscard]] bool cumplidas_por(const Celdas& celdas) const;
  // Cells the figure asks for: the sum of the row clues.
  [[nodiscard]] std::uint32_t celdas_pedidas() const;
  // Only single-cell runs, a full line, or four or more empty rows or columns.
  [[nodiscard]] bool degeneradas() const;

  friend bool operator==(const Pistas&, const Pistas&) = default;
};

// Every line mask 0..63 whose runs equal `pista`, in increasing order.
[[nodiscard]] std::vector<std::uint8_t> mascaras_de(std::span<const std::uint8_t> pista);

// The number of grids that match every clue, counted up to 2 (2 means two or more).
[[nodiscard]] std::size_t soluciones_hasta_dos(const Pistas& pistas);

// For each row and then each column: whether its clue is not empty and the
// grid's line already has exactly those runs.
struct Resonancia {
  std::array<bool, LADO> filas{};
  std::array<bool, LADO> columnas{};
  friend bool operator==(const Resonancia&, const Resonancia&) = default;
};
[[nodiscard]] Resonancia filas_que_resuenan(const Pistas& pistas, const Celdas& celdas);

// --- line masks, shared with the floor generator ------------------------------

// A set of line masks: bit m stands for the mask m.
using ConjuntoMascaras = std::uint64_t;

// The masks whose runs equal those of `mascara` (its clue's candidate set).
[[nodiscard]] ConjuntoMascaras misma_pista(std::uint8_t mascara) noexcept;

// The count of soluciones_hasta_dos, given each line's candidate set.
[[nodiscard]] std::size_t soluciones_hasta_dos(const std::array<ConjuntoMascaras, LADO>& filas,
                                               const std::array<ConjuntoMascaras, LADO>& columnas) noexcept;

}  // namespace tolvex_garuna_core::juego::nonograma

// Stored form: `filas` then `columnas`, each a count (always 6) followed by
// clues, each clue a length and its bytes. Decoding refuses any count but 6.
template <>
struct plat::compact::Codec<tolvex_garuna_core::juego::nonograma::Pistas> {
  static constexpr std::size_t min_size = 2 + 2 * tolvex_garuna_core::juego::nonograma::LADO;
  static void encode(Writer& w, const tolvex_garuna_core::juego::nonograma::Pistas& pistas);
  static Result decode(Reader& r, tolvex_garuna_core::juego::nonograma::Pistas& pistas);
};
