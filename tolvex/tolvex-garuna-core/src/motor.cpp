#include "tolvex_garuna_core/juego/motor.hpp"

#include <algorithm>

#include "tolvex_garuna_core/azar.hpp"

namespace tolvex_garuna_core::juego::motor {
namespace {

using partida::Resultado;

// The level index of floor k: the world's base plus k, capped at the last
// level. Summed in 64 bits so that no floor index can wrap back to level 0.
std::uint32_t nivel_del_piso(std::uint64_t garuna, std::uint32_t k) noexcept {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{nivel_base(garuna)} + k, 4));
}

}  // namespace

// The floor `k` of world `garuna`, generated from its own seed.
PisoJuego Garuna::piso_de(std::uint64_t garuna, std::uint32_t k) {
  return generador::generar_piso(azar::semilla_de_piso(garuna, k), PRESUPUESTO_GENERADOR,
                                 generador::nivel_de(nivel_del_piso(garuna, k)))
      .piso;
}

Garuna Garuna::nuevo(std::uint64_t garuna) {
  Garuna g;
  g.garuna = garuna;
  g.inicial = piso_de(garuna, 0);
  g.actual = g.inicial.clone();
  g.turnos = TURNOS_POR_PISO;
  return g;
}

Resultado Garuna::aplicar(piso::Jugada jugada) {
  return aplicar(jugada, [this](std::uint32_t k) { return piso_de(garuna, k); });
}

Resultado Garuna::aplicar(piso::Jugada jugada, const FuentePisos& siguiente) {
  if (terminado) return Resultado::Terminada;

  if (jugada == piso::Jugada::Reiniciar) {
    const std::uint32_t antes = turnos;
    actual = inicial.clone();
    turnos = antes < COSTE_REINICIO ? 0 : antes - COSTE_REINICIO;
    if (antes <= COSTE_REINICIO) terminado = true;
    return Resultado::Aceptada;
  }

  if (actual.aplicar_jugador(jugada) == piso::Efecto::Ilegal) return Resultado::Ilegal;
  actual.mover_enemigos();

  const std::uint32_t antes = turnos;
  turnos = antes == 0 ? 0 : antes - 1;
  if (antes < 2) terminado = true;

  if (!actual.todos_congelados()) return Resultado::Aceptada;
  if (!actual.pistas.cumplidas_por(actual.celdas_congeladas())) return Resultado::Aceptada;

  // The floor is won: the next one starts fresh, even when this move used the
  // last turn.
  ganados += 1;
  bonus += turnos;
  piso += 1;
  actual = siguiente(piso);
  inicial = actual.clone();
  turnos = TURNOS_POR_PISO;
  terminado = false;
  return Resultado::Aceptada;
}

std::vector<std::uint8_t> Garuna::huella() const { return plat::compact::to_bytes(*this); }

const generador::Nivel& Garuna::nivel() const noexcept {
  return generador::nivel_de(nivel_del_piso(garuna, piso));
}

std::vector<encierro::Aviso> Garuna::avisos() const { return encierro::diagnosticar(actual); }

nonograma::Resonancia Garuna::resonancia() const {
  return nonograma::filas_que_resuenan(actual.pistas, actual.celdas_congeladas());
}

}  // namespace tolvex_garuna_core::juego::motor
