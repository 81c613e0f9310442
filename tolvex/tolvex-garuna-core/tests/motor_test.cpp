#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"

namespace {

using namespace tolvex_garuna_core::juego;
using motor::Garuna;
using piso::Enemigo;
using piso::Jugada;
using tolvex_garuna_core::partida::Resultado;

constexpr std::uint64_t SEMILLA = 0x0123456789ABCDEFULL;

// A floor won by one push to the left: the enemy at (0, 1) is against the
// border, the player at (1, 1) pushes it and it freezes on the only figure
// cell. A second enemy, already frozen on the figure, keeps the figure two
// cells wide.
piso::Piso piso_de_un_golpe() {
  piso::Piso p = piso::Piso::sembrado(1, 1, {Enemigo{{0, 1}, false}, Enemigo{{0, 2}, true}});
  p.figura[6] = true;
  p.figura[12] = true;
  p.pistas = nonograma::Pistas::de_figura(p.figura);
  return p;
}

Garuna con_piso(std::uint64_t semilla, const piso::Piso& p, std::uint32_t turnos) {
  Garuna g = Garuna::nuevo(semilla);
  g.inicial = p;
  g.actual = p;
  g.turnos = turnos;
  return g;
}

TEST(Motor, NuevoEsElPrimerPisoDelMundo) {
  const Garuna g = Garuna::nuevo(SEMILLA);
  const auto esperado = generador::generar_piso(tolvex_garuna_core::azar::primera_salida(SEMILLA), 80,
                                                generador::nivel_de(motor::nivel_base(SEMILLA)));
  EXPECT_EQ(g.inicial, esperado.piso);
  EXPECT_EQ(g.actual, esperado.piso);
  EXPECT_EQ(g.turnos, 120u);
  EXPECT_EQ(g.piso, 0u);
  EXPECT_EQ(g.ganados, 0u);
  EXPECT_EQ(g.bonus, 0u);
  EXPECT_FALSE(g.terminado);
}

struct CasoReinicio {
  std::uint32_t antes;
  std::uint32_t despues;
  bool terminado;
};

TEST(Motor, ReinicioCuestaDiezTurnos) {
  for (const auto& c : std::vector<CasoReinicio>{{120, 110, false}, {11, 1, false}, {10, 0, true}, {4, 0, true}}) {
    SCOPED_TRACE(c.antes);
    Garuna g = Garuna::nuevo(SEMILLA);
    const piso::Piso generado = g.inicial;
    ASSERT_EQ(g.aplicar(Jugada::Esperar), Resultado::Aceptada);
    g.turnos = c.antes;
    EXPECT_EQ(g.aplicar(Jugada::Reiniciar), Resultado::Aceptada);
    EXPECT_EQ(g.turnos, c.despues);
    EXPECT_EQ(g.terminado, c.terminado);
    EXPECT_EQ(g.actual, generado);  // restored exactly as generated
  }
}

TEST(Motor, UltimoTurnoTerminaSalvoQueGane) {
  // Two turns left: one move leaves one and the match goes on.
  Garuna g = Garuna::nuevo(SEMILLA);
  g.turnos = 2;
  ASSERT_EQ(g.aplicar(Jugada::Esperar), Resultado::Aceptada);
  EXPECT_EQ(g.turnos, 1u);
  EXPECT_FALSE(g.terminado);
  // The last turn ends it; then everything is Terminada and nothing changes.
  ASSERT_EQ(g.aplicar(Jugada::Esperar), Resultado::Aceptada);
  EXPECT_EQ(g.turnos, 0u);
  EXPECT_TRUE(g.terminado);
  const auto huella = g.huella();
  for (auto j : {Jugada::Arriba, Jugada::Esperar, Jugada::Reiniciar}) EXPECT_EQ(g.aplicar(j), Resultado::Terminada);
  EXPECT_EQ(g.huella(), huella);

  // A win with the last turn continues on the next floor with 120 turns and no bonus.
  Garuna ganador = con_piso(SEMILLA, piso_de_un_golpe(), 1);
  ASSERT_EQ(ganador.aplicar(Jugada::Izquierda), Resultado::Aceptada);
  EXPECT_FALSE(ganador.terminado);
  EXPECT_EQ(ganador.piso, 1u);
  EXPECT_EQ(ganador.ganados, 1u);
  EXPECT_EQ(ganador.turnos, 120u);
  EXPECT_EQ(ganador.bonus, 0u);
  EXPECT_EQ(ganador.actual, ganador.inicial);
}

TEST(Motor, GanarSumaLosTurnosRestantesAlBonus) {
  Garuna g = con_piso(SEMILLA, piso_de_un_golpe(), 100);
  ASSERT_EQ(g.aplicar(Jugada::Izquierda), Resultado::Aceptada);
  EXPECT_EQ(g.bonus, 99u);
  const auto siguiente = generador::generar_piso(tolvex_garuna_core::azar::semilla_de_piso(SEMILLA, 1), 80,
                                                 generador::nivel_de(motor::nivel_base(SEMILLA) + 1));
  EXPECT_EQ(g.actual, siguiente.piso);
}

TEST(Motor, MovimientoIlegalNoCuestaNada) {
  // The player boxed against the top-left corner: up and left are off the board.
  Garuna g = con_piso(SEMILLA, piso_de_un_golpe(), 50);
  g.actual.jugador = {0, 0};
  g.actual.enemigos[0].pos = {3, 3};
  const auto antes = g.huella();
  EXPECT_EQ(g.aplicar(Jugada::Arriba), Resultado::Ilegal);
  EXPECT_EQ(g.aplicar(Jugada::Izquierda), Resultado::Ilegal);
  EXPECT_EQ(g.huella(), antes);
}

TEST(Motor, TodosCongeladosFueraDeLasPistasNoGana) {
  // Pushing the enemy down instead of left freezes it at (0, 1)... on a floor
  // whose figure wants it elsewhere.
  piso::Piso p = piso_de_un_golpe();
  p.figura = {};
  p.figura[12] = true;
  p.figura[13] = true;
  p.pistas = nonograma::Pistas::de_figura(p.figura);
  Garuna g = con_piso(SEMILLA, p, 5);
  ASSERT_EQ(g.aplicar(Jugada::Izquierda), Resultado::Aceptada);
  EXPECT_EQ(g.ganados, 0u);
  EXPECT_TRUE(g.actual.todos_congelados());
  ASSERT_EQ(g.avisos().size(), 1u);
  EXPECT_EQ(g.avisos()[0].tipo, encierro::TipoAviso::PisoMuerto);
  // Moves are still accepted and turns run out.
  EXPECT_EQ(g.aplicar(Jugada::Esperar), Resultado::Aceptada);
  EXPECT_EQ(g.turnos, 3u);
}

struct CasoNivel {
  std::uint64_t bits_altos;
  std::uint32_t nivel;
};

TEST(Motor, NivelDesdeLosBitsAltosDeLaSemilla) {
  for (const auto& c : std::vector<CasoNivel>{{0b000, 0}, {0b001, 1}, {0b100, 4}, {0b101, 0}, {0b110, 1}, {0b111, 2}}) {
    SCOPED_TRACE(c.bits_altos);
    const std::uint64_t semilla = (c.bits_altos << 61) | 12345;
    EXPECT_EQ(motor::nivel_base(semilla), c.nivel);
    EXPECT_EQ(Garuna::nuevo(semilla).nivel().nombre, generador::NIVELES[c.nivel].nombre);
  }
  // A world starting at level 3 plays its second and third floors at level 4.
  const std::uint64_t filo = (std::uint64_t{3} << 61) | 777;
  Garuna g = con_piso(filo, piso_de_un_golpe(), 120);
  EXPECT_EQ(g.nivel().nombre, "filo");
  ASSERT_EQ(g.aplicar(Jugada::Izquierda), Resultado::Aceptada);
  EXPECT_EQ(g.nivel().nombre, "hondo");
  g.inicial = g.actual = piso_de_un_golpe();
  ASSERT_EQ(g.aplicar(Jugada::Izquierda), Resultado::Aceptada);
  EXPECT_EQ(g.piso, 2u);
  EXPECT_EQ(g.nivel().nombre, "hondo");
  // However far a world goes, its level never wraps back to the first.
  g.piso = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(g.nivel().nombre, "hondo");
}

TEST(Motor, MismasJugadasMismaHuella) {
  Garuna a = Garuna::nuevo(SEMILLA);
  Garuna b = Garuna::nuevo(SEMILLA);
  const std::vector<Jugada> jugadas{Jugada::Arriba, Jugada::Izquierda, Jugada::Esperar, Jugada::Reiniciar,
                                    Jugada::Derecha, Jugada::Abajo};
  for (auto j : jugadas) EXPECT_EQ(a.aplicar(j), b.aplicar(j));
  EXPECT_EQ(a.huella(), b.huella());
  // The state bytes decode back to the same engine.
  auto vuelta = plat::compact::from_bytes<Garuna>(a.huella());
  ASSERT_TRUE(vuelta);
  EXPECT_EQ(*vuelta, a);
}

// A replay that takes its floors from a source reaches the states of one
// that generates them in line, and asks for each floor won exactly once, in
// order.
TEST(Motor, LaFuenteDePisosDaLosMismosEstados) {
  Garuna en_linea = Garuna::nuevo(SEMILLA);
  Garuna con_fuente = Garuna::nuevo(SEMILLA);
  EXPECT_EQ(Garuna::piso_de(SEMILLA, 0), en_linea.inicial);
  std::vector<std::uint32_t> pedidos;
  const motor::FuentePisos fuente = [&](std::uint32_t k) {
    pedidos.push_back(k);
    return Garuna::piso_de(SEMILLA, k);
  };
  for (std::uint32_t k = 0; k < 2; ++k) {
    const auto ganadoras = generador::generar_piso(tolvex_garuna_core::azar::semilla_de_piso(SEMILLA, k), 80,
                                                   generador::nivel_de(motor::nivel_base(SEMILLA) + k));
    for (auto j : ganadoras.jugadas) {
      EXPECT_EQ(en_linea.aplicar(j), con_fuente.aplicar(j, fuente));
      ASSERT_EQ(en_linea, con_fuente);
    }
  }
  EXPECT_EQ(con_fuente.piso, 2u);
  EXPECT_EQ(pedidos, (std::vector<std::uint32_t>{1, 2}));
}

TEST(Motor, ResonanciaNuncaMarcaPistasVacias) {
  Garuna g = con_piso(SEMILLA, piso_de_un_golpe(), 120);
  const auto r = g.resonancia();
  // Row 2 holds the frozen block it asks for; rows and columns with empty
  // clues never resonate.
  EXPECT_TRUE(r.filas[2]);
  EXPECT_FALSE(r.filas[1]);
  for (std::size_t i = 3; i < 6; ++i) EXPECT_FALSE(r.filas[i]);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_FALSE(r.columnas[i]);
}

}  // namespace
