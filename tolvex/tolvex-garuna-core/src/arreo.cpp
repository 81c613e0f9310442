#include "arreo.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "plat/base/invariant.hpp"

namespace tolvex_garuna_core::juego::generador::detalle {
namespace {

using nonograma::CELDAS;
using nonograma::LADO;
using piso::Jugada;

using Mascara = std::uint64_t;  // bit c = cell c (y * 6 + x)

constexpr Mascara TABLERO = (Mascara{1} << CELDAS) - 1;

// Cell index standing for "outside the board", beyond the 36 real cells. The
// player's tests below set its bit in the occupied and frozen masks, so the
// border reads as a frozen block: it can be neither entered nor pushed into,
// which is exactly how the rules treat it.
constexpr std::uint8_t FUERA = 63;
constexpr Mascara BIT_FUERA = Mascara{1} << FUERA;

// Single-bit masks from a table: a load is cheaper than a shift by a variable
// count on common x86-64 processors, and this is the innermost operation.
constexpr std::array<Mascara, 64> BITS = [] {
  std::array<Mascara, 64> b{};
  for (unsigned c = 0; c < 64; ++c) b[c] = Mascara{1} << c;
  return b;
}();
constexpr Mascara bit(unsigned celda) { return BITS[celda]; }
constexpr unsigned prueba(Mascara m, unsigned celda) { return (m & bit(celda)) != 0; }

struct Tablas {
  // One and two steps from a cell in each direction 0..3 (up, down, left,
  // right); FUERA off the board.
  std::array<std::array<std::uint8_t, 4>, CELDAS> vecino{};
  std::array<std::array<std::uint8_t, 4>, CELDAS> detras{};
  // Bit d set when a step in direction d from cell a brings it closer to cell
  // b. Any step changes the Manhattan distance by exactly one, so among the
  // free cells next to the player the closest to the target are exactly these.
  std::array<std::array<std::uint8_t, CELDAS>, CELDAS> acerca{};
  // For a player on cell p: the cells of the rows above and below it and of
  // the columns left and right of it. Enemies there step down, up, right and
  // left respectively to come closer.
  std::array<Mascara, CELDAS> arriba{}, abajo{}, izquierda{}, derecha{};
  // An enemy's step candidates towards the player, in the rules' order (up,
  // down, left, right), leaving out the player's own cell: at most one
  // vertical and one horizontal step is closer. Unused entries are FUERA.
  std::array<std::array<std::array<std::uint8_t, 2>, CELDAS>, CELDAS> hacia{};
};

constexpr Tablas construir() {
  Tablas t;
  constexpr int dx[4] = {0, 0, -1, 1};
  constexpr int dy[4] = {-1, 1, 0, 0};
  auto dentro = [](int x, int y) { return x >= 0 && y >= 0 && x < 6 && y < 6; };
  auto distancia = [](int a, int b) {
    const int x = a % 6 - b % 6;
    const int y = a / 6 - b / 6;
    return (x < 0 ? -x : x) + (y < 0 ? -y : y);
  };
  for (int c = 0; c < static_cast<int>(CELDAS); ++c) {
    const int x = c % 6;
    const int y = c / 6;
    for (int d = 0; d < 4; ++d) {
      const int x1 = x + dx[d], y1 = y + dy[d], x2 = x1 + dx[d], y2 = y1 + dy[d];
      t.vecino[c][d] = dentro(x1, y1) ? static_cast<std::uint8_t>(y1 * 6 + x1) : FUERA;
      t.detras[c][d] = dentro(x1, y1) && dentro(x2, y2) ? static_cast<std::uint8_t>(y2 * 6 + x2) : FUERA;
    }
    for (int o = 0; o < static_cast<int>(CELDAS); ++o) {
      const Mascara b = Mascara{1} << o;
      if (o / 6 < y) t.arriba[c] |= b;
      if (o / 6 > y) t.abajo[c] |= b;
      if (o % 6 < x) t.izquierda[c] |= b;
      if (o % 6 > x) t.derecha[c] |= b;
    }
  }
  for (int a = 0; a < static_cast<int>(CELDAS); ++a) {
    for (int b = 0; b < static_cast<int>(CELDAS); ++b) {
      std::array<std::uint8_t, 2> lista{FUERA, FUERA};
      int n = 0;
      for (int d = 0; d < 4; ++d) {
        const int c = t.vecino[a][d];
        if (c == FUERA || distancia(c, b) >= distancia(a, b)) continue;
        t.acerca[a][b] = static_cast<std::uint8_t>(t.acerca[a][b] | (1 << d));
        if (c != b) lista[n++] = static_cast<std::uint8_t>(c);
      }
      t.hacia[a][b] = lista;
    }
  }
  return t;
}

constexpr Tablas TABLAS = construir();

// The position of the k-th set bit of a small mask.
unsigned bit_numero(unsigned mascara, std::size_t k) {
  for (; k > 0; --k) mascara &= mascara - 1;
  return static_cast<unsigned>(std::countr_zero(mascara));
}

// Population count of a small mask, portable (no popcnt instruction assumed).
unsigned contar(unsigned mascara) {
  unsigned n = 0;
  for (; mascara != 0; mascara &= mascara - 1) ++n;
  return n;
}

// The working board of one run, as cell masks. Which enemy stands on a cell
// is kept in four bit planes (bit k of the enemy's index in plane k), so that
// moving any set of enemies moves their identities with a few shifts.
struct Tablero {
  unsigned jugador = 0;
  Mascara moviles = 0;      // cells of mobile enemies
  Mascara congeladas = 0;   // cells of frozen enemies
  std::array<Mascara, 4> planos{};
  unsigned indices_moviles = 0;  // bit i: enemy i is still mobile

  [[nodiscard]] Mascara ocupadas() const { return moviles | congeladas; }

  friend bool operator==(const Tablero&, const Tablero&) = default;

  [[nodiscard]] unsigned celda_de(unsigned enemigo) const {
    Mascara m = moviles;
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) m &= planos[k] ^ (Mascara{(enemigo >> k) & 1U} - 1);
    return static_cast<unsigned>(std::countr_zero(m));
  }

  [[nodiscard]] unsigned enemigo_en(unsigned celda) const {
    unsigned i = 0;
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) i |= prueba(planos[k], celda) << k;
    return i;
  }

  void mover_uno(unsigned desde, unsigned a) {
    moviles = (moviles & ~bit(desde)) | bit(a);
#pragma GCC unroll 4
    for (auto& plano : planos) plano = (plano & ~bit(desde)) | (Mascara{prueba(plano, desde)} << a);
  }

  void congelar(unsigned celda) {
    indices_moviles &= ~(1U << enemigo_en(celda));
    moviles &= ~bit(celda);
    congeladas |= bit(celda);
  }

  // The enemies' step. Every enemy is first decided against the cells as they
  // are at the start of the step, all at once on the masks. That equals the
  // rules' one-after-the-other step unless an enemy looks at a cell that
  // another enemy leaves or enters in this step; then the step is played
  // again one enemy at a time, in list order.
  void mover_enemigos() {
    const auto& t = TABLAS;
    const Mascara libres = TABLERO & ~(ocupadas() | bit(jugador));
    const Mascara a_bajar = (moviles & t.arriba[jugador]) << LADO;
    const Mascara a_subir = (moviles & t.abajo[jugador]) >> LADO;
    const Mascara baja = a_bajar & libres;
    const Mascara sube = a_subir & libres;
    const Mascara verticales = (baja >> LADO) | (sube << LADO);
    const Mascara resto = moviles & ~verticales;
    // Within the same row: the column masks keep these shifts off the edges.
    const Mascara a_derecha = (resto & t.izquierda[jugador]) << 1;
    const Mascara a_izquierda = (resto & t.derecha[jugador]) >> 1;
    const Mascara va_derecha = a_derecha & libres;
    const Mascara va_izquierda = a_izquierda & libres;
    const Mascara salen = verticales | (va_derecha >> 1) | (va_izquierda << 1);

    const Mascara vistas = a_bajar | a_subir | a_derecha | a_izquierda;
    const Mascara choques = (salen & vistas) | (baja & sube) | ((baja | sube) & (va_derecha | va_izquierda)) |
                            (va_derecha & va_izquierda);
    if (choques == 0) [[likely]] {
      moviles = (moviles & ~salen) | baja | sube | va_derecha | va_izquierda;
#pragma GCC unroll 4
      for (auto& plano : planos) {
        plano = (plano & ~salen) | ((plano & (baja >> LADO)) << LADO) | ((plano & (sube << LADO)) >> LADO) |
                ((plano & (va_derecha >> 1)) << 1) | ((plano & (va_izquierda << 1)) >> 1);
      }
      return;
    }
    for (unsigned resto_indices = indices_moviles; resto_indices != 0; resto_indices &= resto_indices - 1) {
      const unsigned desde = celda_de(static_cast<unsigned>(std::countr_zero(resto_indices)));
      const auto& candidatas = t.hacia[desde][jugador];
      const Mascara tomadas = ocupadas() | BIT_FUERA;
      if (!prueba(tomadas, candidatas[0])) {
        mover_uno(desde, candidatas[0]);
      } else if (!prueba(tomadas, candidatas[1])) {
        mover_uno(desde, candidatas[1]);
      }
    }
  }
};

}  // namespace

bool arrear(std::uint8_t jugador, std::span<const std::uint8_t> enemigos, std::uint32_t turnos, azar::SplitMix64& azar,
            std::vector<Jugada>& jugadas, std::uint64_t& figura) {
  const auto& tablas = TABLAS;
  INVARIANT(enemigos.size() <= MAX_ENEMIGOS, "a lo sumo 10 enemigos para el arreo");

  Tablero t;
  t.jugador = jugador;
  for (unsigned i = 0; i < enemigos.size(); ++i) {
    t.moviles |= bit(enemigos[i]);
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) t.planos[k] |= Mascara{(i >> k) & 1U} << enemigos[i];
  }
  t.indices_moviles = (1U << enemigos.size()) - 1;

  // Most failing runs end with the player cornered, going back and forth or
  // waiting, turn after turn, with the same target. A turn whose choice is
  // forced (the first legal entry, or the only candidate of an approach or a
  // push, whose one draw cannot change the outcome) depends on nothing but
  // the board and the target. So when the board comes back to what it was one
  // or two turns ago after such turns, they repeat exactly until the patience
  // runs out: they are appended without being played again, and the stream is
  // advanced by the draws they would have made. `previos[0]` is the board at
  // the start of the last turn, `previos[1]` the one before; `forzados`
  // counts how many of those last turns were forced.
  std::array<Tablero, 2> previos;
  std::array<Jugada, 2> movidas_previas{};
  std::array<std::uint64_t, 2> sorteos_previos{};
  unsigned forzados = 0;
  auto saltar = [&](std::uint64_t sorteos) { azar.estado += sorteos * azar::INCREMENTO; };

  jugadas.clear();
  unsigned objetivo = 0;
  unsigned paciencia = 0;  // 0 also stands for "no target yet": both draw a new one
  std::uint32_t jugadas_hechas = 0;
  while (true) {
    if (t.indices_moviles == 0) {
      figura = t.congeladas;
      return true;
    }
    if (jugadas_hechas == turnos) return false;

    if (paciencia == 0 || !((t.indices_moviles >> objetivo) & 1U)) {
      objetivo = bit_numero(t.indices_moviles, azar.indice(contar(t.indices_moviles)));
      paciencia = 12;
      forzados = 0;
    } else if (forzados >= 1 && t == previos[0]) {
      // Period one: the same forced turn, paciencia times at most.
      const std::uint32_t repetidas = std::min<std::uint32_t>(paciencia, turnos - jugadas_hechas);
      jugadas.insert(jugadas.end(), repetidas, movidas_previas[0]);
      saltar(repetidas * sorteos_previos[0]);
      paciencia -= repetidas;
      jugadas_hechas += repetidas;
      forzados = 0;
      continue;
    } else if (forzados >= 2 && t == previos[1]) {
      // Period two: the last two forced turns, alternately.
      const std::uint32_t repetidas = std::min<std::uint32_t>(paciencia, turnos - jugadas_hechas);
      for (std::uint32_t k = 0; k < repetidas; ++k) jugadas.push_back(movidas_previas[1 - (k & 1U)]);
      saltar((repetidas + 1) / 2 * sorteos_previos[1] + repetidas / 2 * sorteos_previos[0]);
      if (repetidas & 1U) t = previos[0];
      paciencia -= repetidas;
      jugadas_hechas += repetidas;
      forzados = 0;
      continue;
    }
    const unsigned meta = t.celda_de(objetivo);

    // What each direction would do, as masks over the four directions: a walk
    // onto a free cell, a push that freezes the enemy (border or block behind
    // it) and a push that slides it. A step onto a block, and a push into a
    // mobile enemy, are in none: they are refused.
    const auto& uno = tablas.vecino[t.jugador];
    const auto& dos = tablas.detras[t.jugador];
    const Mascara tomadas = t.ocupadas() | BIT_FUERA;
    const Mascara bloques = t.congeladas | BIT_FUERA;
    unsigned libres = 0;
    unsigned congelantes = 0;
    unsigned deslizantes = 0;
    unsigned hacia_meta = 0;
#pragma GCC unroll 4
    for (unsigned d = 0; d < 4; ++d) {
      const unsigned empuja = prueba(t.moviles, uno[d]);
      libres |= (prueba(tomadas, uno[d]) ^ 1U) << d;
      congelantes |= (empuja & prueba(bloques, dos[d])) << d;
      deslizantes |= (empuja & (prueba(tomadas, dos[d]) ^ 1U)) << d;
      hacia_meta |= static_cast<unsigned>(uno[d] == meta) << d;
    }
    const unsigned legales = libres | congelantes | deslizantes;

    // Push the target, approach it, push another enemy (freezing first), or
    // take the first legal entry, Esperar when no direction is legal.
    unsigned elegida;
    unsigned opciones = 1;  // how many moves the rule chose from
    bool forzado = true;
    if (const unsigned empuje = legales & hacia_meta; empuje != 0) {
      elegida = static_cast<unsigned>(std::countr_zero(empuje));
      forzado = false;  // pushing the target keeps the patience: not a repeatable turn
    } else if (const unsigned cerca = libres & tablas.acerca[t.jugador][meta]; cerca != 0) {
      opciones = contar(cerca);
      elegida = bit_numero(cerca, azar.indice(opciones));
    } else if (congelantes != 0) {
      opciones = contar(congelantes);
      elegida = bit_numero(congelantes, azar.indice(opciones));
    } else if (deslizantes != 0) {
      opciones = contar(deslizantes);
      elegida = bit_numero(deslizantes, azar.indice(opciones));
    } else {
      elegida = legales != 0 ? static_cast<unsigned>(std::countr_zero(legales)) : 4;
      opciones = 0;  // no draw
    }
    INVARIANT(elegida == 4 || ((legales >> elegida) & 1U), "la movida salio de movidas_legales");

    previos[1] = previos[0];
    previos[0] = t;
    movidas_previas[1] = movidas_previas[0];
    movidas_previas[0] = static_cast<Jugada>(elegida);
    sorteos_previos[1] = sorteos_previos[0];
    sorteos_previos[0] = opciones != 0 ? 1 : 0;
    forzados = forzado && opciones <= 1 ? std::min(forzados + 1, 2U) : 0;

    if (elegida == 4) {
      --paciencia;
    } else {
      const unsigned destino = uno[elegida];
      paciencia -= destino != meta;
      if ((congelantes >> elegida) & 1U) {
        t.congelar(destino);
      } else {
        if ((deslizantes >> elegida) & 1U) t.mover_uno(destino, dos[elegida]);
        t.jugador = destino;
      }
    }
    jugadas.push_back(static_cast<Jugada>(elegida));
    ++jugadas_hechas;
    t.mover_enemigos();
  }
}

}  // namespace tolvex_garuna_core::juego::generador::detalle
