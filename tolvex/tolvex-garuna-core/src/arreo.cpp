#include "arreo.hpp"

#include <array>
#include <bit>

#include "plat/base/invariant.hpp"

namespace tolvex_garuna_core::juego::generador::detalle {
namespace {

using piso::Jugada;
using nonograma::CELDAS;
using nonograma::LADO;

// Cell index standing for "outside the board". Its bit is set in both masks
// below, so outside reads as a frozen block (it stops a push and cannot be
// entered), which is exactly how the rules treat the border.
constexpr std::uint8_t FUERA = 63;
constexpr std::uint64_t BIT_FUERA = std::uint64_t{1} << FUERA;

constexpr std::uint64_t bit(unsigned celda) { return std::uint64_t{1} << celda; }

struct Tablas {
  std::array<std::array<std::uint8_t, 4>, CELDAS> vecino{};  // by direction 0..3, FUERA off the board
  std::array<std::array<std::uint8_t, CELDAS>, CELDAS> distancia{};
  // An enemy's step candidates towards the player, in the rules' order: the
  // cells one step up, down, left or right that are strictly closer to the
  // player and are not the player's cell. At most one vertical and one
  // horizontal step is closer; unused entries are FUERA.
  std::array<std::array<std::array<std::uint8_t, 2>, CELDAS>, CELDAS> hacia{};
};

constexpr Tablas construir() {
  Tablas t;
  constexpr int dx[4] = {0, 0, -1, 1};
  constexpr int dy[4] = {-1, 1, 0, 0};
  for (int c = 0; c < static_cast<int>(CELDAS); ++c) {
    const int x = c % 6;
    const int y = c / 6;
    for (int d = 0; d < 4; ++d) {
      const int nx = x + dx[d];
      const int ny = y + dy[d];
      t.vecino[c][d] = (nx < 0 || ny < 0 || nx >= 6 || ny >= 6) ? FUERA : static_cast<std::uint8_t>(ny * 6 + nx);
    }
  }
  for (int a = 0; a < static_cast<int>(CELDAS); ++a) {
    for (int b = 0; b < static_cast<int>(CELDAS); ++b) {
      const int ax = a % 6, ay = a / 6, bx = b % 6, by = b / 6;
      t.distancia[a][b] = static_cast<std::uint8_t>((ax > bx ? ax - bx : bx - ax) + (ay > by ? ay - by : by - ay));
    }
  }
  for (int e = 0; e < static_cast<int>(CELDAS); ++e) {
    for (int p = 0; p < static_cast<int>(CELDAS); ++p) {
      std::array<std::uint8_t, 2> lista{FUERA, FUERA};
      int n = 0;
      for (int d = 0; d < 4; ++d) {
        const int c = t.vecino[e][d];
        if (c != FUERA && c != p && t.distancia[c][p] < t.distancia[e][p]) lista[n++] = static_cast<std::uint8_t>(c);
      }
      t.hacia[e][p] = lista;
    }
  }
  return t;
}

constexpr Tablas TABLAS = construir();

enum class Tipo : std::uint8_t { Mueve, Congela, Empuja };

// The working board of one run.
struct Tablero {
  std::uint8_t jugador = 0;
  std::uint16_t moviles = 0;                     // bit i: enemy i is still mobile
  std::uint64_t ocupadas = BIT_FUERA;            // cells holding any enemy
  std::uint64_t bloqueadas = BIT_FUERA;          // cells holding a frozen enemy
  std::array<std::uint8_t, MAX_ENEMIGOS> celda{};  // cell of each enemy
  std::array<std::uint8_t, 64> quien{};          // enemy on each occupied cell

  void mover_enemigo(unsigned i, std::uint8_t a) {
    ocupadas ^= bit(celda[i]) | bit(a);
    celda[i] = a;
    quien[a] = static_cast<std::uint8_t>(i);
  }

  // Each mobile enemy in list order takes its first free candidate.
  void mover_enemigos() {
    const auto& hacia = TABLAS.hacia;
    for (std::uint16_t resto = moviles; resto != 0; resto &= static_cast<std::uint16_t>(resto - 1)) {
      const auto i = static_cast<unsigned>(std::countr_zero(resto));
      const auto& candidatas = hacia[celda[i]][jugador];
      if (!(ocupadas & bit(candidatas[0]))) {
        mover_enemigo(i, candidatas[0]);
      } else if (!(ocupadas & bit(candidatas[1]))) {
        mover_enemigo(i, candidatas[1]);
      }
    }
  }
};

// One legal direction of the player this turn.
struct Opcion {
  std::uint8_t direccion;
  std::uint8_t destino;
  Tipo tipo;
  bool congelante;  // for a push: the cell behind the enemy is the border or a block
};

}  // namespace

bool arrear(std::uint8_t jugador, std::span<const std::uint8_t> enemigos, std::uint32_t turnos, azar::SplitMix64& azar,
            std::vector<Jugada>& jugadas, std::uint64_t& figura) {
  const auto& vecino = TABLAS.vecino;
  const auto& distancia = TABLAS.distancia;

  Tablero t;
  t.jugador = jugador;
  for (std::size_t i = 0; i < enemigos.size(); ++i) {
    t.celda[i] = enemigos[i];
    t.quien[enemigos[i]] = static_cast<std::uint8_t>(i);
    t.ocupadas |= bit(enemigos[i]);
  }
  t.moviles = static_cast<std::uint16_t>((1U << enemigos.size()) - 1);

  jugadas.clear();
  unsigned objetivo = 0;
  bool con_objetivo = false;
  unsigned paciencia = 0;
  for (std::uint32_t jugadas_hechas = 0;; ++jugadas_hechas) {
    if (t.moviles == 0) {
      figura = t.ocupadas & ~BIT_FUERA;
      return true;
    }
    if (jugadas_hechas == turnos) return false;

    if (!con_objetivo || paciencia == 0 || !((t.moviles >> objetivo) & 1U)) {
      // The k-th mobile enemy in index order.
      std::uint16_t resto = t.moviles;
      for (auto k = azar.indice(static_cast<std::size_t>(std::popcount(t.moviles))); k > 0; --k) {
        resto &= static_cast<std::uint16_t>(resto - 1);
      }
      objetivo = static_cast<unsigned>(std::countr_zero(resto));
      con_objetivo = true;
      paciencia = 12;
    }
    const std::uint8_t meta = t.celda[objetivo];

    // The legal directions, in order, with what each would do.
    std::array<Opcion, 4> legales;
    unsigned n_legales = 0;
    const std::uint64_t moviles_celdas = t.ocupadas & ~t.bloqueadas;
    for (std::uint8_t d = 0; d < 4; ++d) {
      const std::uint8_t destino = vecino[t.jugador][d];
      if (t.bloqueadas & bit(destino)) continue;  // the border or a block
      if (!(moviles_celdas & bit(destino))) {
        legales[n_legales++] = {d, destino, Tipo::Mueve, false};
        continue;
      }
      const std::uint8_t detras = vecino[destino][d];
      if (t.bloqueadas & bit(detras)) {
        legales[n_legales++] = {d, destino, Tipo::Congela, true};
      } else if (!(t.ocupadas & bit(detras))) {
        legales[n_legales++] = {d, destino, Tipo::Empuja, false};
      }  // else two enemies in a row: refused
    }

    // Choose the move: push the target, approach it, push another enemy, or
    // take the first legal entry.
    const Opcion* elegida = nullptr;
    for (unsigned k = 0; k < n_legales && !elegida; ++k) {
      if (legales[k].destino == meta) elegida = &legales[k];
    }
    if (!elegida) {
      const unsigned d0 = distancia[t.jugador][meta];
      unsigned mejor = d0;
      std::array<const Opcion*, 4> cerca;
      unsigned n_cerca = 0;
      for (unsigned k = 0; k < n_legales; ++k) {
        if (legales[k].tipo != Tipo::Mueve) continue;
        const unsigned d = distancia[legales[k].destino][meta];
        if (d < mejor) {
          mejor = d;
          n_cerca = 0;
        }
        if (d == mejor && d < d0) cerca[n_cerca++] = &legales[k];
      }
      if (n_cerca > 0) elegida = cerca[azar.indice(n_cerca)];
    }
    if (!elegida) {
      std::array<const Opcion*, 4> congelantes;
      std::array<const Opcion*, 4> deslizantes;
      unsigned n_congelantes = 0;
      unsigned n_deslizantes = 0;
      for (unsigned k = 0; k < n_legales; ++k) {
        if (legales[k].tipo == Tipo::Mueve) continue;
        if (legales[k].congelante) {
          congelantes[n_congelantes++] = &legales[k];
        } else {
          deslizantes[n_deslizantes++] = &legales[k];
        }
      }
      if (n_congelantes > 0) {
        elegida = congelantes[azar.indice(n_congelantes)];
      } else if (n_deslizantes > 0) {
        elegida = deslizantes[azar.indice(n_deslizantes)];
      }
    }
    if (!elegida && n_legales > 0) elegida = &legales[0];

    if (!elegida) {
      --paciencia;  // waiting never pushes the target
      jugadas.push_back(Jugada::Esperar);
    } else {
      if (elegida->destino != meta) --paciencia;
      switch (elegida->tipo) {
        case Tipo::Mueve:
          t.jugador = elegida->destino;
          break;
        case Tipo::Congela: {
          const unsigned i = t.quien[elegida->destino];
          t.moviles = static_cast<std::uint16_t>(t.moviles & ~(1U << i));
          t.bloqueadas |= bit(elegida->destino);
          break;
        }
        case Tipo::Empuja:
          t.mover_enemigo(t.quien[elegida->destino], vecino[elegida->destino][elegida->direccion]);
          t.jugador = elegida->destino;
          break;
      }
      jugadas.push_back(static_cast<Jugada>(elegida->direccion));
    }
    t.mover_enemigos();
  }
}

}  // namespace tolvex_garuna_core::juego::generador::detalle
