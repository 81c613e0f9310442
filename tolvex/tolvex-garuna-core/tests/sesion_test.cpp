/*
 * Checks that a match can be rebuilt from its day, identity seed and garuna. Those last two and
 * the day open a Sesion, which passes each move to its engine and appends the accepted ones to a
 * log. The log is a chain whose first entry points back to the genesis root, itself the hash of
 * the genesis message. The same Sesion template is tried with a small counter engine, and
 * SesionGaruna with the moves of the floor.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tembra_core/keypair.hpp"
#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/partida/genesis.hpp"
#include "tolvex_garuna_core/partida/prueba.hpp"
#include "tolvex_garuna_core/partida/sesion.hpp"

namespace {

using namespace tolvex_garuna_core;
using partida::Resultado;
using Semilla = std::array<std::uint8_t, 32>;

Semilla semilla_de(std::uint8_t b) {
  Semilla s{};
  s.fill(b);
  return s;
}

TEST(Genesis, DependeDeCadaByte) {
  const auto base = partida::raiz_genesis(1, 20250101, 42);
  EXPECT_NE(partida::raiz_genesis(2, 20250101, 42), base);
  EXPECT_NE(partida::raiz_genesis(1, 20250102, 42), base);
  EXPECT_NE(partida::raiz_genesis(1, 20250101, 43), base);
  // Sets the top bit of the garuna: a root that took in only its low half would not change.
  EXPECT_NE(partida::raiz_genesis(1, 20250101, 42 | (std::uint64_t{1} << 63)), base);
  const auto mensaje = partida::mensaje_genesis(1, 20250101, 42);
  EXPECT_EQ(mensaje[23], 1);
  EXPECT_EQ(mensaje[24], 0);
  // The day is stored low byte first, so this byte is 245, and its four bytes end just before the
  // garuna at 29.
  EXPECT_EQ(mensaje[25], 20250101 & 0xFF);
  EXPECT_EQ(mensaje[29], 42);
  EXPECT_EQ(format::cable::hash(mensaje), base);
}

TEST(MotorContador, EstadoInicial) {
  const auto m = prueba::MotorContador::nuevo(0);
  const auto huella = m.huella();
  ASSERT_EQ(huella.size(), 49u);
  for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(huella[i], 0) << i;
  // Has 33 places so that the value 32 is a valid index; place 0 stays unused. With 32 distinct
  // values from 1 to 32, none can be missing.
  std::array<bool, 33> visto{};
  for (std::size_t i = 17; i < 49; ++i) {
    ASSERT_GE(huella[i], 1);
    ASSERT_LE(huella[i], 32);
    EXPECT_FALSE(visto[huella[i]]);
    visto[huella[i]] = true;
  }
  // The permutation is the stream's shuffle of 1..32.
  std::array<std::uint8_t, 32> esperado{};
  for (std::uint8_t i = 0; i < 32; ++i) esperado[i] = static_cast<std::uint8_t>(i + 1);
  azar::SplitMix64{0}.barajar(esperado);
  EXPECT_TRUE(std::equal(esperado.begin(), esperado.end(), huella.begin() + 17));
}

// The refused move leaves no entry and no gap in seq, so the three accepted moves are 0, 1 and 2.
// The move that ends the match is itself logged; the one after it is not.
TEST(Sesion, SoloLasJugadasAceptadasEntranEnElLog) {
  const Semilla id = semilla_de(7);
  auto s = partida::Sesion<prueba::MotorContador>::con_garuna(20250101, id, 99);
  EXPECT_EQ(s.jugar(prueba::Jugada::Contar), Resultado::Aceptada);
  EXPECT_EQ(s.jugar(prueba::Jugada::Rechazar), Resultado::Ilegal);
  EXPECT_EQ(s.jugar(prueba::Jugada::Rotar), Resultado::Aceptada);
  EXPECT_EQ(s.jugar(prueba::Jugada::Terminar), Resultado::Aceptada);
  EXPECT_EQ(s.jugar(prueba::Jugada::Contar), Resultado::Terminada);
  const auto& log = s.escritor.log();
  ASSERT_EQ(log.entradas.size(), 3u);
  for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(log.entradas[i].seq, i);
  EXPECT_EQ(log.entradas[0].payload, std::vector<std::uint8_t>{0});
  EXPECT_EQ(log.entradas[1].payload, std::vector<std::uint8_t>{1});
  EXPECT_EQ(log.entradas[0].prev, partida::raiz_genesis(1, 20250101, 99));
  EXPECT_TRUE(log.verificar_desde(partida::raiz_genesis(1, 20250101, 99)));
}

TEST(Sesion, LaClaveDelLogEsLaDeLaIdentidad) {
  const Semilla id = semilla_de(3);
  auto s = partida::SesionGaruna::con_garuna(20250101, id, 5);
  EXPECT_EQ(s.escritor.log().clave, tembra_core::Keypair::from_seed(id).public_key());

  // The all-zero seed still opens a match, keyed by the digest of the seed.
  const Semilla cero{};
  auto z = partida::SesionGaruna::con_garuna(20250101, cero, 5);
  const auto digest = format::cable::hash(cero);
  EXPECT_EQ(z.escritor.log().clave, tembra_core::Keypair::from_seed(digest).public_key());
}

// Whole logs are compared, so a clock reading or random value in an entry would break this. The
// restart is logged as a move here, although Piso::aplicar refuses it.
TEST(Sesion, MismaPartidaMismoLog) {
  const Semilla id = semilla_de(11);
  auto a = partida::SesionGaruna::con_garuna(20250101, id, 31337);
  auto b = partida::SesionGaruna::con_garuna(20250101, id, 31337);
  for (auto j : {juego::piso::Jugada::Esperar, juego::piso::Jugada::Arriba, juego::piso::Jugada::Reiniciar}) {
    EXPECT_EQ(a.jugar(j), b.jugar(j));
  }
  EXPECT_EQ(a.escritor.log(), b.escritor.log());
  ASSERT_FALSE(a.escritor.log().entradas.empty());
  EXPECT_EQ(a.escritor.log().entradas.back().payload, std::vector<std::uint8_t>{5});  // the restart
}

// No garuna is passed in, so the session has to derive it. The fixed number catches a change in
// that derivation, and the engine must hold the same one as the session.
TEST(Sesion, NuevaJuegaElMundoDelDia) {
  auto s = partida::SesionGaruna::nueva(20250101, semilla_de(1));
  EXPECT_EQ(s.garuna, 879045642558616841ULL);
  EXPECT_EQ(s.motor.garuna, 879045642558616841ULL);
  EXPECT_EQ(s.dia, 20250101u);
}

}  // namespace
