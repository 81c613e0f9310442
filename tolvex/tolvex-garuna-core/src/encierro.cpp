/*
 * Reports why a floor may be stuck, by comparing flood fills that start from the player and from
 * the enemies. The fills treat frozen enemies as the walls. A finding about the whole floor or
 * about a frozen block returns alone and at once; otherwise each mobile enemy is judged separately
 * and adds at most one warning, in list order. An empty list means that none of these tests found
 * a problem.
 */
#include "tolvex_garuna_core/juego/encierro.hpp"

#include <array>

namespace tolvex_garuna_core::juego::encierro {

using piso::Celdas;
using piso::LADO;

// A start off the board gives an empty set. The start cell itself is marked even when it is
// blocked.
Celdas alcanzables(const Celdas& bloqueadas, std::uint8_t x, std::uint8_t y) noexcept {
  Celdas marcadas{};
  if (x >= LADO || y >= LADO) return marcadas;
  // Each cell is pushed at most once, so 36 slots always suffice.
  std::array<std::uint8_t, nonograma::CELDAS> pila{};
  std::size_t alto = 0;
  const auto inicio = static_cast<std::uint8_t>(y * LADO + x);
  marcadas[inicio] = true;
  pila[alto++] = inicio;
  while (alto > 0) {
    const std::uint8_t celda = pila[--alto];
    const std::size_t cx = celda % LADO;
    const std::size_t cy = celda / LADO;
    // Up, down, left, right: the order only decides the visit order, not the set.
    const auto probar = [&](bool dentro, std::size_t vecina) {
      if (dentro && !bloqueadas[vecina] && !marcadas[vecina]) {
        marcadas[vecina] = true;
        pila[alto++] = static_cast<std::uint8_t>(vecina);
      }
    };
    // At an edge the neighbour's index may wrap around, but probar tests `dentro` first and so
    // never uses it to index.
    probar(cy > 0, celda - LADO);
    probar(cy + 1 < LADO, celda + LADO);
    probar(cx > 0, celda - 1);
    probar(cx + 1 < LADO, celda + 1);
  }
  return marcadas;
}

namespace {

// Whether some target cell has a neighbour the player can reach (below,
// above, right, left).
bool alguna_empujable(const Celdas& objetivos, const Celdas& del_jugador) {
  for (std::size_t c = 0; c < nonograma::CELDAS; ++c) {
    if (!objetivos[c]) continue;
    const std::size_t fila = c / LADO;
    const std::size_t columna = c % LADO;
    if ((fila < LADO - 1 && del_jugador[c + LADO]) || (fila > 0 && del_jugador[c - LADO]) ||
        (columna < LADO - 1 && del_jugador[c + 1]) || (columna > 0 && del_jugador[c - 1])) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<Aviso> diagnosticar(const piso::Piso& p) {
  const Celdas bloques = p.celdas_congeladas();

  if (p.todos_congelados()) {
    if (!p.pistas.cumplidas_por(bloques)) return {Aviso{TipoAviso::PisoMuerto, 0}};
  }

  for (const auto& enemigo : p.enemigos) {
    if (enemigo.congelado && !p.figura[enemigo.pos.celda()]) {
      return {Aviso{TipoAviso::BloqueSobrante, enemigo.pos.celda()}};
    }
  }

  // Figure cells that no frozen enemy fills yet.
  Celdas pendientes{};
  for (std::size_t c = 0; c < nonograma::CELDAS; ++c) pendientes[c] = p.figura[c] && !bloques[c];

  const Celdas del_jugador = alcanzables(bloques, p.jugador.x, p.jugador.y);
  std::vector<Aviso> avisos;
  for (std::size_t i = 0; i < p.enemigos.size(); ++i) {
    const auto& enemigo = p.enemigos[i];
    if (enemigo.congelado) continue;
    // Other mobile enemies do not count as walls here, since they may still move away.
    const Celdas del_enemigo = alcanzables(bloques, enemigo.pos.x, enemigo.pos.y);
    Celdas objetivos{};
    bool alguno = false;
    for (std::size_t c = 0; c < nonograma::CELDAS; ++c) {
      objetivos[c] = pendientes[c] && del_enemigo[c];
      alguno = alguno || objetivos[c];
    }
    if (!alguno) {
      avisos.push_back({TipoAviso::SinCasilla, i});
    } else if (!alguna_empujable(objetivos, del_jugador)) {
      avisos.push_back({TipoAviso::SinEmpuje, i});
    }
  }
  return avisos;
}

}  // namespace tolvex_garuna_core::juego::encierro
