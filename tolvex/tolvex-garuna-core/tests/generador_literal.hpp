// A second floor generator, written as plainly as the rules read: every query
// goes through Piso, clues through Pistas. It is slow; tests compare the real
// generator against it, result for result.
#pragma once

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"

namespace literal {

using namespace tolvex_garuna_core;
using namespace tolvex_garuna_core::juego;

inline unsigned distancia(piso::Pos a, piso::Pos b) {
  return static_cast<unsigned>(std::abs(a.x - b.x) + std::abs(a.y - b.y));
}

// jugadas is filled on failure too, so failed runs can be compared; figura is set only on success.
struct Arreo {
  bool exito = false;
  std::vector<piso::Jugada> jugadas;
  nonograma::Celdas figura{};
};

// Chases one mobile enemy at a time. Each turn prefers a move into the target, then a free step
// that brings the player closer, then a push of some other enemy, and last the first legal move.
// The floor is a copy, so the caller keeps the starting position, while azar is shared and goes on
// from where the run ended. The number and bounds of the draws are part of the result.
inline Arreo arrear(piso::Piso p, std::uint32_t turnos, azar::SplitMix64& azar) {
  Arreo a;
  std::optional<std::size_t> objetivo;
  unsigned paciencia = 0;
  while (true) {
    // Tested before the budget, so a run that freezes the last enemy with its final move still
    // succeeds.
    if (p.todos_congelados()) {
      a.exito = true;
      a.figura = p.celdas_congeladas();
      return a;
    }
    if (a.jugadas.size() == turnos) return a;
    if (!objetivo || paciencia == 0 || p.enemigos[*objetivo].congelado) {
      std::vector<std::size_t> moviles;
      for (std::size_t i = 0; i < p.enemigos.size(); ++i) {
        if (!p.enemigos[i].congelado) moviles.push_back(i);
      }
      // At least one enemy is mobile here, or the loop would have returned. The same target may be
      // drawn again.
      objetivo = moviles[azar.indice(moviles.size())];
      paciencia = 12;
    }
    const piso::Pos meta = p.enemigos[*objetivo].pos;
    const auto legales = p.movidas_legales();
    // The cast holds only for directions, so each use tests for Esperar first.
    auto destino = [&](piso::Jugada j) { return piso::paso(p.jugador, static_cast<piso::Direccion>(j)); };
    std::optional<piso::Jugada> m;
    for (auto j : legales) {
      if (j != piso::Jugada::Esperar && destino(j) == meta) {
        m = j;
        break;
      }
    }
    if (!m) {
      std::vector<piso::Jugada> libres;
      for (auto j : legales) {
        if (j != piso::Jugada::Esperar && !p.movil_en(destino(j).x, destino(j).y)) libres.push_back(j);
      }
      if (!libres.empty()) {
        // Above any distance on the board, where opposite corners are 10 apart.
        unsigned menor = 1000;
        for (auto j : libres) menor = std::min(menor, distancia(destino(j), meta));
        // Steps that do not bring the player closer are dropped, which leaves the choice to the
        // pushes below.
        if (menor < distancia(p.jugador, meta)) {
          std::vector<piso::Jugada> candidatas;
          for (auto j : libres) {
            if (distancia(destino(j), meta) == menor) candidatas.push_back(j);
          }
          // Draws even for a single candidate, because indice(1) also advances the stream.
          m = candidatas[azar.indice(candidatas.size())];
        }
      }
    }
    if (!m) {
      // The target was out of reach this turn, so these pushes hit other enemies. Freezing one is
      // preferred to sliding it.
      std::vector<piso::Jugada> congelantes, deslizantes;
      for (auto j : legales) {
        if (j == piso::Jugada::Esperar) continue;
        const piso::Pos t = destino(j);
        if (!p.movil_en(t.x, t.y)) continue;
        const piso::Pos b = piso::paso(t, static_cast<piso::Direccion>(j));
        (!b.dentro() || p.congelado_en(b.x, b.y) ? congelantes : deslizantes).push_back(j);
      }
      if (!congelantes.empty()) {
        m = congelantes[azar.indice(congelantes.size())];
      } else if (!deslizantes.empty()) {
        m = deslizantes[azar.indice(deslizantes.size())];
      }
    }
    if (!m) m = legales.front();
    // Must run before aplicar, which moves the player that destino reads. Moves into the target
    // cost no patience; the others do, so 12 of them bring a new draw.
    if (*m == piso::Jugada::Esperar || destino(*m) != meta) --paciencia;
    if (p.aplicar(*m) == piso::Efecto::Ilegal) std::abort();
    a.jugadas.push_back(*m);
  }
}

// Counts groups of figure cells joined by their sides; diagonal contact does not join. Cells 3,
// 24, 29, 33, 34 and 35 make three groups: 3, 24, and the four in the lower right corner.
inline std::uint32_t islas(const nonograma::Celdas& f) {
  std::array<bool, 36> visto{};
  std::uint32_t grupos = 0;
  for (int c = 0; c < 36; ++c) {
    if (!f[c] || visto[c]) continue;
    ++grupos;
    std::vector<int> pila{c};
    // Marked when pushed, not when popped, so a cell with two neighbours in the group enters the
    // stack once.
    visto[c] = true;
    while (!pila.empty()) {
      const int k = pila.back();
      pila.pop_back();
      const int x = k % 6, y = k / 6;
      const int vecinos[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
      for (auto [vx, vy] : vecinos) {
        if (vx < 0 || vy < 0 || vx > 5 || vy > 5) continue;
        const int v = vy * 6 + vx;
        if (f[v] && !visto[v]) {
          visto[v] = true;
          pila.push_back(v);
        }
      }
    }
  }
  return grupos;
}

// Tries random starts until one passes the current step's tests, moving to the next step when its
// attempts run out. One stream feeds all the attempts, so a single different draw changes what
// follows.
inline generador::PisoGenerado generar_piso(std::uint64_t semilla, std::uint32_t turnos, const generador::Nivel& nivel) {
  azar::SplitMix64 azar{semilla};
  const auto rango = generador::rango_de_enemigos(nivel);
  generador::PisoGenerado r;
  const std::array<generador::Escalon, 3> escalones{nivel.escalones[0], nivel.escalones[1], generador::ESCALON_MINIMO};
  for (std::uint8_t e = 0; e < 3; ++e) {
    const auto& esc = escalones[e];
    const std::uint32_t tope = e < 2 ? generador::INTENTOS_POR_ESCALON : generador::SIN_LIMITE;
    for (std::uint32_t intento = 0; intento < tope; ++intento) {
      ++r.intentos;
      // Spends a draw even when tramo is 1 and the number of enemies is fixed.
      const std::size_t n = rango.menos + azar.indice(rango.tramo);
      std::vector<std::uint8_t> celdas(36);
      std::iota(celdas.begin(), celdas.end(), 0);
      azar.barajar(celdas);
      std::vector<piso::Enemigo> enemigos;
      // The first shuffled cell is the player's and the next n are the enemies', so no two pieces
      // share a cell.
      for (std::size_t i = 0; i < n; ++i) enemigos.push_back({piso::Pos::de_celda(celdas[i + 1]), false});
      const auto jugador = piso::Pos::de_celda(celdas[0]);
      piso::Piso inicial = piso::Piso::sembrado(jugador.x, jugador.y, enemigos);
      Arreo a = arrear(inicial, turnos, azar);
      if (!a.exito) {
        ++r.rechazos_arreo;
        continue;
      }
      // The tests from here on draw nothing, so their order decides only which counter records a
      // rejected attempt. It must match the real generator, whose counters are compared.
      if (a.jugadas.size() < esc.min_jugadas) {
        ++r.rechazos_jugadas;
        continue;
      }
      if (islas(a.figura) > esc.max_islas) {
        ++r.rechazos_islas;
        continue;
      }
      // Counts figure cells in the inner 4 by 4 square, leaving out the border.
      std::uint32_t interior = 0;
      for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x) interior += a.figura[y * 6 + x];
      }
      if (interior < esc.min_interior || interior > esc.max_interior) {
        ++r.rechazos_interior;
        continue;
      }
      const auto pistas = nonograma::Pistas::de_figura(a.figura);
      if (esc.rechazar_degeneradas && pistas.degeneradas()) {
        ++r.rechazos_degeneradas;
        continue;
      }
      if (nonograma::soluciones_hasta_dos(pistas) != 1) {
        ++r.rechazos_ambiguas;
        continue;
      }
      // The result keeps the starting floor, with mobile enemies, and adds the clues and figure
      // found by the run.
      inicial.pistas = pistas;
      inicial.figura = a.figura;
      r.piso = inicial;
      r.jugadas = a.jugadas;
      r.escalon = e;
      return r;
    }
  }
  std::abort();
}

}  // namespace literal
