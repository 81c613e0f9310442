/*
 * Checks the signed record of a match: its byte layout, its hash chain, its signatures, and the
 * replay that decides whether the game could have written it. Records come from playing a session
 * or from signing chosen payloads directly, and are then altered, cut, saved or read back. The
 * chain starts at a root derived from version, day and world seed, so a change in the header shows
 * up at the first entry. The full check looks at the header before the log, and also replays the
 * moves through the game engine. One test repeats the hashing and signature checks with external
 * tools.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tembra_core/keypair.hpp"
#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_core/partida/sesion.hpp"
#include "plat/base/hex.hpp"
#include "plat/testing/testing.hpp"

namespace {

using namespace tolvex_garuna_core;
using juego::piso::Jugada;
using partida::PartidaFirmada;
using partida::Resultado;
using tembra_log::ErrorLog;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t DIA = 20250101;

// A fixed seed gives the same key pair on every run, which the byte-for-byte comparisons of
// records below need.
std::array<std::uint8_t, 32> semilla_identidad() {
  std::array<std::uint8_t, 32> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(0xA0 + i);
  return s;
}

// The log supplies the entries, but the day and the world seed have to be passed beside it. They
// must be the ones its root was made from, or the chain no longer starts at raiz().
PartidaFirmada registro(const partida::SesionGaruna& s) {
  return PartidaFirmada::desde_log(s.dia, s.garuna, s.escritor.log());
}

// A daily match with three waits: the reference file of the tests below.
PartidaFirmada tres_esperas() {
  auto s = partida::SesionGaruna::nueva(DIA, semilla_identidad());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.jugar(Jugada::Esperar), Resultado::Aceptada);
  return registro(s);
}

TEST(PartidaFirmada, BytesDelArchivo) {
  auto vacia = partida::SesionGaruna::nueva(DIA, semilla_identidad());
  const Bytes sin_jugadas = registro(vacia).bytes();
  // version 1, date in 4 varint bytes, a daily seed in 9, the key, count 0.
  EXPECT_EQ(sin_jugadas.size(), 1u + 4 + 9 + 32 + 1);
  EXPECT_EQ(sin_jugadas.back(), 0x00);

  const PartidaFirmada p = tres_esperas();
  const Bytes bytes = p.bytes();
  // 47 bytes of header and count plus three entries of 100 each: 1 for seq, 32 for the previous
  // hash, 1 + 1 for the payload and 1 + 64 for the signature.
  ASSERT_EQ(bytes.size(), 347u);
  EXPECT_EQ(bytes[0], 0x01);
  // The first entry: seq 0, the genesis root, payload length 1 and the move,
  // signature length 64 and its bytes.
  const std::size_t e0 = 1 + 4 + 9 + 32 + 1;
  EXPECT_EQ(bytes[e0], 0x00);
  const auto raiz = p.raiz();
  EXPECT_TRUE(std::equal(raiz.begin(), raiz.end(), bytes.begin() + e0 + 1));
  EXPECT_EQ(bytes[e0 + 33], 0x01);
  EXPECT_EQ(bytes[e0 + 34], 0x04);
  EXPECT_EQ(bytes[e0 + 35], 0x40);

  auto leido = PartidaFirmada::leer(bytes);
  ASSERT_TRUE(leido);
  EXPECT_EQ(*leido, p);
}

// The first entry points at the root and each later one at the hash of the entry before it, so no
// entry can be moved or altered without breaking a link or a signature.
TEST(PartidaFirmada, CadenaDesdeLaRaiz) {
  const PartidaFirmada p = tres_esperas();
  auto log = p.a_log();
  ASSERT_TRUE(log);
  EXPECT_EQ(p.entradas[0].prev, p.raiz());
  for (std::size_t i = 1; i < p.entradas.size(); ++i) {
    EXPECT_EQ(p.entradas[i].prev, log->entradas[i - 1].hash());
  }
  EXPECT_TRUE(log->verificar_desde(p.raiz()));
}

TEST(PartidaFirmada, EsquemaDe) {
  struct Caso {
    Bytes payload;
    std::optional<std::uint32_t> valor;
  };
  // Each byte carries 7 bits, lowest first, and a set top bit announces another byte: 0x80, 0x01
  // is 0 + (1 << 7) = 128. Five bytes are enough for 32 bits, so a fifth byte that still announces
  // another is refused, as is input that ends too soon.
  const std::vector<Caso> casos{
      {{0x05}, 5},
      {{0x80, 0x01}, 128},
      {{0x80}, std::nullopt},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 4294967295u},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 4294967295u},  // bits above 31 fall off
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, std::nullopt},
      {{}, std::nullopt},
      {{0x03, 0x99}, 3},  // bytes after the number are ignored
  };
  for (const auto& c : casos) EXPECT_EQ(PartidaFirmada::esquema_de(c.payload), c.valor);
}

// Each change to a valid record, and what checking it must answer.
TEST(PartidaFirmada, MutacionesYSuFallo) {
  const PartidaFirmada buena = tres_esperas();
  struct Caso {
    const char* nombre;
    void (*cambiar)(PartidaFirmada&);
    std::optional<ErrorLog> a_log;      // the failure of a_log, if any
    std::optional<ErrorLog> verificar;  // else the failure of verificar_desde(raiz)
  };
  // Day, seed and version feed the root, so changing them leaves the signatures intact but breaks
  // the link of entry 0. Swapped entries break both sequence and link, and the sequence is
  // reported first. The hash of an entry leaves out its signature, so a flipped signature bit does
  // not disturb the chain. The altered move is in the last entry, which has no successor whose
  // link could break.
  const std::vector<Caso> casos{
      {"firma de 63 bytes", [](PartidaFirmada& p) { p.entradas[1].firma.pop_back(); }, ErrorLog::FirmaInvalida, {}},
      {"firma de 65 bytes", [](PartidaFirmada& p) { p.entradas[2].firma.push_back(0); }, ErrorLog::FirmaInvalida, {}},
      {"otro dia", [](PartidaFirmada& p) { p.dia += 1; }, {}, ErrorLog::PrevioRoto},
      {"otra semilla", [](PartidaFirmada& p) { p.garuna ^= 1; }, {}, ErrorLog::PrevioRoto},
      {"version 2", [](PartidaFirmada& p) { p.version = 2; }, {}, ErrorLog::PrevioRoto},
      {"entradas cambiadas",
       [](PartidaFirmada& p) { std::swap(p.entradas[0], p.entradas[1]); },
       {},
       ErrorLog::SecuenciaRota},
      {"un bit de firma", [](PartidaFirmada& p) { p.entradas[1].firma[10] ^= 0x01; }, {}, ErrorLog::FirmaInvalida},
      {"otra jugada", [](PartidaFirmada& p) { p.entradas[2].payload = {0x06}; }, {}, ErrorLog::FirmaInvalida},
      {"otro autor",
       [](PartidaFirmada& p) {
         p.autor = tembra_core::Keypair::from_seed(std::array<std::uint8_t, 32>{}).public_key();
       },
       {},
       ErrorLog::FirmaInvalida},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    PartidaFirmada p = buena;
    c.cambiar(p);
    auto log = p.a_log();
    // A signature of the wrong length already stops the conversion, so there is no log left to
    // verify.
    if (c.a_log) {
      ASSERT_FALSE(log);
      EXPECT_EQ(log.error(), *c.a_log);
      continue;
    }
    ASSERT_TRUE(log);
    auto v = log->verificar_desde(p.raiz());
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), *c.verificar);
    // The full check must report the same log error as the direct verification, not one of its
    // own.
    auto comprobado = partida::comprobar(p);
    ASSERT_FALSE(comprobado);
    // A version the game does not write is refused before its log is looked at.
    const auto causa =
        p.version == 1 ? partida::FalloComprobacion::Causa::Log : partida::FalloComprobacion::Causa::Version;
    EXPECT_EQ(comprobado.error().causa, causa);
    if (causa == partida::FalloComprobacion::Causa::Log) {
      EXPECT_EQ(comprobado.error().error, *c.verificar);
    }
  }
}

TEST(PartidaFirmada, LecturaDeBytesMalos) {
  const Bytes bytes = tres_esperas().bytes();
  // Cut at every position: a clear failure, never a crash.
  for (std::size_t corte = 0; corte < bytes.size(); ++corte) {
    // Covers every proper prefix, including the empty one, so each field of the header and of the
    // entries is cut at least once.
    auto r = PartidaFirmada::leer(std::span(bytes).first(corte));
    ASSERT_FALSE(r) << corte;
    EXPECT_EQ(r.error().causa, plat::compact::Error::Truncated);
  }
  // Trailing bytes are ignored.
  Bytes con_cola = bytes;
  con_cola.push_back(0xEE);
  EXPECT_TRUE(PartidaFirmada::leer(con_cola));
  // An entry count of 2^64 - 1 with little behind it fails without allocating.
  Bytes enorme(bytes.begin(), bytes.begin() + 1 + 4 + 9 + 32);
  enorme.insert(enorme.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00});
  auto r = PartidaFirmada::leer(enorme);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().causa, plat::compact::Error::Truncated);
  // The header takes 46 bytes and the count 10, so the first entry starts at byte 56. Only one
  // byte follows, enough for its seq and nothing more.
  EXPECT_EQ(r.error().texto(), "partida: entrada truncada en el byte 56");
}

// Records signed by a real writer that hold what the game never logs: the
// check refuses each one at the entry, or the header, that the game could not
// have written.
TEST(PartidaFirmada, ComprobarRechazaLoQueElJuegoNoEscribe) {
  using Causa = partida::FalloComprobacion::Causa;
  const std::uint64_t garuna = azar::garuna_del_dia(DIA);
  // Builds a record whose chain and signatures hold, so that a refusal can only come from the
  // header or from what the entries say.
  const auto firmado = [&](std::uint16_t version, const std::vector<Bytes>& payloads) {
    auto escritor = partida::escritor_de_partida(semilla_identidad(), partida::raiz_genesis(version, DIA, garuna));
    for (const Bytes& b : payloads) escritor.anexar(b);
    PartidaFirmada p = PartidaFirmada::desde_log(DIA, garuna, escritor.log());
    // The version must equal the one used for the root above; otherwise the chain would fail at
    // entry 0 and hide the cause under test.
    p.version = version;
    return p;
  };
  // A match starts with 120 turns and a wait costs one, so entries 0 to 119 use them all and a
  // further one, entry 120, comes after the end.
  const std::vector<Bytes> esperas_hasta_el_final(120, Bytes{0x04});
  std::vector<Bytes> una_de_mas = esperas_hasta_el_final;
  una_de_mas.push_back({0x04});
  // With no entries there is no signature to fail, so the refusal has to come from the author
  // field itself.
  PartidaFirmada autor_cero = firmado(1, {});
  autor_cero.autor = {};
  const struct {
    const char* nombre;
    PartidaFirmada partida;
    Causa causa;
    std::uint64_t entrada;
  } casos[] = {
      {"un valor que no es jugada", firmado(1, {{0x04}, {0x06}}), Causa::NoEsJugada, 1},
      {"una entrada vacia", firmado(1, {{}}), Causa::NoEsJugada, 0},
      {"dos bytes", firmado(1, {{0x04}, {0x04}, {0x04, 0x01}}), Causa::NoEsJugada, 2},
      {"una jugada tras el final", firmado(1, una_de_mas), Causa::TrasElFinal, 120},
      {"version 2 firmada desde su raiz", firmado(2, {{0x04}}), Causa::Version, 0},
      {"version 2 sin jugadas", firmado(2, {}), Causa::Version, 0},
      {"el autor de ceros", autor_cero, Causa::Autor, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto comprobado = partida::comprobar(c.partida);
    ASSERT_FALSE(comprobado);
    EXPECT_EQ(comprobado.error().causa, c.causa);
    // Entries count from 0. For a fault in the header there is no entry to name, and the field is
    // 0.
    EXPECT_EQ(comprobado.error().entrada, c.entrada);
  }
  // The match that ends with its 120th turn is the game's own.
  const auto hasta_el_final = partida::comprobar(firmado(1, esperas_hasta_el_final));
  ASSERT_TRUE(hasta_el_final);
  EXPECT_TRUE(hasta_el_final->terminado);
}

// A move the rules refuse, signed among accepted ones: walking right until
// the border or a block stops the player.
TEST(PartidaFirmada, ComprobarRechazaUnaJugadaIlegal) {
  const std::uint64_t garuna = azar::garuna_del_dia(DIA);
  auto motor = juego::motor::Garuna::nuevo(garuna);
  auto escritor = partida::escritor_de_partida(semilla_identidad(), partida::raiz_genesis(1, DIA, garuna));
  Resultado r = Resultado::Aceptada;
  // The engine runs beside the writer only to find out when the rules refuse. The refused move is
  // signed too before the loop ends, so it is the last entry, with a valid signature.
  for (int i = 0; i < 8 && r == Resultado::Aceptada; ++i) {
    r = motor.aplicar(Jugada::Derecha);
    escritor.anexar({static_cast<std::uint8_t>(Jugada::Derecha)});
  }
  ASSERT_EQ(r, Resultado::Ilegal);
  const auto comprobado = partida::comprobar(PartidaFirmada::desde_log(DIA, garuna, escritor.log()));
  ASSERT_FALSE(comprobado);
  EXPECT_EQ(comprobado.error().causa, partida::FalloComprobacion::Causa::Rechazada);
  EXPECT_EQ(comprobado.error().entrada, escritor.log().entradas.size() - 1);
  EXPECT_EQ(comprobado.error().texto(),
            "partida: entrada " + std::to_string(comprobado.error().entrada) + ": jugada rechazada por las reglas");
}

TEST(PartidaFirmada, ReproducirGanaPisoTrasPisoYDaElMismoArchivo) {
  const auto id = semilla_identidad();
  // The starting level comes from the top three bits, which the mask keeps at zero. The world
  // starts at level 0 and its floors 0, 1 and 2 are generated at levels 0, 1 and 2.
  const std::uint64_t garuna = 0x1234'5678'9ABC'DEF0ULL & 0x1FFF'FFFF'FFFF'FFFFULL;
  auto s = partida::SesionGaruna::con_garuna(DIA, id, garuna);
  std::vector<Jugada> jugadas;
  for (std::uint32_t k = 0; k < 3; ++k) {
    const auto generado = juego::generador::generar_piso(
        azar::semilla_de_piso(garuna, k), 80, juego::generador::nivel_de(juego::motor::nivel_base(garuna) + k));
    // The generator returns a winning sequence for its own floor only, so the session must stand
    // on that same floor before the moves are played. The last of them wins it and brings in the
    // next floor.
    ASSERT_EQ(s.motor.actual, generado.piso);
    for (auto j : generado.jugadas) {
      ASSERT_EQ(s.jugar(j), Resultado::Aceptada);
      jugadas.push_back(j);
    }
    EXPECT_EQ(s.motor.ganados, k + 1);
  }
  const Bytes archivo = registro(s).bytes();

  // Replaying the same moves with the same identity must give identical bytes, which holds only if
  // neither signing nor the record draws on chance or the clock.
  auto otra = partida::SesionGaruna::con_garuna(DIA, id, garuna);
  for (auto j : jugadas) ASSERT_EQ(otra.jugar(j), Resultado::Aceptada);
  EXPECT_EQ(registro(otra).bytes(), archivo);

  auto comprobado = partida::comprobar(*PartidaFirmada::leer(archivo));
  // The check replays the whole match from the record alone, so floors won and bonus come out of
  // the moves and are not read from the file.
  ASSERT_TRUE(comprobado);
  EXPECT_EQ(comprobado->ganados, 3u);
  EXPECT_EQ(comprobado->bonus, s.motor.bonus);
}

class ArchivoTemporal : public ::testing::Test {
 protected:
  // Opening the stream this way empties an existing file, and the temporary stream closes at the
  // end of the statement, so the bytes are on disk before a tool is started on them.
  void escribir(const std::filesystem::path& ruta, std::span<const std::uint8_t> b) {
    std::ofstream(ruta, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }

  plat::testing::TempDir dir_{"partida-test"};
};

TEST_F(ArchivoTemporal, GuardarReemplazaElArchivoEntero) {
  const auto ruta = dir_ / "tolvex-garuna-20250101.obj";
  escribir(ruta, Bytes(5000, 0xAB));  // an older, longer file
  const PartidaFirmada p = tres_esperas();
  auto escritos = p.guardar(ruta);
  ASSERT_TRUE(escritos);
  EXPECT_EQ(*escritos, 347u);
  // The size has to be checked separately: reading ignores trailing bytes, so leftovers of the
  // 5000-byte file would pass the comparison below.
  EXPECT_EQ(std::filesystem::file_size(ruta), 347u);
  EXPECT_EQ(*PartidaFirmada::leer(*plat::files::read_file(ruta)), p);
}

// The file checked by tools that share no code with ours: every entry digest
// recomputed by b3sum, every signature verified by openssl under the file's
// own author key, and that key compared with the identity seed's.
TEST_F(ArchivoTemporal, ComprobacionExterna) {
  REQUIRE_OR_SKIP(plat::testing::have_tool("b3sum") && plat::testing::have_tool("openssl"),
                  "b3sum or openssl missing (scripts/setup installs them)");
  const PartidaFirmada p = tres_esperas();
  EXPECT_EQ(p.autor, tembra_core::Keypair::from_seed(semilla_identidad()).public_key());

  // Fixed DER prefix for the raw 32-byte author key, since openssl is told below to read a public
  // key in DER form.
  Bytes clave_der{0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
  clave_der.insert(clave_der.end(), p.autor.begin(), p.autor.end());
  const auto clave = dir_ / "autor.der";
  escribir(clave, clave_der);

  std::array<std::uint8_t, 32> previo = p.raiz();
  for (const auto& e : p.entradas) {
    SCOPED_TRACE(e.seq);
    EXPECT_EQ(e.prev, previo);
    Bytes entrada;
    // The digest covers seq as 8 bytes, lowest first, then the previous hash and the payload. This
    // differs from the file, where seq is a varint and the payload has a length before it.
    for (int i = 0; i < 8; ++i) entrada.push_back(static_cast<std::uint8_t>(e.seq >> (8 * i)));
    entrada.insert(entrada.end(), e.prev.begin(), e.prev.end());
    entrada.insert(entrada.end(), e.payload.begin(), e.payload.end());
    const auto datos = dir_ / "entrada.bin";
    escribir(datos, entrada);
    const auto b3sum = plat::testing::run_tool({"b3sum", "--no-names", datos.string()});
    ASSERT_EQ(b3sum.exit_code, 0) << b3sum.err;
    std::array<std::uint8_t, 32> resumen{};
    // The output ends in a newline, so just the 64 hex digits, 32 bytes, are parsed.
    ASSERT_TRUE(plat::base::parse_hex_into(std::string_view(b3sum.out).substr(0, 64), resumen)) << b3sum.out;

    const auto mensaje = dir_ / "resumen.bin";
    const auto firma = dir_ / "firma.bin";
    // The signed message is the 32-byte digest, not the entry itself.
    escribir(mensaje, resumen);
    escribir(firma, e.firma);
    const auto openssl = plat::testing::run_tool({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", clave.string(),
                                                  "-keyform", "DER", "-rawin", "-in", mensaje.string(), "-sigfile",
                                                  firma.string()});
    // Both output streams are searched, so the check does not depend on which one openssl prints
    // its verdict to.
    EXPECT_NE((openssl.out + openssl.err).find("Signature Verified Successfully"), std::string::npos)
        << openssl.out << openssl.err;
    // The next link is compared with the digest b3sum computed, so the whole chain is confirmed
    // without our own hash function.
    previo = resumen;
  }
}

}  // namespace
