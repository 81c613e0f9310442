/*
 * Checks the 6x6 nonogram logic: deriving run clues from a grid, listing the fillings a clue
 * allows, counting solutions up to two, and matching a grid against clues. Small grids are written
 * as lists of filled cell indices, turned into clues, and compared with clues written out by hand.
 * The solution counter is also compared with a slow enumeration kept here, which relies on the
 * mask lister and the run reader, so those two have tests of their own. The last tests fix the
 * encoded byte layout and the errors for malformed input.
 */
#include "tolvex_garuna_core/juego/nonograma.hpp"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "plat/compact/compact.hpp"
#include "tolvex_garuna_core/azar.hpp"

namespace {

using namespace tolvex_garuna_core::juego::nonograma;
using tolvex_garuna_core::azar::SplitMix64;

// Cells are numbered row by row, so index i is row i / 6, column i % 6: 7 is row 1, column 1.
// Indices must stay within 0 to 35, since the access is unchecked.
Celdas figura_de(std::initializer_list<int> llenas) {
  Celdas c{};
  for (int i : llenas) c[static_cast<std::size_t>(i)] = true;
  return c;
}

// Rows come first, then columns. Both arguments have the same type, so swapping them still
// compiles and silently transposes the clues.
Pistas pistas_de(std::array<Pista, 6> filas, std::array<Pista, 6> columnas) {
  return Pistas{std::move(filas), std::move(columnas)};
}

TEST(Bloques, RunsOfALine) {
  struct Caso {
    std::vector<bool> linea;
    Pista pista;
  };
  const std::vector<Caso> casos{
      {{0, 0, 0, 0, 0, 0}, {}},
      {{1, 1, 1, 1, 1, 1}, {6}},
      {{1, 0, 1, 1, 0, 1}, {1, 2, 1}},
      {{0, 1, 1, 0, 0, 0}, {2}},
      {{}, {}},
      {{1, 1, 0, 1, 1, 1, 1, 1}, {2, 5}},  // any length
  };
  for (const auto& caso : casos) {
    // std::vector<bool> packs its bits and cannot back a span of bool, hence the copy into a plain
    // array. The array holds the longest case, 8 cells, and the span is cut to the real length so
    // that the unused tail is not read as empty cells.
    std::array<bool, 8> celdas{};
    std::copy(caso.linea.begin(), caso.linea.end(), celdas.begin());
    EXPECT_EQ(bloques(std::span<const bool>(celdas.data(), caso.linea.size())), caso.pista);
  }
}

// Bit x of a mask is column x. For {2, 2} the list is 27 (columns 0, 1, 3, 4), 51 (0, 1, 4, 5) and
// 54 (1, 2, 4, 5). An empty clue has one candidate, the blank line, while a clue that cannot fit,
// or that holds a run of 0, has none; callers must keep those two apart.
TEST(MascarasDe, CandidateListsInIncreasingOrder) {
  struct Caso {
    Pista pista;
    std::vector<std::uint8_t> mascaras;
  };
  const std::vector<Caso> casos{
      {{}, {0}},
      {{6}, {63}},
      {{1}, {1, 2, 4, 8, 16, 32}},
      {{2, 2}, {27, 51, 54}},
      {{1, 1, 1}, {21, 37, 41, 42}},
      {{7}, {}},
      {{3, 3}, {}},
      {{0}, {}},
      {{1, 1, 1, 1}, {}},
  };
  for (const auto& caso : casos) EXPECT_EQ(mascaras_de(caso.pista), caso.mascaras);
}

TEST(Pistas, EmptyFigureIsTheEmptyClueSet) {
  const Pistas vacias = Pistas::de_figura(Celdas{});
  EXPECT_EQ(vacias, Pistas::vacias());
  EXPECT_EQ(soluciones_hasta_dos(vacias), 1u);
  EXPECT_TRUE(vacias.degeneradas());
  EXPECT_TRUE(vacias.cumplidas_por(Celdas{}));
  EXPECT_EQ(vacias.celdas_pedidas(), 0u);
}

// Cells 0 and 1 give row 0 a run of 2 and cell 6 gives row 1 a run of 1. Read by columns, cells 0
// and 6 form the run of 2 in column 0.
TEST(Pistas, CluesOfAFigureReadRowsThenColumns) {
  const Pistas p = Pistas::de_figura(figura_de({0, 1, 6}));
  EXPECT_EQ(p, pistas_de({Pista{2}, Pista{1}, {}, {}, {}, {}}, {Pista{2}, Pista{1}, {}, {}, {}, {}}));
  EXPECT_EQ(p.celdas_pedidas(), 3u);
  EXPECT_EQ(soluciones_hasta_dos(p), 1u);
  EXPECT_TRUE(p.degeneradas());  // four empty rows
}

TEST(Pistas, DiagonalPairIsAmbiguousAndDegenerate) {
  const Pistas p = Pistas::de_figura(figura_de({0, 7}));
  EXPECT_EQ(p, pistas_de({Pista{1}, Pista{1}, {}, {}, {}, {}}, {Pista{1}, Pista{1}, {}, {}, {}, {}}));
  EXPECT_EQ(soluciones_hasta_dos(p), 2u);
  EXPECT_TRUE(p.degeneradas());
  EXPECT_TRUE(p.cumplidas_por(figura_de({1, 6})));  // the other diagonal
}

TEST(Pistas, ImpossibleClueHasNoSolution) {
  Pistas p = Pistas::vacias();
  // Two runs of 3 need a gap between them, 3 + 1 + 3 = 7 cells, one more than the line has.
  p.filas[2] = {3, 3};
  EXPECT_EQ(soluciones_hasta_dos(p), 0u);
  Pistas q = Pistas::vacias();
  q.columnas[5] = {7};
  EXPECT_EQ(soluciones_hasta_dos(q), 0u);
}

// Three empty lines in one direction are still accepted and four are not. The clue sets are
// written by hand and some have row and column totals that differ, so this check must not depend
// on the clues being solvable.
TEST(Pistas, Degeneracy) {
  struct Caso {
    const char* nombre;
    Pistas pistas;
    bool degeneradas;
  };
  const std::vector<Caso> casos{
      {"two empty rows, three empty columns, a run of 2",
       pistas_de({Pista{2}, Pista{1}, Pista{1}, Pista{1}, {}, {}}, {Pista{1, 1}, Pista{1}, Pista{2}, {}, {}, {}}), false},
      {"four empty columns",
       pistas_de({Pista{2}, Pista{1}, Pista{1}, Pista{1}, {}, {}}, {Pista{1, 1}, Pista{1}, {}, {}, {}, {}}), true},
      {"four empty rows",
       pistas_de({Pista{2}, Pista{2}, {}, {}, {}, {}}, {Pista{2}, Pista{2}, Pista{1}, Pista{1}, {}, {}}), true},
      {"a full row",
       pistas_de({Pista{6}, Pista{1}, Pista{1}, {}, {}, {}},
                 {Pista{3}, Pista{1}, Pista{1}, Pista{1}, Pista{1}, Pista{1}}),
       true},
      {"a full column",
       pistas_de({Pista{1}, Pista{1}, Pista{1}, Pista{1}, Pista{1}, Pista{2}}, {Pista{6}, Pista{1}, {}, {}, {}, {}}),
       true},
      {"only single-cell runs",
       pistas_de({Pista{1}, Pista{1, 1}, Pista{1}, Pista{1}, {}, {}}, {Pista{1}, Pista{1, 1}, Pista{1}, Pista{1}, {}, {}}),
       true},
      {"a run of 2 in a column only",
       pistas_de({Pista{1}, Pista{1}, Pista{1}, Pista{1}, {}, {}}, {Pista{2}, Pista{1}, Pista{1}, {}, {}, {}}), false},
  };
  for (const auto& caso : casos) EXPECT_EQ(caso.pistas.degeneradas(), caso.degeneradas) << caso.nombre;
}

// The count adds up the row runs, 2 + 1 = 3. Putting a run of 6 in a column makes the totals
// disagree, yet the answer stays 3.
TEST(Pistas, RequestedCellsReadOnlyTheRows) {
  const Pistas p = pistas_de({Pista{2}, Pista{1}, {}, {}, {}, {}}, {Pista{2}, Pista{1}, {}, {}, {}, {}});
  EXPECT_EQ(p.celdas_pedidas(), 3u);
  Pistas q = p;
  q.columnas[4] = {6};
  EXPECT_EQ(q.celdas_pedidas(), 3u);
}

TEST(FilasQueResuenan, EmptyCluesNeverResonate) {
  // Rows 0-2 and 4-5 are filled in a pattern; row 3 is empty with an empty clue.
  const Celdas figura = figura_de({0, 1, 7, 8, 14, 15, 24, 25, 31});
  const Pistas p = Pistas::de_figura(figura);
  ASSERT_TRUE(p.filas[3].empty());
  EXPECT_TRUE(p.cumplidas_por(figura));
  const Resonancia r = filas_que_resuenan(p, figura);
  EXPECT_EQ(r.filas, (std::array<bool, 6>{true, true, true, false, true, true}));
  // Columns 4 and 5 have no filled cell, so they stay false although the grid satisfies the whole
  // clue set. Resonance on every line is therefore not the test for a solved grid.
  EXPECT_EQ(r.columnas, (std::array<bool, 6>{true, true, true, true, false, false}));
}

TEST(FilasQueResuenan, PartialGridMatchesLineByLine) {
  const Pistas p = Pistas::de_figura(figura_de({0, 1, 6}));
  // With cell 6 missing, column 0 has a run of 1 where 2 is asked and fails, while column 1
  // already matches. Each line is judged alone, whatever the lines crossing it do.
  const Resonancia r = filas_que_resuenan(p, figura_de({0, 1}));
  EXPECT_EQ(r.filas, (std::array<bool, 6>{true, false, false, false, false, false}));
  EXPECT_EQ(r.columnas, (std::array<bool, 6>{false, true, false, false, false, false}));
  EXPECT_FALSE(p.cumplidas_por(figura_de({0, 1})));
}

// An independent count: every combination of row candidates, columns checked
// with bloques, all solutions counted (then capped at 2).
std::size_t contar_a_fuerza_bruta(const Pistas& p) {
  std::array<std::vector<std::uint8_t>, 6> filas;
  for (std::size_t y = 0; y < 6; ++y) filas[y] = mascaras_de(p.filas[y]);
  std::size_t total = 0;
  std::array<std::size_t, 6> i{};
  // A row without candidates rules out any solution. It must be caught here, because the loop
  // below reads a candidate of every row before testing any index.
  for (const auto& f : filas) {
    if (f.empty()) return 0;
  }
  while (true) {
    Celdas c{};
    for (std::size_t y = 0; y < 6; ++y) {
      for (std::size_t x = 0; x < 6; ++x) c[y * 6 + x] = (filas[y][i[y]] >> x) & 1U;
    }
    bool bien = true;
    for (std::size_t x = 0; x < 6 && bien; ++x) {
      std::array<bool, 6> columna{};
      for (std::size_t y = 0; y < 6; ++y) columna[y] = c[y * 6 + x];
      bien = bloques(columna) == p.columnas[x];
    }
    total += bien ? 1 : 0;
    // Advances the indices like an odometer: row 0 moves fastest, and a row that runs out returns
    // to 0 and carries into the next. A carry past row 5 means that every combination has been
    // tried.
    std::size_t y = 0;
    while (y < 6 && ++i[y] == filas[y].size()) i[y++] = 0;
    if (y == 6) break;
  }
  return std::min<std::size_t>(total, 2);
}

// The number of grids the slow count would build. Six rows with the clue {1} already give 6^6 =
// 46656.
std::size_t combinaciones(const Pistas& p) {
  std::size_t n = 1;
  for (const auto& f : p.filas) n *= mascaras_de(f).size();
  return n;
}

TEST(SolucionesHastaDos, AgreesWithBruteForce) {
  // The fixed seed makes each run draw the same clue sets, so a mismatch can be reproduced.
  SplitMix64 azar{2024};
  std::size_t comprobadas = 0;
  std::array<std::size_t, 3> por_resultado{};
  while (comprobadas < 3000) {
    // Half the sets come from a figure (at least one solution); the other half
    // mix rows of one figure with columns of another.
    const auto densidad = 1 + azar.indice(5);
    auto figura_al_azar = [&] {
      Celdas c{};
      for (auto& celda : c) celda = azar.indice(10) < densidad;
      return c;
    };
    Pistas p = Pistas::de_figura(figura_al_azar());
    if (comprobadas % 2 == 1) p.columnas = Pistas::de_figura(figura_al_azar()).columnas;
    // Skips sets too costly to enumerate. The counter does not advance, so the next draw is of the
    // same kind, plain or mixed, and the two halves stay even.
    if (combinaciones(p) > 2000) continue;
    const std::size_t esperado = contar_a_fuerza_bruta(p);
    ASSERT_EQ(soluciones_hasta_dos(p), esperado);
    // The cap at 2 in the slow count keeps this index inside the three counters.
    ++por_resultado[esperado];
    ++comprobadas;
  }
  // The sample exercises every answer.
  EXPECT_GT(por_resultado[0], 100u);
  EXPECT_GT(por_resultado[1], 100u);
  EXPECT_GT(por_resultado[2], 100u);
}

TEST(PistasCodificadas, RoundTripAndLayout) {
  const Pistas p = Pistas::de_figura(figura_de({0, 1, 6}));
  const auto bytes = plat::compact::to_bytes(p);
  // Rows, then columns. Each group opens with its line count, 6, and each line is its number of
  // runs followed by the runs: {2} is 1, 2 and an empty clue is a single 0.
  const std::vector<std::uint8_t> esperado{6, 1, 2, 1, 1, 0, 0, 0, 0, 6, 1, 2, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(bytes, esperado);
  auto leido = plat::compact::from_bytes<Pistas>(bytes);
  ASSERT_TRUE(leido);
  EXPECT_EQ(*leido, p);
}

TEST(PistasCodificadas, RefusesOtherLineCountsAndTruncation) {
  // Well formed apart from the first count: five empty rows, then six empty columns. The failure
  // is thus a refused value and not a lack of bytes.
  std::vector<std::uint8_t> cinco{5, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(plat::compact::from_bytes<Pistas>(cinco).error(), plat::compact::Error::InvalidValue);
  auto bytes = plat::compact::to_bytes(Pistas::de_figura(figura_de({0, 1, 6})));
  for (std::size_t corte = 0; corte < bytes.size(); ++corte) {
    std::vector<std::uint8_t> corto(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(corte));
    EXPECT_EQ(plat::compact::from_bytes<Pistas>(corto).error(), plat::compact::Error::Truncated) << corte;
  }
}

}  // namespace
