// The verification tool: what a good match file proves, and every way a
// file that was changed, cut or extended is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apoyo.hpp"
#include "plat/compact/compact.hpp"
#include "plat/testing/testing.hpp"
#include "tembra_core/keypair.hpp"
#include "tolvex_garuna_cli/hex.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_core/partida/sesion.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "verificador.hpp"

namespace tolvex_garuna_nivora {
namespace {

using namespace prueba;
using tolvex_garuna_core::juego::piso::Jugada;
using tolvex_garuna_core::partida::PartidaFirmada;
using tolvex_garuna_core::partida::Resultado;
using verificador::verificar;

// The day's match of FECHA after `jugadas` (each one must be accepted).
SesionGaruna jugada(const std::vector<Jugada>& jugadas) {
  // A refused move is reported but does not stop the loop, and the session is returned even so. A
  // test that needs a certain state has to assert it, as the won-floor test does with `ganados`.
  auto sesion = SesionGaruna::con_garuna(FECHA, identidad().bytes(), garuna_del_dia(FECHA));
  for (const Jugada j : jugadas) EXPECT_EQ(sesion.jugar(j), Resultado::Aceptada);
  return sesion;
}

// The header's date and world must be the ones the log's chain was started from: the first entry's
// `prev` depends on them, so a header with another date or world is refused as "previo roto".
PartidaFirmada registro(const SesionGaruna& sesion) {
  return PartidaFirmada::desde_log(sesion.dia, sesion.garuna, sesion.escritor.log());
}

// The smallest file with a move in it: one wait.
std::vector<std::uint8_t> archivo_de_una_jugada() { return registro(jugada({Jugada::Esperar})).bytes(); }

TEST(Verificador, AWonFloorIsReportedWithItsAuthorDateWorldMovesAndScore) {
  const auto ganadoras = jugadas_que_ganan(garuna_del_dia(FECHA), 0);
  const SesionGaruna sesion = jugada(ganadoras);
  // The expected report below is built for exactly one won floor, so a list of moves that wins
  // none or two has to stop the test here.
  ASSERT_EQ(sesion.motor.ganados, 1u);

  const auto informe = verificar(registro(sesion).bytes());
  ASSERT_TRUE(informe) << informe.error();
  EXPECT_EQ(informe->autor.size(), 64u);
  // The first 16 of the 64 hex digits, that is 8 of the key's 32 bytes, tie the report to the key
  // that signed and not just to a text of the right length.
  EXPECT_TRUE(informe->autor.starts_with("d75a980182b10ab7")) << informe->autor;
  EXPECT_EQ(informe->fecha, FECHA);
  EXPECT_EQ(informe->garuna, garuna_del_dia(FECHA));
  EXPECT_EQ(informe->jugadas, ganadoras.size());
  EXPECT_EQ(informe->ganados, 1u);
  EXPECT_EQ(informe->puntaje, 1000u + sesion.motor.bonus);
  // With a bonus of 0 the score line above would also hold for a report that forgot the bonus, so
  // the chosen moves must earn one.
  EXPECT_GT(sesion.motor.bonus, 0u);

  // The whole text is compared, line ends and the three spaces before "puntaje" included, because
  // the program prints this same text as its output.
  EXPECT_EQ(verificador::texto(*informe),
            "partida valida\n"
            "autor " + informe->autor + "\n"
            "fecha 20250101\n"
            "mundo " + std::to_string(garuna_del_dia(FECHA)) + "\n"
            "jugadas " + std::to_string(ganadoras.size()) + "\n"
            "pisos ganados 1   puntaje " + std::to_string(1000 + sesion.motor.bonus) + "\n");
}

TEST(Verificador, AMatchWithoutMovesChecksWithScoreZero) {
  const auto informe = verificar(registro(jugada({})).bytes());
  ASSERT_TRUE(informe) << informe.error();
  EXPECT_EQ(informe->jugadas, 0u);
  EXPECT_EQ(informe->puntaje, 0u);
}

TEST(Verificador, EveryByteOfAFileChangedInAnyBitIsRefused) {
  const auto original = archivo_de_una_jugada();
  // 147 bytes: version 1, date 4, world 9, author 32, number of entries 1, and 100 for the entry,
  // whose last 64 are the signature. The header is thus 47 bytes, which the cuts at 46 and 47
  // further down rely on.
  ASSERT_EQ(original.size(), 1u + 4 + 9 + 32 + 1 + 100);
  // The untouched file has to check first; otherwise the refusals below would say nothing about
  // the changed bits.
  ASSERT_TRUE(verificar(original));
  for (std::size_t i = 0; i < original.size(); ++i) {
    // Each single bit alone, then all eight together: 9 masks on 147 bytes give 1323 files.
    for (const std::uint8_t mascara : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
      auto cambiado = original;
      cambiado[i] ^= mascara;
      // The mask goes out as an int because a uint8_t would be printed as a character.
      EXPECT_FALSE(verificar(cambiado)) << "byte " << i << " xor " << int{mascara};
    }
  }
}

TEST(Verificador, EveryCutOfAFileIsRefused) {
  const auto original = archivo_de_una_jugada();
  // Starts with the empty file and ends one byte short, so the whole file, which is valid, is left
  // out.
  for (std::size_t n = 0; n < original.size(); ++n) {
    const auto informe = verificar(std::span(original).first(n));
    ASSERT_FALSE(informe) << n << " bytes";
    EXPECT_TRUE(informe.error().starts_with("partida: ")) << informe.error();
  }
  // The signature's length is checked against what is left before it is read.
  EXPECT_EQ(verificar(std::span(original).first(original.size() - 1)).error(),
            "partida: entrada truncada en el byte " + std::to_string(original.size() - 64));
}

// One thing changed in a good two-move record, and the reason it fails.
struct Cambio {
  std::string_view nombre;
  // A plain function pointer, so the lambdas in the table can capture nothing; each one edits the
  // record it is given in place.
  void (*aplicar)(PartidaFirmada&);
  std::string_view motivo;
};

// The reasons also show which check speaks first. Swapped entries break both the numbering and the
// chain, and the numbering is named. Dropping the first entry puts the one written for position 1
// at position 0. Another date or world leaves the entries alone but changes the root the first
// `prev` must match, so the chain is named. A signature of 63 bytes still decodes, since its
// length is written before it, and fails as a signature.
const Cambio CAMBIOS[] = {
    {"a signature byte", [](PartidaFirmada& p) { p.entradas[1].firma[10] ^= 1; }, "partida: firma invalida"},
    {"a move under its signature", [](PartidaFirmada& p) { p.entradas[0].payload[0] = 0; }, "partida: firma invalida"},
    {"another author",
     [](PartidaFirmada& p) { p.autor = tembra_core::Keypair::from_seed(std::array<std::uint8_t, 32>{}).public_key(); },
     "partida: firma invalida"},
    {"an author that is no key", [](PartidaFirmada& p) { p.autor = {}; },
     "partida: el autor no es una clave ed25519 valida"},
    {"a short signature", [](PartidaFirmada& p) { p.entradas[1].firma.pop_back(); }, "partida: firma invalida"},
    {"the chain", [](PartidaFirmada& p) { p.entradas[1].prev[0] ^= 1; }, "partida: previo roto"},
    {"another date", [](PartidaFirmada& p) { p.dia += 1; }, "partida: previo roto"},
    {"another world", [](PartidaFirmada& p) { p.garuna += 1; }, "partida: previo roto"},
    {"the entries swapped", [](PartidaFirmada& p) { std::swap(p.entradas[0], p.entradas[1]); },
     "partida: secuencia rota"},
    {"an entry dropped", [](PartidaFirmada& p) { p.entradas.erase(p.entradas.begin()); }, "partida: secuencia rota"},
};

TEST(Verificador, EachFaultIsNamed) {
  // Two moves, because the table reaches for `entradas[1]`, swaps the pair and drops the first
  // one.
  const PartidaFirmada bueno = registro(jugada({Jugada::Esperar, Jugada::Esperar}));
  for (const Cambio& cambio : CAMBIOS) {
    // A fresh copy for each row, so that one fault does not hide behind the one before it.
    PartidaFirmada p = bueno;
    cambio.aplicar(p);
    // The changed record is encoded again, so its lengths and counts agree and the refusal comes
    // from the checks on its contents, not from a truncated read.
    const auto informe = verificar(p.bytes());
    ASSERT_FALSE(informe) << cambio.nombre;
    EXPECT_EQ(informe.error(), cambio.motivo) << cambio.nombre;
  }
}

TEST(Verificador, TheFileIsOneRecordAndNothingMore) {
  auto largo = archivo_de_una_jugada();
  const std::size_t n = largo.size();
  // One byte more, even a zero, is counted and located: here the surplus starts at byte 147, right
  // after the record.
  largo.push_back(0);
  EXPECT_EQ(verificar(largo).error(), "partida: 1 bytes sobrantes desde el byte " + std::to_string(n));

  // A second copy of the record behind the first.
  auto doble = archivo_de_una_jugada();
  doble.insert(doble.end(), doble.begin(), doble.end());
  EXPECT_EQ(verificar(doble).error(), "partida: " + std::to_string(n) + " bytes sobrantes desde el byte " +
                                          std::to_string(n));

  // The version 1 written as 81 00: the same number, not the record's encoding.
  auto ancho = archivo_de_una_jugada();
  // The low seven bits still say 1 and the top bit announces a further byte, which adds nothing.
  // Accepting it would give one record two different files.
  ancho[0] = 0x81;
  ancho.insert(ancho.begin() + 1, 0x00);
  EXPECT_EQ(verificar(ancho).error(), "partida: numero escrito en forma no minima");
}

// The program itself, as a player runs it.
class Programa : public EnCarpeta {
 protected:
  // The program's path goes in front of the arguments. File names are passed relative, so the tool
  // has to run in the directory where the fixture's files are written.
  static plat::testing::ToolResult verificar_archivo(std::vector<std::string> argumentos) {
    argumentos.insert(argumentos.begin(), plat::testing::beside_test_binary(VERIFY_BIN).string());
    return plat::testing::run_tool(std::move(argumentos));
  }
};

TEST_F(Programa, AGoodFileEndsWithZeroAndItsReport) {
  escribir("partida.obj", archivo_de_una_jugada());
  const auto r = verificar_archivo({"partida.obj"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The program must print what the library's `texto` gives for the same bytes, with nothing
  // added.
  EXPECT_EQ(r.out, verificador::texto(*verificar(archivo_de_una_jugada())));
}

// A log signed with the test-1 key from the genesis root of `version`, the
// day's date and world, holding `payloads` as they are.
std::vector<std::uint8_t> firmado(std::uint16_t version, const std::vector<std::vector<std::uint8_t>>& payloads) {
  const std::uint64_t garuna = garuna_del_dia(FECHA);
  // The root is made from the same version that goes into the header below. That keeps the chain
  // of a version 2 file whole, and the refusal is then about the version itself.
  auto escritor = tolvex_garuna_core::partida::escritor_de_partida(
      identidad().bytes(), tolvex_garuna_core::partida::raiz_genesis(version, FECHA, garuna));
  // The payloads are appended as raw bytes without passing through the game's rules, which is how
  // a correctly signed log can hold something that is no move.
  for (const auto& p : payloads) escritor.anexar(p);
  PartidaFirmada partida = PartidaFirmada::desde_log(FECHA, garuna, escritor.log());
  partida.version = version;
  return partida.bytes();
}

// The moves of the day's world walking right until the rules refuse one
// (the border or a block), that refused move last.
std::vector<std::vector<std::uint8_t>> a_la_derecha_hasta_el_borde() {
  auto motor = tolvex_garuna_core::juego::motor::Garuna::nuevo(garuna_del_dia(FECHA));
  std::vector<std::vector<std::uint8_t>> jugadas;
  Resultado r = Resultado::Aceptada;
  // The move is stored before its result is tested, so the refused one is the last element: after
  // three accepted steps the list has 4 moves and the refused entry is number 3. The board is 6
  // cells wide, so 8 tries are more than enough.
  while (r == Resultado::Aceptada && jugadas.size() < 8) {
    r = motor.aplicar(Jugada::Derecha);
    jugadas.push_back(plat::compact::to_bytes(Jugada::Derecha));
  }
  // The loop may also end on its limit or on another result; `borde.obj` needs a move refused by
  // the rules.
  EXPECT_EQ(r, Resultado::Ilegal);
  return jugadas;
}

// The report of a file that checks, line by line.
std::string informe(std::string_view primera, std::uint64_t mundo, std::size_t jugadas, std::uint32_t ganados,
                    std::uint64_t puntaje, std::uint32_t fecha = FECHA,
                    std::string_view autor = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a") {
  // The default author is the key `identidad()` signs with, in hex; a file with an invented author
  // passes its own.
  return std::string(primera) + "\n" + "autor " + std::string(autor) + "\n" + "fecha " + std::to_string(fecha) + "\n" +
         "mundo " + std::to_string(mundo) + "\n" + "jugadas " + std::to_string(jugadas) + "\n" + "pisos ganados " +
         std::to_string(ganados) + "   puntaje " + std::to_string(puntaje) + "\n";
}

constexpr std::string_view VALIDA = "partida valida";
// Such a file still ends with status 0, but under this other first line: with no entry there is no
// signature, and the author is just what the header claims.
constexpr std::string_view SIN_JUGADAS = "partida sin jugadas: nada esta firmado y el autor no esta probado";
// Goes to the output with status 0 when help was asked for, and to the errors with status 2 when
// the arguments are wrong.
constexpr std::string_view USO = "uso: tolvex-garuna-verify <archivo de partida>\n";

// `archivo` is the name as the program prints it, so a line feed in it is given here already
// escaped.
std::string rechazo(std::string_view archivo, std::string_view motivo) {
  return "tolvex-garuna-verify: " + std::string(archivo) + " no es una partida valida: " + std::string(motivo) + "\n";
}

// Every kind of file and argument the program meets, with its exit status and
// its exact output: logs signed by the right key that the game can never
// write, files without moves, an oversized file, the game's own files, the
// options and names that must not be taken for what they are not.
TEST_F(Programa, EachFileAndArgumentEndsWithItsStatusAndItsLines) {
  const std::uint64_t dia = garuna_del_dia(FECHA);
  // Written as a raw byte, not through `Jugada`. If 4 stopped being a move, `siete.obj` would be
  // refused at entry 0 and not at entry 1.
  const std::vector<std::uint8_t> espera{4};
  const auto derecha = a_la_derecha_hasta_el_borde();
  // The match ends after 120 of these, so entries 0 to 119 are accepted and entry 120 is the first
  // one too many.
  const std::vector<std::vector<std::uint8_t>> esperas_de_mas(125, espera);

  // The game's own files: no moves, three moves, a won floor.
  const SesionGaruna vacia = jugada({});
  const auto ganadoras = jugadas_que_ganan(dia, 0);
  const SesionGaruna ganada = jugada(ganadoras);
  ASSERT_EQ(ganada.motor.ganados, 1u);
  escribir("propia.obj", registro(vacia).bytes());
  escribir("tres.obj", registro(jugada(std::vector<Jugada>(3, Jugada::Esperar))).bytes());
  escribir("ganada.obj", registro(ganada).bytes());
  escribir("-guion.obj", registro(jugada(std::vector<Jugada>(3, Jugada::Esperar))).bytes());

  // Signed entries that are no move, a refused move, moves after the end.
  escribir("siete.obj", firmado(1, {espera, {7}}));
  // The last payload starts with a good move and has one byte behind it; a reader that stopped
  // after the first byte would accept it.
  escribir("dos-bytes.obj", firmado(1, {espera, espera, {4, 0}}));
  escribir("vacia.obj", firmado(1, {{}}));
  escribir("borde.obj", firmado(1, derecha));
  escribir("de-mas.obj", firmado(1, esperas_de_mas));
  escribir("version-2.obj", firmado(2, {espera}));

  // Files without moves: a made-up header (another valid key), the all-zero
  // author, version 2, and 36 zero bytes.
  PartidaFirmada inventada;
  // A day that does not exist. The program repeats it in its report and ends with 0, since it does
  // not check the calendar.
  inventada.dia = 19990231;
  inventada.garuna = 42;
  inventada.autor = tembra_core::Keypair::from_seed(std::array<std::uint8_t, 32>{7}).public_key();
  escribir("inventada.obj", inventada.bytes());
  PartidaFirmada autor_cero = registro(vacia);
  autor_cero.autor = {};
  escribir("autor-cero.obj", autor_cero.bytes());
  PartidaFirmada version_2 = registro(vacia);
  version_2.version = 2;
  escribir("version-2-vacia.obj", version_2.bytes());
  // 36 is exactly a header of one-byte numbers: 1 + 1 + 1 + 32 + 1. The file therefore decodes
  // completely and is refused for its version 0, not as truncated.
  escribir("ceros.obj", std::vector<std::uint8_t>(36, 0));

  // A good three-move file followed by a gibibyte of holes: refused from its
  // size, never read (the holes take no disk).
  escribir("enorme.obj", registro(jugada(std::vector<Jugada>(3, Jugada::Esperar))).bytes());
  // The size becomes 1073741824 bytes. The real record takes 47 + 3 × 100 = 347, below the 374
  // that the message allows for three moves.
  ASSERT_EQ(::truncate("enorme.obj", off_t{1} << 30), 0);

  // The name holds a line feed, which the program must print as \n in two characters to keep its
  // message on one line.
  escribir("linea\nnueva.obj", firmado(1, {{7}}));
  std::filesystem::create_directory("carpeta");

  const std::string inventada_autor = tolvex_garuna_cli::hex(inventada.autor);
  // Status 0 is a report or the help, 1 a file refused or not readable, 2 wrong arguments.
  // `--help` wins even after a file name. After `--` a leading dash no longer marks an option, so
  // `-guion.obj` is read as a file and `--help` is looked for as one.
  const struct {
    std::vector<std::string> argumentos;
    int estado;
    std::string salida;
    std::string error;
  } casos[] = {
      {{"propia.obj"}, 0, informe(SIN_JUGADAS, dia, 0, 0, 0), ""},
      {{"tres.obj"}, 0, informe(VALIDA, dia, 3, 0, 0), ""},
      {{"ganada.obj"}, 0, informe(VALIDA, dia, ganadoras.size(), 1, 1000 + ganada.motor.bonus), ""},
      {{"siete.obj"}, 1, "", rechazo("siete.obj", "partida: entrada 1: no es una jugada")},
      {{"dos-bytes.obj"}, 1, "", rechazo("dos-bytes.obj", "partida: entrada 2: no es una jugada")},
      {{"vacia.obj"}, 1, "", rechazo("vacia.obj", "partida: entrada 0: no es una jugada")},
      {{"borde.obj"},
       1,
       "",
       rechazo("borde.obj",
               "partida: entrada " + std::to_string(derecha.size() - 1) + ": jugada rechazada por las reglas")},
      {{"de-mas.obj"}, 1, "", rechazo("de-mas.obj", "partida: entrada 120: la partida ya habia terminado")},
      {{"version-2.obj"}, 1, "", rechazo("version-2.obj", "partida: version 2 desconocida (el juego escribe la 1)")},
      {{"inventada.obj"}, 0, informe(SIN_JUGADAS, 42, 0, 0, 0, 19990231, inventada_autor), ""},
      {{"autor-cero.obj"}, 1, "", rechazo("autor-cero.obj", "partida: el autor no es una clave ed25519 valida")},
      {{"version-2-vacia.obj"},
       1,
       "",
       rechazo("version-2-vacia.obj", "partida: version 2 desconocida (el juego escribe la 1)")},
      {{"ceros.obj"}, 1, "", rechazo("ceros.obj", "partida: version 0 desconocida (el juego escribe la 1)")},
      {{"enorme.obj"},
       1,
       "",
       rechazo("enorme.obj",
               "partida: 1073741824 bytes, mas que los 374 que ocupa a lo sumo una partida de 3 jugadas")},
      {{"linea\nnueva.obj"}, 1, "", rechazo("linea\\nnueva.obj", "partida: entrada 0: no es una jugada")},
      {{"falta\x01.obj"}, 1, "", "tolvex-garuna-verify: no pude leer falta\\x01.obj: No such file or directory\n"},
      {{"carpeta"}, 1, "", "tolvex-garuna-verify: no pude leer carpeta: no es un archivo regular\n"},
      {{"--help"}, 0, std::string(USO), ""},
      {{"-h"}, 0, std::string(USO), ""},
      {{"tres.obj", "--help"}, 0, std::string(USO), ""},
      {{"--", "-guion.obj"}, 0, informe(VALIDA, dia, 3, 0, 0), ""},
      {{"--", "--help"}, 1, "", "tolvex-garuna-verify: no pude leer --help: No such file or directory\n"},
      {{"-guion.obj"}, 2, "", std::string(USO)},
      {{"-x", "tres.obj"}, 2, "", std::string(USO)},
      {{"--verbose"}, 2, "", std::string(USO)},
      {{"-"}, 2, "", std::string(USO)},
      {{}, 2, "", std::string(USO)},
      {{"--"}, 2, "", std::string(USO)},
      {{"a.obj", "b.obj"}, 2, "", std::string(USO)},
  };
  for (const auto& caso : casos) {
    // The trace names the case by its last argument; the row without arguments has none, and
    // `back()` on an empty vector is undefined.
    SCOPED_TRACE(caso.argumentos.empty() ? std::string("(none)") : caso.argumentos.back());
    const auto r = verificar_archivo(caso.argumentos);
    EXPECT_EQ(r.exit_code, caso.estado) << r.err;
    EXPECT_EQ(r.out, caso.salida);
    EXPECT_EQ(r.err, caso.error);
  }
}

TEST_F(Programa, EveryByteFlippedEndsWithOneWithoutACrash) {
  const auto original = archivo_de_una_jugada();
  for (std::size_t i = 0; i < original.size(); ++i) {
    auto cambiado = original;
    // One mask is enough here, since each run starts a process; the single bits are tried above
    // without one.
    cambiado[i] ^= 0xFF;
    escribir("cambiado.obj", cambiado);
    const auto r = verificar_archivo({"cambiado.obj"});
    // Exactly 1, so that a run ended by a signal does not pass for a refusal.
    EXPECT_EQ(r.exit_code, 1) << "byte " << i << ": " << r.err;
    EXPECT_EQ(r.out, "") << "byte " << i;
  }
}

TEST_F(Programa, EveryCutOfAFileEndsWithOneWithoutACrash) {
  const auto original = archivo_de_una_jugada();
  // A few cuts through the program itself (the decoder's every cut is above).
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{46}, std::size_t{47}, original.size() - 1}) {
    escribir("corto.obj", std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<long>(n)));
    const auto r = verificar_archivo({"corto.obj"});
    EXPECT_EQ(r.exit_code, 1) << n << " bytes: " << r.err;
    EXPECT_TRUE(r.err.starts_with("tolvex-garuna-verify: corto.obj no es una partida valida: partida: ")) << r.err;
  }
}

TEST(Verificador, AReportThatCannotBeWrittenIsAFailure) {
  plat::testing::TempDir carpeta("verificar");
  const auto ruta = carpeta.path() / "partida.obj";
  escribir(ruta, archivo_de_una_jugada());
  std::ostringstream salida;
  // With `badbit` set beforehand every write is dropped silently, so `ejecutar` has to look at the
  // stream's state to notice. The file itself is good, and the 1 comes from the lost report alone.
  salida.setstate(std::ios::badbit);
  std::ostringstream errores;
  // Kept in a variable because the `string_view` in the next line does not own its characters.
  const std::string argumento = ruta.string();
  const std::string_view argumentos[] = {argumento};
  EXPECT_EQ(verificador::ejecutar(argumentos, salida, errores), 1);
  EXPECT_EQ(errores.str(), "tolvex-garuna-verify: no pude escribir el informe\n");
}

}  // namespace
}  // namespace tolvex_garuna_nivora
