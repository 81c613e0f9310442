/*
 * Plays a floor where the player pushes enemies until each one is frozen, and packs that floor
 * into bytes and back. plan_de decides what a step would do without changing anything;
 * aplicar_jugador carries the plan out, and aplicar then lets the mobile enemies step.
 * movidas_legales and legal ask the same plan_de, so a direction they offer is one aplicar
 * accepts. Winning and losing are judged only once no enemy is mobile.
 */
#include "tolvex_garuna_core/juego/piso.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tolvex_garuna_core::juego::piso {
namespace {

// The four lowest values of Jugada share their numbers with Direccion, so a move must pass this
// test before it is cast.
constexpr bool es_direccion(Jugada j) noexcept { return static_cast<std::uint8_t>(j) <= 3; }

constexpr unsigned distancia(Pos a, Pos b) noexcept {
  return static_cast<unsigned>(std::abs(a.x - b.x) + std::abs(a.y - b.y));
}

}  // namespace

Piso Piso::sembrado(std::uint8_t x, std::uint8_t y, std::vector<Enemigo> enemigos) {
  Piso piso;
  piso.jugador = {x, y};
  piso.enemigos = std::move(enemigos);
  piso.pistas = Pistas::vacias();
  piso.figura = {};
  return piso;
}

bool Piso::ocupada(std::uint8_t x, std::uint8_t y) const noexcept {
  return std::ranges::any_of(enemigos, [&](const Enemigo& e) { return e.pos == Pos{x, y}; });
}

// Gives an index rather than a reference, so that a Plan can name the enemy and aplicar_jugador
// can change it later.
std::optional<std::size_t> Piso::movil_en(std::uint8_t x, std::uint8_t y) const noexcept {
  for (std::size_t i = 0; i < enemigos.size(); ++i) {
    if (!enemigos[i].congelado && enemigos[i].pos == Pos{x, y}) return i;
  }
  return std::nullopt;
}

bool Piso::congelado_en(std::uint8_t x, std::uint8_t y) const noexcept {
  return std::ranges::any_of(enemigos, [&](const Enemigo& e) { return e.congelado && e.pos == Pos{x, y}; });
}

Celdas Piso::celdas_congeladas() const noexcept {
  Celdas celdas{};
  for (const auto& e : enemigos) {
    // The bounds test comes first because celda() of a position off the board is no valid index.
    if (e.congelado && e.pos.dentro()) celdas[e.pos.celda()] = true;
  }
  return celdas;
}

// True for a floor without enemies as well, which then counts as solved or dead by its clues
// alone.
bool Piso::todos_congelados() const noexcept {
  return std::ranges::all_of(enemigos, [](const Enemigo& e) { return e.congelado; });
}

bool Piso::resuelto() const { return todos_congelados() && pistas.cumplidas_por(celdas_congeladas()); }

// No move here thaws an enemy, so a full set of frozen blocks that misses the clues cannot be
// mended.
bool Piso::muerto() const { return todos_congelados() && !pistas.cumplidas_por(celdas_congeladas()); }

// Looks at the next cell t and the one behind it, b. With the player at (1,0) going right and a
// mobile enemy at (2,0), the enemy slides to (3,0) and the player takes (2,0). If (3,0) holds a
// frozen enemy, the one at (2,0) freezes where it stands.
Plan Piso::plan_de(Direccion d) const noexcept {
  const Pos t = paso(jugador, d);
  if (!t.dentro() || congelado_en(t.x, t.y)) return Ilegal{};
  const auto i = movil_en(t.x, t.y);
  if (!i) return Mueve{t};
  const Pos b = paso(t, d);
  if (!b.dentro() || congelado_en(b.x, b.y)) return Congela{*i};
  if (movil_en(b.x, b.y)) return Ilegal{};  // two enemies in a row
  return Empuja{*i, b, t};
}

Efecto Piso::aplicar_jugador(Jugada j) noexcept {
  if (j == Jugada::Esperar) return Efecto::Paso;
  if (!es_direccion(j)) return Efecto::Ilegal;  // Reiniciar belongs to the engine
  const Plan plan = plan_de(static_cast<Direccion>(j));
  if (const auto* m = std::get_if<Mueve>(&plan)) {
    jugador = m->destino;
    return Efecto::Paso;
  }
  if (const auto* c = std::get_if<Congela>(&plan)) {
    // The player stays put, since the frozen enemy still fills the cell ahead.
    enemigos[c->enemigo].congelado = true;
    return Efecto::Congelo;
  }
  if (const auto* e = std::get_if<Empuja>(&plan)) {
    enemigos[e->enemigo].pos = e->enemigo_a;
    jugador = e->jugador_a;
    return Efecto::Empuje;
  }
  return Efecto::Ilegal;
}

// Enemies move one after another, and each sees the cells the earlier ones have just taken or
// left, so their order in the list affects the result. An enemy at (4,4) with the player at (2,2)
// goes up to (4,3), since up is tried before left.
void Piso::mover_enemigos() noexcept {
  const Pos p = jugador;
  for (auto& e : enemigos) {
    if (e.congelado) continue;
    const unsigned d = distancia(e.pos, p);
    // Up, down, left, right: the order is part of the rules.
    for (auto dir : {Direccion::Arriba, Direccion::Abajo, Direccion::Izquierda, Direccion::Derecha}) {
      const Pos c = paso(e.pos, dir);
      // The step must be strictly closer. An enemy beside the player stays, because the only
      // closer cell is the player's own.
      if (c.dentro() && c != p && !ocupada(c.x, c.y) && distancia(c, p) < d) {
        e.pos = c;
        break;
      }
    }
  }
}

// Waiting still gives the enemies their turn; an illegal move leaves the floor as it was.
Efecto Piso::aplicar(Jugada j) noexcept {
  const Efecto efecto = aplicar_jugador(j);
  if (efecto != Efecto::Ilegal) mover_enemigos();
  return efecto;
}

std::vector<Jugada> Piso::movidas_legales() const {
  std::vector<Jugada> movidas;
  movidas.reserve(5);
  for (std::uint8_t d = 0; d < 4; ++d) {
    if (!std::holds_alternative<Ilegal>(plan_de(static_cast<Direccion>(d)))) movidas.push_back(static_cast<Jugada>(d));
  }
  // Waiting goes last and is always there, so the list is never empty.
  movidas.push_back(Jugada::Esperar);
  return movidas;
}

bool Piso::legal(Jugada j) const noexcept {
  if (j == Jugada::Esperar || j == Jugada::Reiniciar) return true;
  if (!es_direccion(j)) return false;
  return !std::holds_alternative<Ilegal>(plan_de(static_cast<Direccion>(j)));
}

}  // namespace tolvex_garuna_core::juego::piso

namespace piso = tolvex_garuna_core::juego::piso;

void plat::compact::Codec<piso::Piso>::encode(Writer& w, const piso::Piso& p) {
  plat::compact::encode(w, p.jugador);
  plat::compact::encode(w, p.enemigos);
  plat::compact::encode(w, p.pistas);
  w.varint(p.figura.size());
  for (bool celda : p.figura) w.byte(celda ? 1 : 0);
}

// Reads into a local floor and assigns p only at the end, so a failed decode leaves p unchanged.
plat::compact::Result plat::compact::Codec<piso::Piso>::decode(Reader& r, piso::Piso& p) {
  piso::Piso leido;
  if (auto hecho = plat::compact::decode(r, leido.jugador); !hecho) return hecho;
  // The count is checked against the remaining bytes before anything is sized from it.
  auto cuantos = r.count(Codec<piso::Enemigo>::min_size);
  if (!cuantos) return std::unexpected(cuantos.error());
  // One cell belongs to the player, so the enemies must number fewer than the cells.
  if (*cuantos >= tolvex_garuna_core::juego::nonograma::CELDAS) return std::unexpected(Error::InvalidValue);
  leido.enemigos.resize(*cuantos);
  for (auto& e : leido.enemigos) {
    if (auto hecho = plat::compact::decode(r, e); !hecho) return hecho;
  }
  if (auto hecho = plat::compact::decode(r, leido.pistas); !hecho) return hecho;
  auto celdas = r.count(1);
  if (!celdas) return std::unexpected(celdas.error());
  if (*celdas != leido.figura.size()) return std::unexpected(Error::InvalidValue);
  for (bool& celda : leido.figura) {
    if (auto hecho = plat::compact::decode(r, celda); !hecho) return hecho;
  }

  // The rules rely on these; a floor breaking them is refused, not repaired.
  if (!leido.jugador.dentro()) return std::unexpected(Error::InvalidValue);
  // Marks the player's cell, then each enemy's, so that two pieces on one cell are refused;
  // movil_en would find only the first of them.
  std::array<bool, tolvex_garuna_core::juego::nonograma::CELDAS> tomada{};
  tomada[leido.jugador.celda()] = true;
  for (const auto& e : leido.enemigos) {
    if (!e.pos.dentro() || tomada[e.pos.celda()]) return std::unexpected(Error::InvalidValue);
    tomada[e.pos.celda()] = true;
  }
  p = std::move(leido);
  return {};
}
