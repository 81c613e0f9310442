/*
 * Turns lines of six cells into nonogram clues and back, and counts the figures that fit a set of
 * clues. A line is handled as a 6-bit mask, and a set of lines as a 64-bit word with one bit per
 * mask. A table built at compile time maps each mask to the set of masks with the same clue, and
 * this gives the solver its candidates. The solver places rows depth first, prunes them against
 * the column prefixes and stops at two solutions, which is enough to tell a unique puzzle from an
 * ambiguous one. Clues are also compared with the cells on the board, and are encoded and decoded
 * here.
 */
#include "tolvex_garuna_core/juego/nonograma.hpp"

#include <algorithm>
#include <bit>

namespace tolvex_garuna_core::juego::nonograma {
namespace {

constexpr std::uint8_t LINEA_LLENA = 0x3F;

// Runs of a 6-cell line mask, packed one run per nibble (first run lowest), so
// two masks have the same clue exactly when their keys are equal. A 6-cell line
// has at most three runs of at most 6 cells each.
constexpr std::uint16_t clave_de(std::uint8_t mascara) {
  // Mask 0b101110 has a run of 3 and then one of 1, which gives 0x13. The loop goes one step past
  // the last cell to close a run that touches the end of the line.
  std::uint16_t clave = 0;
  unsigned desplazamiento = 0;
  unsigned corrida = 0;
  for (unsigned k = 0; k <= LADO; ++k) {
    if (k < LADO && (mascara >> k) & 1U) {
      ++corrida;
    } else if (corrida != 0) {
      clave = static_cast<std::uint16_t>(clave | (corrida << desplazamiento));
      desplazamiento += 4;
      corrida = 0;
    }
  }
  return clave;
}

struct Tablas {
  std::array<ConjuntoMascaras, 64> misma_pista{};
};

// Compares all pairs of masks, so each entry also contains its own mask. The six masks with one
// lone cell share key 1, so each of their entries holds bits 1, 2, 4, 8, 16 and 32.
constexpr Tablas construir_tablas() {
  Tablas t;
  for (unsigned a = 0; a < 64; ++a) {
    for (unsigned b = 0; b < 64; ++b) {
      if (clave_de(static_cast<std::uint8_t>(a)) == clave_de(static_cast<std::uint8_t>(b))) {
        t.misma_pista[a] |= ConjuntoMascaras{1} << b;
      }
    }
  }
  return t;
}

constexpr Tablas TABLAS = construir_tablas();

// The candidate set of a clue given as bytes: every mask whose runs equal it.
ConjuntoMascaras candidatas(std::span<const std::uint8_t> pista) {
  // Runs of a 6-cell line: at most three, each 1..6.
  if (pista.size() > 3) return 0;
  // Built in the same layout as clave_de. An empty clue keeps key 0, which matches just the empty
  // mask.
  std::uint16_t clave = 0;
  for (std::size_t i = 0; i < pista.size(); ++i) {
    if (pista[i] == 0 || pista[i] > LADO) return 0;
    clave = static_cast<std::uint16_t>(clave | (pista[i] << (4 * i)));
  }
  for (unsigned m = 0; m < 64; ++m) {
    if (clave_de(static_cast<std::uint8_t>(m)) == clave) return TABLAS.misma_pista[m];
  }
  // Runs that are valid one by one may still not fit together: 3 and 3 need seven cells, so no
  // mask has their key.
  return 0;
}

std::uint8_t mascara_de_fila(const Celdas& celdas, std::size_t y) {
  std::uint8_t m = 0;
  for (std::size_t x = 0; x < LADO; ++x) m = static_cast<std::uint8_t>(m | (celdas[y * LADO + x] << x));
  return m;
}

std::uint8_t mascara_de_columna(const Celdas& celdas, std::size_t x) {
  std::uint8_t m = 0;
  for (std::size_t y = 0; y < LADO; ++y) m = static_cast<std::uint8_t>(m | (celdas[y * LADO + x] << y));
  return m;
}

Pista bloques_de_mascara(std::uint8_t mascara) {
  std::array<bool, LADO> linea{};
  for (std::size_t k = 0; k < LADO; ++k) linea[k] = (mascara >> k) & 1U;
  return bloques(linea);
}

// Depth-first search over the rows. `posibles[c][r]` holds bit s when some
// candidate of column c has s as its rows 0..r, so each row placement is
// checked against all six columns with one bit test per column.
struct Busqueda {
  // Refers to the caller's array, which must outlive the search.
  const std::array<ConjuntoMascaras, LADO>& filas;
  std::array<std::array<std::uint64_t, LADO>, LADO> posibles{};
  std::array<std::uint8_t, LADO> estado{};  // column c's cells placed so far, bit y = row y
  std::size_t soluciones = 0;

  // On entry `estado` holds rows 0 to r - 1 and the bits from r up are clear; each call leaves it
  // that way for its caller.
  void bajar(std::size_t r) {
    if (soluciones >= 2) return;
    if (r == LADO) {
      ++soluciones;
      return;
    }
    // Takes the candidates from the lowest mask up, clearing one bit of the set each time.
    for (ConjuntoMascaras resto = filas[r]; resto != 0; resto &= resto - 1) {
      const auto m = static_cast<unsigned>(std::countr_zero(resto));
      bool cabe = true;
      for (std::size_t c = 0; c < LADO; ++c) {
        // Bit c of the row mask is the cell of column c. All six columns are updated even after
        // one fails, and the clearing below undoes them all alike.
        estado[c] = static_cast<std::uint8_t>(estado[c] | (((m >> c) & 1U) << r));
        cabe = cabe && ((posibles[c][r] >> estado[c]) & 1U);
      }
      if (cabe) bajar(r + 1);
      for (auto& e : estado) e = static_cast<std::uint8_t>(e & ~(1U << r));
      if (soluciones >= 2) return;
    }
  }
};

}  // namespace

Pista bloques(std::span<const bool> linea) {
  Pista pista;
  std::uint8_t corrida = 0;
  for (bool llena : linea) {
    if (llena) {
      ++corrida;
    } else if (corrida != 0) {
      pista.push_back(corrida);
      corrida = 0;
    }
  }
  // A run that reaches the end of the line has no empty cell after it to close it.
  if (corrida != 0) pista.push_back(corrida);
  return pista;
}

Pistas Pistas::de_figura(const Celdas& figura) {
  Pistas pistas;
  for (std::size_t y = 0; y < LADO; ++y) pistas.filas[y] = bloques_de_mascara(mascara_de_fila(figura, y));
  for (std::size_t x = 0; x < LADO; ++x) pistas.columnas[x] = bloques_de_mascara(mascara_de_columna(figura, x));
  return pistas;
}

Pistas Pistas::vacias() { return Pistas{}; }

// Compares clues and not cells, so a different figure with the same clues is accepted too.
bool Pistas::cumplidas_por(const Celdas& celdas) const { return de_figura(celdas) == *this; }

// The rows are enough: in clues taken from a figure, the columns add up to the same total.
std::uint32_t Pistas::celdas_pedidas() const {
  std::uint32_t total = 0;
  for (const auto& fila : filas) {
    for (auto n : fila) total += n;
  }
  return total;
}

// all_of is true for an empty clue, so blank lines do not stop a figure from counting as all ones.
// This is the same rule that the generator applies to line masks, and the two must agree.
bool Pistas::degeneradas() const {
  auto solo_unos = [](const auto& lineas) {
    return std::ranges::all_of(lineas, [](const Pista& p) { return std::ranges::all_of(p, [](auto n) { return n == 1; }); });
  };
  auto tiene_llena = [](const auto& lineas) {
    return std::ranges::any_of(lineas, [](const Pista& p) { return p.size() == 1 && p[0] == LADO; });
  };
  auto vacias = [](const auto& lineas) { return std::ranges::count_if(lineas, [](const Pista& p) { return p.empty(); }); };
  return (solo_unos(filas) && solo_unos(columnas)) || tiene_llena(filas) || tiene_llena(columnas) || vacias(filas) >= 4 ||
         vacias(columnas) >= 4;
}

std::vector<std::uint8_t> mascaras_de(std::span<const std::uint8_t> pista) {
  std::vector<std::uint8_t> mascaras;
  for (ConjuntoMascaras resto = candidatas(pista); resto != 0; resto &= resto - 1) {
    mascaras.push_back(static_cast<std::uint8_t>(std::countr_zero(resto)));
  }
  return mascaras;
}

// Masking keeps the index inside the 64 entries.
ConjuntoMascaras misma_pista(std::uint8_t mascara) noexcept { return TABLAS.misma_pista[mascara & LINEA_LLENA]; }

std::size_t soluciones_hasta_dos(const std::array<ConjuntoMascaras, LADO>& filas,
                                 const std::array<ConjuntoMascaras, LADO>& columnas) noexcept {
  // An empty set stands for a clue that no line can meet, so there is no solution to look for.
  if (std::ranges::any_of(filas, [](auto c) { return c == 0; })) return 0;
  if (std::ranges::any_of(columnas, [](auto c) { return c == 0; })) return 0;
  Busqueda busqueda{filas};
  for (std::size_t c = 0; c < LADO; ++c) {
    for (ConjuntoMascaras resto = columnas[c]; resto != 0; resto &= resto - 1) {
      const auto m = static_cast<unsigned>(std::countr_zero(resto));
      for (std::size_t r = 0; r < LADO; ++r) {
        // Keeps rows 0 to r: r = 2 gives 7, so candidate 0b101101 leaves prefix 0b101 and sets bit
        // 5 of posibles[c][2].
        const unsigned prefijo = (2U << r) - 1;
        busqueda.posibles[c][r] |= std::uint64_t{1} << (m & prefijo);
      }
    }
  }
  busqueda.bajar(0);
  return busqueda.soluciones;
}

std::size_t soluciones_hasta_dos(const Pistas& pistas) {
  std::array<ConjuntoMascaras, LADO> filas{};
  std::array<ConjuntoMascaras, LADO> columnas{};
  for (std::size_t i = 0; i < LADO; ++i) {
    filas[i] = candidatas(pistas.filas[i]);
    columnas[i] = candidatas(pistas.columnas[i]);
  }
  return soluciones_hasta_dos(filas, columnas);
}

Resonancia filas_que_resuenan(const Pistas& pistas, const Celdas& celdas) {
  Resonancia resonancia;
  for (std::size_t i = 0; i < LADO; ++i) {
    // An empty clue never resonates; otherwise its line would light up while still untouched.
    resonancia.filas[i] = !pistas.filas[i].empty() && bloques_de_mascara(mascara_de_fila(celdas, i)) == pistas.filas[i];
    resonancia.columnas[i] =
        !pistas.columnas[i].empty() && bloques_de_mascara(mascara_de_columna(celdas, i)) == pistas.columnas[i];
  }
  return resonancia;
}

}  // namespace tolvex_garuna_core::juego::nonograma

namespace nonograma = tolvex_garuna_core::juego::nonograma;

// Rows first and then columns, each list preceded by its length; decode reads them in this same
// order.
void plat::compact::Codec<nonograma::Pistas>::encode(Writer& w, const nonograma::Pistas& pistas) {
  for (const auto* lineas : {&pistas.filas, &pistas.columnas}) {
    w.varint(lineas->size());
    for (const auto& pista : *lineas) plat::compact::encode(w, pista);
  }
}

plat::compact::Result plat::compact::Codec<nonograma::Pistas>::decode(Reader& r, nonograma::Pistas& pistas) {
  for (auto* lineas : {&pistas.filas, &pistas.columnas}) {
    auto cuantas = r.count(1);
    if (!cuantas) return std::unexpected(cuantas.error());
    // The arrays have a fixed size, so any length but six is rejected before a clue is read. On an
    // error `pistas` may already be partly overwritten.
    if (*cuantas != nonograma::LADO) return std::unexpected(Error::InvalidValue);
    for (auto& pista : *lineas) {
      if (auto hecho = plat::compact::decode(r, pista); !hecho) return hecho;
    }
  }
  return {};
}
