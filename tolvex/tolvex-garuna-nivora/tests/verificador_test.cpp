// The verification tool: what a good match file proves, and every way a
// file that was changed, cut or extended is refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apoyo.hpp"
#include "plat/testing/testing.hpp"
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
SesionGaruna jugada(const std::vector<std::uint8_t>& jugadas) {
  auto sesion = SesionGaruna::con_garuna(FECHA, identidad().bytes(), garuna_del_dia(FECHA));
  for (const std::uint8_t j : jugadas) EXPECT_EQ(sesion.jugar(static_cast<Jugada>(j)), Resultado::Aceptada);
  return sesion;
}

PartidaFirmada registro(const SesionGaruna& sesion) {
  return PartidaFirmada::desde_log(sesion.dia, sesion.garuna, sesion.escritor.log());
}

// The smallest file with a move in it: one wait.
std::vector<std::uint8_t> archivo_de_una_jugada() { return registro(jugada({4})).bytes(); }

TEST(Verificador, AWonFloorIsReportedWithItsAuthorDateWorldMovesAndScore) {
  const auto ganadoras = jugadas_que_ganan(garuna_del_dia(FECHA), 0);
  const SesionGaruna sesion = jugada(ganadoras);
  ASSERT_EQ(sesion.motor.ganados, 1u);

  const auto informe = verificar(registro(sesion).bytes());
  ASSERT_TRUE(informe) << informe.error();
  EXPECT_EQ(informe->autor.size(), 64u);
  EXPECT_TRUE(informe->autor.starts_with("d75a980182b10ab7")) << informe->autor;
  EXPECT_EQ(informe->fecha, FECHA);
  EXPECT_EQ(informe->garuna, garuna_del_dia(FECHA));
  EXPECT_EQ(informe->jugadas, ganadoras.size());
  EXPECT_EQ(informe->ganados, 1u);
  EXPECT_EQ(informe->puntaje, 1000u + sesion.motor.bonus);
  EXPECT_GT(sesion.motor.bonus, 0u);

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
  ASSERT_EQ(original.size(), 1u + 4 + 9 + 32 + 1 + 100);
  ASSERT_TRUE(verificar(original));
  for (std::size_t i = 0; i < original.size(); ++i) {
    for (const std::uint8_t mascara : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
      auto cambiado = original;
      cambiado[i] ^= mascara;
      EXPECT_FALSE(verificar(cambiado)) << "byte " << i << " xor " << int{mascara};
    }
  }
}

TEST(Verificador, EveryCutOfAFileIsRefused) {
  const auto original = archivo_de_una_jugada();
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
  void (*aplicar)(PartidaFirmada&);
  std::string_view motivo;
};

const Cambio CAMBIOS[] = {
    {"a signature byte", [](PartidaFirmada& p) { p.entradas[1].firma[10] ^= 1; }, "partida: firma invalida"},
    {"a move under its signature", [](PartidaFirmada& p) { p.entradas[0].payload[0] = 0; },
     "partida: firma invalida"},
    {"another author", [](PartidaFirmada& p) { p.autor[0] ^= 1; }, "partida: firma invalida"},
    {"a short signature", [](PartidaFirmada& p) { p.entradas[1].firma.pop_back(); }, "partida: firma invalida"},
    {"the chain", [](PartidaFirmada& p) { p.entradas[1].prev[0] ^= 1; }, "partida: previo roto"},
    {"another date", [](PartidaFirmada& p) { p.dia += 1; }, "partida: previo roto"},
    {"another world", [](PartidaFirmada& p) { p.garuna += 1; }, "partida: previo roto"},
    {"the entries swapped", [](PartidaFirmada& p) { std::swap(p.entradas[0], p.entradas[1]); },
     "partida: secuencia rota"},
    {"an entry dropped", [](PartidaFirmada& p) { p.entradas.erase(p.entradas.begin()); }, "partida: secuencia rota"},
};

TEST(Verificador, EachFaultIsNamed) {
  const PartidaFirmada bueno = registro(jugada({4, 4}));
  for (const Cambio& cambio : CAMBIOS) {
    PartidaFirmada p = bueno;
    cambio.aplicar(p);
    const auto informe = verificar(p.bytes());
    ASSERT_FALSE(informe) << cambio.nombre;
    EXPECT_EQ(informe.error(), cambio.motivo) << cambio.nombre;
  }
}

TEST(Verificador, TheFileIsOneRecordAndNothingMore) {
  auto largo = archivo_de_una_jugada();
  const std::size_t n = largo.size();
  largo.push_back(0);
  EXPECT_EQ(verificar(largo).error(), "partida: 1 bytes sobrantes desde el byte " + std::to_string(n));

  // A second copy of the record behind the first.
  auto doble = archivo_de_una_jugada();
  doble.insert(doble.end(), doble.begin(), doble.end());
  EXPECT_EQ(verificar(doble).error(), "partida: " + std::to_string(n) + " bytes sobrantes desde el byte " +
                                          std::to_string(n));

  // The version 1 written as 81 00: the same number, not the record's encoding.
  auto ancho = archivo_de_una_jugada();
  ancho[0] = 0x81;
  ancho.insert(ancho.begin() + 1, 0x00);
  EXPECT_EQ(verificar(ancho).error(), "partida: numero escrito en forma no minima");
}

// The program itself, as a player runs it.
class Programa : public EnCarpeta {
 protected:
  static plat::testing::ToolResult verificar_archivo(std::vector<std::string> argumentos) {
    argumentos.insert(argumentos.begin(), VERIFY_BIN);
    return plat::testing::run_tool(std::move(argumentos));
  }
};

TEST_F(Programa, AGoodFileEndsWithZeroAndItsReport) {
  escribir("partida.obj", archivo_de_una_jugada());
  const auto r = verificar_archivo({"partida.obj"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, verificador::texto(*verificar(archivo_de_una_jugada())));
}

TEST_F(Programa, ABadFileEndsWithOneAndOneLineOnStandardError) {
  auto bytes = archivo_de_una_jugada();
  bytes.back() ^= 0x40;
  escribir("partida.obj", bytes);
  std::filesystem::create_directory("carpeta");
  const struct {
    std::vector<std::string> argumentos;
    int estado;
    std::string error;
  } casos[] = {
      {{"partida.obj"}, 1,
       "tolvex-garuna-verify: partida.obj no es una partida valida: partida: firma invalida\n"},
      {{"falta.obj"}, 1, "tolvex-garuna-verify: no pude leer falta.obj: No such file or directory\n"},
      {{"carpeta"}, 1, "tolvex-garuna-verify: no pude leer carpeta: no es un archivo regular\n"},
      {{}, 2, "uso: tolvex-garuna-verify <archivo de partida>\n"},
      {{"a.obj", "b.obj"}, 2, "uso: tolvex-garuna-verify <archivo de partida>\n"},
  };
  for (const auto& caso : casos) {
    const auto r = verificar_archivo(caso.argumentos);
    EXPECT_EQ(r.exit_code, caso.estado) << caso.error;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, caso.error);
  }
}

TEST_F(Programa, EveryByteFlippedEndsWithOneWithoutACrash) {
  const auto original = archivo_de_una_jugada();
  for (std::size_t i = 0; i < original.size(); ++i) {
    auto cambiado = original;
    cambiado[i] ^= 0xFF;
    escribir("cambiado.obj", cambiado);
    const auto r = verificar_archivo({"cambiado.obj"});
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
  salida.setstate(std::ios::badbit);
  std::ostringstream errores;
  const std::string argumento = ruta.string();
  const std::string_view argumentos[] = {argumento};
  EXPECT_EQ(verificador::ejecutar(argumentos, salida, errores), 1);
  EXPECT_EQ(errores.str(), "tolvex-garuna-verify: no pude escribir el informe\n");
}

}  // namespace
}  // namespace tolvex_garuna_nivora
