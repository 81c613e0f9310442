// The message handler: moves, files, undo, world switches, camera, panels and ticks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>
#include <thread>

#include "../src/escrituras.hpp"
#include "apoyo.hpp"
#include "plat/compact/compact.hpp"
#include "plat/crash_testing/crash_testing.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/salida.hpp"

namespace tolvex_garuna_nivora {
namespace {

using namespace prueba;
using tolvex_garuna_core::partida::PartidaFirmada;

std::vector<std::uint8_t> bytes_del_log(const Modelo& m) {
  return PartidaFirmada::desde_log(m.sesion.dia, m.sesion.garuna, m.sesion.escritor.log()).bytes();
}

// The first move the current floor refuses after walking up into the border
// or a block; the walk itself is played.
Modelo hasta_un_rechazo(Modelo m) {
  for (int i = 0; i < 12; ++i) {
    m = enviar(std::move(m), Msg::Jugar{Jugada::Arriba});
    if (m.mensaje) return m;
  }
  ADD_FAILURE() << "no refusal found";
  return m;
}

// A legal direction of the current floor (waiting when none).
Jugada legal(const Modelo& m) { return m.motor().actual.movidas_legales().front(); }

// Twelve restarts spend the 120 turns of the first floor and end the match.
Modelo terminada(Modelo m) {
  while (!m.motor().terminado) m = enviar(std::move(m), Msg::Jugar{Jugada::Reiniciar});
  return m;
}

std::string_view nivel_de_nombre(std::uint32_t nivel) {
  return tolvex_garuna_core::juego::generador::nivel_de(nivel).nombre;
}

using Modelos = EnCarpeta;

TEST_F(Modelos, ANewModelStartsWithTheDefaultsAndWritesNothing) {
  const Modelo m = del_dia();
  EXPECT_EQ(m.sesion.garuna, garuna_del_dia(FECHA));
  EXPECT_EQ(texto_de_caja(m), std::to_string(garuna_del_dia(FECHA)));
  EXPECT_EQ(m.garuna(), std::to_string(garuna_del_dia(FECHA)));
  EXPECT_TRUE(m.es_del_dia());
  EXPECT_EQ(m.autor, "d75a980182b10ab7");
  EXPECT_TRUE(m.vista_iso);
  EXPECT_TRUE(m.costado_abierto);
  EXPECT_EQ(m.diente, 0);
  EXPECT_EQ(m.traje, 0);
  EXPECT_EQ(m.camara, Camara{});
  EXPECT_FALSE(m.foco);
  EXPECT_FALSE(m.guardado);
  EXPECT_TRUE(m.jugadas.empty());
  EXPECT_EQ(m.ruta_historial, historial());
  EXPECT_FALSE(std::filesystem::exists(historial()));
  EXPECT_FALSE(std::filesystem::exists("partida.obj"));
}

TEST_F(Modelos, ConGarunaNamesItsFileFromTheDateAndTheSeed) {
  const Modelo cero = Modelo::con_garuna(FECHA, identidad(), 0);
  EXPECT_EQ(cero.salida, std::filesystem::path("tolvex-garuna-20250101-0.obj"));
  EXPECT_FALSE(cero.es_del_dia());
  const Modelo dia = Modelo::con_garuna(FECHA, identidad(), garuna_del_dia(FECHA));
  EXPECT_EQ(dia.salida, archivo_del_mundo(FECHA, garuna_del_dia(FECHA)));
  EXPECT_TRUE(dia.es_del_dia());
}

TEST_F(Modelos, GuardarWritesACheckableMatchAndSaysSo) {
  Modelo m = del_dia();
  m.guardar();
  m.esperar_escrituras();
  const auto bytes = leer("partida.obj");
  EXPECT_EQ(*m.guardado, "partida.obj · 0 jugadas · " + std::to_string(bytes.size()) + " bytes");
  const auto leida = PartidaFirmada::leer(bytes);
  ASSERT_TRUE(leida);
  EXPECT_TRUE(tolvex_garuna_core::partida::comprobar(*leida));
}

TEST_F(Modelos, FailedSavesBecomeTheSaveLine) {
  Modelo m = del_dia("no-existe/partida.obj");
  m.guardar();
  m.esperar_escrituras();
  EXPECT_EQ(*m.guardado, "no pude escribir no-existe/partida.obj: No such file or directory");

  // A folder at the path is named as one and left as it was.
  std::filesystem::create_directory("carpeta");
  m.salida = "carpeta";
  m.guardar();
  m.esperar_escrituras();
  EXPECT_EQ(*m.guardado, "no pude escribir carpeta: es una carpeta");
  EXPECT_TRUE(std::filesystem::is_empty("carpeta"));

  // A link another user planted in a shared sticky folder (lchown needs
  // root) on the way to the path.
  if (::geteuid() == 0) {
    std::filesystem::create_directory("compartida");
    ::chmod("compartida", 01777);
    std::filesystem::create_directory("ajena");
    std::filesystem::create_symlink("../ajena", "compartida/enlace");
    ASSERT_EQ(::lchown("compartida/enlace", 65534, 65534), 0);
    Modelo plantado = del_dia("compartida/enlace/partida.obj");
    plantado.guardar();
    plantado.esperar_escrituras();
    EXPECT_EQ(*plantado.guardado,
              "no pude escribir compartida/enlace/partida.obj: symlink planted by another user in a shared folder, "
              "not followed");
    EXPECT_TRUE(std::filesystem::is_empty("ajena"));
  }

  // The history's folder cannot be made under a regular file.
  escribir("archivo", {1});
  m.ruta_historial = std::filesystem::path("archivo") / "tolvex" / "historial.obj";
  m.anotar_mundos();
  m.esperar_escrituras();
  EXPECT_TRUE(m.guardado->starts_with("no pude anotar el historial: ")) << *m.guardado;
}

TEST_F(Modelos, AnAcceptedMoveIsRecordedSavedAndAnimated) {
  Modelo m = del_dia();
  const Jugada j = legal(m);
  m = enviar(std::move(m), Msg::Jugar{j});
  EXPECT_FALSE(m.mensaje);
  EXPECT_EQ(m.jugadas, (std::vector<Jugada>{j}));
  EXPECT_EQ(*m.guardado, "partida.obj · 1 jugadas · " + std::to_string(leer("partida.obj").size()) + " bytes");
  EXPECT_EQ(leer("partida.obj"), bytes_del_log(m));
  ASSERT_TRUE(m.turno);
  EXPECT_EQ(m.turno->t, 0.0f);
  EXPECT_EQ(m.turno->despues, m.motor().actual);
  EXPECT_FALSE(std::filesystem::exists(historial()));  // no restart, no floor won
}

TEST_F(Modelos, ARefusedMoveOnlySetsTheStatusLine) {
  Modelo m = hasta_un_rechazo(del_dia());
  EXPECT_EQ(m.mensaje, NO_SE_PUEDE);
  const auto archivo = leer("partida.obj");
  const auto jugadas = m.jugadas;
  const auto motor = m.motor().huella();
  m = enviar(std::move(m), Msg::Jugar{Jugada::Arriba});
  EXPECT_EQ(m.mensaje, NO_SE_PUEDE);
  EXPECT_EQ(m.jugadas, jugadas);
  EXPECT_EQ(m.motor().huella(), motor);
  EXPECT_EQ(leer("partida.obj"), archivo);
  EXPECT_FALSE(std::filesystem::exists(historial()));
  // A byte that is no move is refused the same way.
  m = enviar(std::move(m), Msg::Jugar{Jugada{9}});
  EXPECT_EQ(m.mensaje, NO_SE_PUEDE);
  EXPECT_EQ(m.jugadas, jugadas);
  // The next move clears the line.
  m = enviar(std::move(m), Msg::Jugar{Jugada::Esperar});
  EXPECT_FALSE(m.mensaje);
}

TEST_F(Modelos, UndoReplaysAndResignsWithoutTouchingTheFile) {
  Modelo m = del_dia();
  for (int i = 0; i < 6; ++i) m = enviar(std::move(m), Msg::Jugar{i == 3 ? Jugada::Reiniciar : legal(m)});
  const auto jugadas = m.jugadas;
  ASSERT_EQ(jugadas.size(), 6u);
  const auto archivo = leer("partida.obj");
  m.camara.zoom = 2.0;
  m.traje = 2;
  m.foco = true;
  poner_texto_de_caja(m, "12345");

  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_EQ(leer("partida.obj"), archivo);  // the undo itself writes nothing

  Modelo fresco = del_dia();
  for (std::size_t i = 0; i + 1 < jugadas.size(); ++i) fresco = enviar(std::move(fresco), Msg::Jugar{jugadas[i]});
  EXPECT_EQ(bytes_del_log(m), bytes_del_log(fresco));
  EXPECT_EQ(m.motor().huella(), fresco.motor().huella());
  EXPECT_EQ(m.jugadas, std::vector<Jugada>(jugadas.begin(), jugadas.end() - 1));
  EXPECT_EQ(m.salida, std::filesystem::path("partida.obj"));
  // Carried over: camera, suit, the seed box and its focus.
  EXPECT_EQ(m.camara.zoom, 2.0);
  EXPECT_EQ(m.traje, 2);
  EXPECT_TRUE(m.foco);
  EXPECT_EQ(texto_de_caja(m), "12345");
  EXPECT_FALSE(m.turno);
  EXPECT_FALSE(m.guardado);

  // The next accepted move brings the file up to date.
  m = enviar(std::move(m), Msg::Jugar{legal(m)});
  EXPECT_EQ(leer("partida.obj"), bytes_del_log(m));
}

TEST_F(Modelos, UndoOfTheOnlyMoveGivesTheStartAndOfNoneSaysSo) {
  Modelo m = del_dia();
  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_EQ(m.mensaje, NADA_QUE_DESHACER);
  m = enviar(std::move(m), Msg::Jugar{legal(m)});
  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_TRUE(m.jugadas.empty());
  EXPECT_TRUE(m.sesion.escritor.log().entradas.empty());
  EXPECT_EQ(m.motor().huella(), del_dia().motor().huella());
}

// No player reaches it: kept moves that run past the end of the match (120
// waits end it) make the replay refuse one. The undo is then refused in the
// status line and the model stays exactly as it was.
TEST_F(Modelos, AnUndoWhoseReplayIsRefusedLeavesTheModelAsItWas) {
  Modelo m = del_dia();
  m = enviar(std::move(m), Msg::Jugar{legal(m)});
  m.camara.zoom = 2.0;
  const std::vector<Jugada> guardadas(122, Jugada::Esperar);
  m.jugadas = guardadas;
  const auto huella = m.motor().huella();
  const auto log = bytes_del_log(m);
  const auto archivo = leer("partida.obj");

  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_EQ(m.mensaje, NO_SE_PUDO_DESHACER);
  EXPECT_EQ(m.jugadas, guardadas);
  EXPECT_EQ(m.motor().huella(), huella);
  EXPECT_EQ(bytes_del_log(m), log);
  EXPECT_EQ(m.camara.zoom, 2.0);
  EXPECT_EQ(leer("partida.obj"), archivo);
}

TEST_F(Modelos, WinningAFloorRaisesTheBestAndWritesTheHistory) {
  // The world must be in the history for its best count to be kept.
  Modelo m = enviar(del_dia(), Msg::ElegirMundo{garuna_del_dia(FECHA)});
  const std::uint64_t g = m.sesion.garuna;
  const auto figura = m.motor().actual.figura;
  std::filesystem::remove(historial());
  for (const Jugada j : jugadas_que_ganan(g, 0)) {
    ASSERT_FALSE(std::filesystem::exists(historial()));  // plain moves write no history
    m = enviar(std::move(m), Msg::Jugar{j});
  }
  ASSERT_EQ(m.motor().ganados, 1u);
  EXPECT_EQ(m.mejor, 1u);
  EXPECT_FLOAT_EQ(m.festejo, 1.6f);
  ASSERT_TRUE(m.piso_ganado);
  EXPECT_EQ(m.piso_ganado->figura, figura);
  EXPECT_EQ(m.piso_ganado->ganados, 1u);
  EXPECT_FALSE(m.turno);  // a won floor is not animated
  ASSERT_TRUE(std::filesystem::exists(historial()));
  EXPECT_EQ(Historial::cargar_de(historial()).de(g)->ganados, 1u);
  // The next floor came from the one generated ahead: the engine and the log
  // are those of a match that generates it in line.
  auto fresca = SesionGaruna::con_garuna(FECHA, identidad().bytes(), g);
  for (const Jugada j : m.jugadas) ASSERT_EQ(fresca.jugar(j), tolvex_garuna_core::partida::Resultado::Aceptada);
  EXPECT_EQ(m.motor(), fresca.motor);
  EXPECT_EQ(bytes_del_log(m), PartidaFirmada::desde_log(FECHA, g, fresca.escritor.log()).bytes());
  // and so is the match file the writer left.
  EXPECT_EQ(leer(m.salida), PartidaFirmada::desde_log(FECHA, g, fresca.escritor.log()).bytes());

  // Undo returns to the previous floor; winning it again celebrates again.
  m = enviar(std::move(m), Msg::Deshacer{});
  EXPECT_EQ(m.motor().piso, 0u);
  EXPECT_EQ(m.mejor, 0u);
  std::filesystem::remove(historial());
  m = enviar(std::move(m), Msg::Jugar{jugadas_que_ganan(g, 0).back()});
  EXPECT_EQ(m.mejor, 1u);
  EXPECT_FLOAT_EQ(m.festejo, 1.6f);
  EXPECT_TRUE(std::filesystem::exists(historial()));
}

// Holds the model's writer: writes handed over after this one wait until
// `abrir` is set, or 5 s pass.
void retener_escrituras(Modelo& m, std::promise<void>& abrir) {
  if (!m.escrituras) m.escrituras = std::make_shared<detalle::Escrituras>();
  m.escrituras->encargar(m.tanda, &abrir, [puerta = abrir.get_future()]() -> std::optional<std::string> {
    (void)puerta.wait_for(std::chrono::seconds(5));
    return std::nullopt;
  });
}

std::string linea_de_guardado(const Modelo& m) {
  return m.salida.string() + " · " + std::to_string(m.sesion.escritor.log().entradas.size()) + " jugadas · " +
         std::to_string(bytes_del_log(m).size()) + " bytes";
}

// The update that wins a floor hands the match file and the history to the
// writer and returns without waiting for the disk. Their line comes with a
// later message once they are written, and the files are byte for byte those
// written in line: the signed record of the log and the encoded history.
TEST_F(Modelos, AWinLeavesItsFilesToTheWriterAndTheirLineComesWithALaterMessage) {
  Modelo m = enviar(del_dia(), Msg::ElegirMundo{garuna_del_dia(FECHA)});
  const auto ganan = jugadas_que_ganan(m.sesion.garuna, 0);
  for (std::size_t i = 0; i + 1 < ganan.size(); ++i) m = enviar(std::move(m), Msg::Jugar{ganan[i]});
  const auto partida = leer(m.salida);
  const auto historia = leer(historial());
  const auto linea = m.guardado;
  ASSERT_EQ(linea, linea_de_guardado(m));

  std::promise<void> abrir;
  retener_escrituras(m, abrir);
  bool salir = false;
  m = update(std::move(m), Msg::Jugar{ganan.back()}, salir);
  ASSERT_EQ(m.motor().ganados, 1u);
  m = update(std::move(m), Msg::Tick{}, salir);
  // Had the update waited for its writes, the writer would have let them go
  // after 5 s and they would be on disk by now.
  EXPECT_EQ(m.guardado, linea);
  EXPECT_EQ(leer(m.salida), partida);
  EXPECT_EQ(leer(historial()), historia);

  abrir.set_value();
  for (int i = 0; i < 500 && m.guardado == linea; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m = update(std::move(m), Msg::Tick{}, salir);
  }
  EXPECT_EQ(m.guardado, linea_de_guardado(m));
  EXPECT_EQ(leer(m.salida), bytes_del_log(m));
  EXPECT_EQ(leer(historial()), plat::compact::to_bytes(m.historial));
  EXPECT_EQ(Historial::cargar_de(historial()).de(m.sesion.garuna)->ganados, 1u);
}

// A quit right after a win, and a window closed right after one (the model
// goes without a last save), both leave the whole files on disk.
TEST_F(Modelos, QuittingOrClosingRightAfterAWinLeavesTheWholeFiles) {
  for (const bool cerrar : {false, true}) {
    SCOPED_TRACE(cerrar ? "window closed" : "quit");
    std::filesystem::remove(historial());
    std::filesystem::path salida;
    std::vector<std::uint8_t> partida;
    std::vector<std::uint8_t> historia;
    {
      Modelo m = enviar(del_dia(), Msg::ElegirMundo{garuna_del_dia(FECHA)});
      salida = m.salida;
      std::filesystem::remove(salida);
      bool salir = false;
      for (const Jugada j : jugadas_que_ganan(m.sesion.garuna, 0)) m = update(std::move(m), Msg::Jugar{j}, salir);
      ASSERT_EQ(m.motor().ganados, 1u);
      partida = bytes_del_log(m);
      historia = plat::compact::to_bytes(m.historial);
      if (!cerrar) {
        m = update(std::move(m), Msg::Salir{}, salir);
        EXPECT_TRUE(salir);
        EXPECT_EQ(m.guardado, linea_de_guardado(m));
        EXPECT_EQ(leer(salida), partida);
      }
    }
    EXPECT_EQ(leer(salida), partida);
    EXPECT_EQ(leer(historial()), historia);
  }
}

// A match never replaces a file it did not write: the file found at its
// path before its first save (anyone's: here bytes of the player's own) is
// kept beside it under the first free number, every save line of the match
// says where, and the match's later saves, an undo's and the quit's
// included, rewrite only its own file. Once that game is over, the next
// match over the same path keeps its file in turn, even when it only quits.
TEST_F(Modelos, AMatchKeepsTheFileItFoundAndRewritesOnlyItsOwn) {
  escribir("partida.obj", {1, 2, 3});
  escribir("partida.1.obj", {4});
  Modelo m = enviar(del_dia(), Msg::Jugar{Jugada::Esperar});
  const std::string anterior = " · la anterior quedo en partida.2.obj";
  EXPECT_EQ(m.guardado, linea_de_guardado(m) + anterior);
  EXPECT_EQ(leer("partida.2.obj"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(leer("partida.1.obj"), (std::vector<std::uint8_t>{4}));
  EXPECT_EQ(leer("partida.obj"), bytes_del_log(m));

  for (const Msg& msg : {Msg(Msg::Jugar{Jugada::Esperar}), Msg(Msg::Deshacer{}), Msg(Msg::Jugar{Jugada::Esperar})})
    m = enviar(std::move(m), msg);
  ASSERT_EQ(m.jugadas.size(), 2u);
  EXPECT_EQ(m.guardado, linea_de_guardado(m) + anterior);
  bool salir = false;
  m = update(std::move(m), Msg::Salir{}, salir);
  EXPECT_EQ(m.guardado, linea_de_guardado(m) + anterior);
  EXPECT_EQ(leer("partida.obj"), bytes_del_log(m));
  EXPECT_FALSE(std::filesystem::exists("partida.3.obj"));
  const auto de_la_primera = bytes_del_log(m);
  { const Modelo terminada = std::move(m); }  // the game is over: its hold ends

  Modelo otra = del_dia();
  otra = update(std::move(otra), Msg::Salir{}, salir);
  EXPECT_EQ(otra.guardado, linea_de_guardado(otra) + " · la anterior quedo en partida.3.obj");
  EXPECT_EQ(leer("partida.3.obj"), de_la_primera);
  EXPECT_EQ(leer("partida.obj"), bytes_del_log(otra));
}

// Opening a world starts a new match, also of a world played before in the
// same run: its first save keeps the earlier match's file, written whole
// first even when that save was still waiting for the writer.
TEST_F(Modelos, AWorldOpenedAgainKeepsTheFileOfItsEarlierMatch) {
  const std::uint64_t g = garuna_del_dia(FECHA);
  Modelo m = enviar(del_dia(), Msg::ElegirMundo{g});
  std::promise<void> abrir;
  retener_escrituras(m, abrir);
  bool salir = false;
  for (int i = 0; i < 2; ++i) m = update(std::move(m), Msg::Jugar{Jugada::Esperar}, salir);
  const auto primera = bytes_del_log(m);
  const std::filesystem::path salida = m.salida;
  m = update(std::move(m), Msg::ElegirMundo{g}, salir);
  m = update(std::move(m), Msg::Jugar{Jugada::Esperar}, salir);
  abrir.set_value();
  m.esperar_escrituras();
  ASSERT_EQ(m.salida, salida);
  const std::filesystem::path guardada = salida.stem().string() + ".1.obj";
  EXPECT_EQ(leer(guardada), primera);
  EXPECT_EQ(leer(salida), bytes_del_log(m));
  EXPECT_EQ(m.guardado, linea_de_guardado(m) + " · la anterior quedo en " + guardada.string());
}

// Where the earlier file cannot be moved (a folder the player may not
// write), the match is not written over it and the line says why: no
// temporary can be made there, so nothing is moved or written.
TEST_F(Modelos, AFileThatCannotBeKeptIsNotWrittenOver) {
  const std::filesystem::path carpeta_ajena = carpeta() / "solo-lectura";
  escribir(carpeta_ajena / "partida.obj", {1, 2, 3});
  plat::crash_testing::make_read_only_folder(carpeta(), carpeta_ajena);
  const int estado = plat::crash_testing::run_in_child(plat::crash_testing::Privileges::Drop, [] {
    Modelo m = enviar(del_dia("solo-lectura/partida.obj"), Msg::Jugar{Jugada::Esperar});
    bool salir = false;
    m = update(std::move(m), Msg::Salir{}, salir);
    return m.guardado == "no pude escribir solo-lectura/partida.obj: Permission denied" ? 0 : 1;
  });
  EXPECT_EQ(estado, 0);
  EXPECT_EQ(leer(carpeta_ajena / "partida.obj"), (std::vector<std::uint8_t>{1, 2, 3}));
  const std::vector<std::filesystem::path> dentro(std::filesystem::directory_iterator(carpeta_ajena), {});
  EXPECT_EQ(dentro.size(), 1u);
  ::chmod(carpeta_ajena.c_str(), 0755);
}

// The line of a write an earlier model handed over is not shown by the model
// of an undo or of another world; the write is done all the same.
TEST_F(Modelos, TheNextModelDoesNotShowTheLinesOfTheWritesBeforeIt) {
  for (const Msg& cambio : {Msg(Msg::Deshacer{}), Msg(Msg::Siguiente{})}) {
    std::filesystem::remove("partida.obj");
    Modelo m = del_dia();
    std::promise<void> abrir;
    retener_escrituras(m, abrir);
    bool salir = false;
    m = update(std::move(m), Msg::Jugar{legal(m)}, salir);
    m = update(std::move(m), cambio, salir);
    abrir.set_value();
    m.esperar_escrituras();
    EXPECT_FALSE(m.guardado) << *m.guardado;
    EXPECT_TRUE(std::filesystem::exists("partida.obj"));
  }
}

// Undo over a match of several floors, whose floors the replay regenerates
// ahead of the moves: the log and the engine are those of a fresh match of
// the kept moves, whether the undone move was a plain one or won a floor.
TEST_F(Modelos, UndoAcrossFloorsEqualsAFreshMatchOfTheKeptMoves) {
  Modelo m = del_dia();
  const std::uint64_t g = m.sesion.garuna;
  for (std::uint32_t k = 0; k < 2; ++k) {
    for (const Jugada j : jugadas_que_ganan(g, k)) m = enviar(std::move(m), Msg::Jugar{j});
  }
  ASSERT_EQ(m.motor().piso, 2u);
  const std::size_t ganadora = m.jugadas.size();  // the move that won floor 1
  m = enviar(std::move(m), Msg::Jugar{jugadas_que_ganan(g, 2).front()});

  for (const std::size_t quedan : {ganadora, ganadora - 1}) {
    const auto archivo = leer("partida.obj");
    m = enviar(std::move(m), Msg::Deshacer{});
    ASSERT_EQ(m.jugadas.size(), quedan);
    EXPECT_EQ(leer("partida.obj"), archivo);
    auto fresca = SesionGaruna::con_garuna(FECHA, identidad().bytes(), g);
    for (const Jugada j : m.jugadas) {
      ASSERT_EQ(fresca.jugar(j), tolvex_garuna_core::partida::Resultado::Aceptada);
    }
    EXPECT_EQ(bytes_del_log(m), PartidaFirmada::desde_log(FECHA, g, fresca.escritor.log()).bytes());
    EXPECT_EQ(m.motor(), fresca.motor);
    EXPECT_EQ(m.mejor, fresca.motor.ganados);
  }
  EXPECT_EQ(m.motor().piso, 1u);
}

TEST_F(Modelos, HistoryIsWrittenOnlyWhenTheRulesSay) {
  Modelo m = del_dia();
  // Not at start-up, not on a plain move, a refusal, an undo or view messages.
  m = enviar(std::move(m), Msg::Jugar{legal(m)});
  m = hasta_un_rechazo(std::move(m));
  m = enviar(std::move(m), Msg::Deshacer{});
  for (const Msg& msg : {Msg{Msg::Traje{}}, Msg{Msg::Vista{}}, Msg{Msg::Girar{true}}, Msg{Msg::Tick{}},
                         Msg{Msg::Costado{}}, Msg{Msg::Diente{2}}, Msg{Msg::Centrar{}}}) {
    m = enviar(std::move(m), msg);
  }
  EXPECT_FALSE(std::filesystem::exists(historial()));

  // An accepted restart writes it, even for a world the history does not hold.
  m = enviar(std::move(m), Msg::Jugar{Jugada::Reiniciar});
  ASSERT_TRUE(std::filesystem::exists(historial()));
  EXPECT_TRUE(Historial::cargar_de(historial()).intentos.empty());

  // Opening a world from the seed box records it.
  poner_texto_de_caja(m, " 77 ");
  m = enviar(std::move(m), Msg::Generar{});
  auto h = Historial::cargar_de(historial());
  ASSERT_EQ(h.intentos.size(), 1u);
  EXPECT_EQ(h.intentos[0].garuna, 77u);
  EXPECT_EQ(h.intentos[0].fecha, FECHA);

  // A restart there counts.
  m = enviar(std::move(m), Msg::Jugar{Jugada::Reiniciar});
  EXPECT_EQ(Historial::cargar_de(historial()).de(77)->reintentos, 1u);
}

TEST_F(Modelos, BadHistoryFilesLoadEmpty) {
  const std::vector<std::vector<std::uint8_t>> archivos{
      {0xde, 0xad, 0xbe, 0xef},                                      // garbage
      {0x02, 0x00},                                                  // version 2, no worlds
      {0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},  // version 1, 2^63-ish worlds
      {0x01, 0xff, 0xff, 0xff, 0xff, 0x0f, 0x01},                    // 2^32 − 1 worlds, one byte left
  };
  for (const auto& bytes : archivos) {
    escribir(historial(), bytes);
    const Modelo m = del_dia();
    EXPECT_TRUE(m.historial.intentos.empty());
    EXPECT_EQ(leer(historial()), bytes);  // loading never rewrites it
  }
}

TEST_F(Modelos, OpeningAWorldKeepsSettingsAndTheHistoryInMemory) {
  Modelo m = del_dia();
  m.camara.orbitar(1.0, 0.2);
  m.traje = 1;
  m.vista_iso = false;
  m.identidad_local = false;
  m.diente = 3;
  m.costado_abierto = false;
  m.foco = true;
  m.historial.empezar(5, 20240101, m.motor().actual);  // only in memory
  m = enviar(std::move(m), Msg::Jugar{legal(m)});
  const Camara camara = m.camara;

  m = enviar(std::move(m), Msg::ElegirMundo{99});
  EXPECT_EQ(m.sesion.garuna, 99u);
  EXPECT_EQ(m.salida, archivo_del_mundo(FECHA, 99));
  EXPECT_EQ(texto_de_caja(m), "99");
  EXPECT_EQ(m.camara, camara);
  EXPECT_EQ(m.traje, 1);
  EXPECT_FALSE(m.vista_iso);
  EXPECT_FALSE(m.identidad_local);
  EXPECT_EQ(m.diente, 3);
  EXPECT_FALSE(m.costado_abierto);
  EXPECT_FALSE(m.foco);
  EXPECT_TRUE(m.jugadas.empty());
  EXPECT_FALSE(m.guardado);
  ASSERT_EQ(m.historial.intentos.size(), 2u);
  EXPECT_EQ(m.historial.intentos[0].garuna, 99u);
  EXPECT_EQ(m.historial.intentos[1].garuna, 5u);
  EXPECT_EQ(Historial::cargar_de(historial()), m.historial);
  EXPECT_FALSE(std::filesystem::exists(archivo_del_mundo(FECHA, 99)));  // written at its first move
}

TEST_F(Modelos, SeedBoxTextDecidesWhatGenerarOpens) {
  Modelo m = del_dia();
  const std::uint64_t dia = m.sesion.garuna;
  poner_texto_de_caja(m, "0x10");
  m = enviar(std::move(m), Msg::Generar{});
  EXPECT_EQ(m.sesion.garuna, dia);  // nothing at all happens
  EXPECT_FALSE(m.mensaje);
  EXPECT_FALSE(std::filesystem::exists(historial()));

  poner_texto_de_caja(m, "");
  m = enviar(std::move(m), Msg::Generar{});
  EXPECT_EQ(m.sesion.garuna, garuna_siguiente(dia));

  // The day's own seed opened again gets the dated file name.
  poner_texto_de_caja(m, std::to_string(dia));
  m = enviar(std::move(m), Msg::Generar{});
  EXPECT_EQ(m.salida, archivo_del_mundo(FECHA, dia));
}

TEST_F(Modelos, NextWorldAndLevelChoice) {
  Modelo m = del_dia();
  const std::uint64_t dia = m.sesion.garuna;
  m = enviar(std::move(m), Msg::Siguiente{});
  const std::uint64_t uno = m.sesion.garuna;
  m = enviar(std::move(m), Msg::Siguiente{});
  EXPECT_EQ(uno, garuna_siguiente(dia));
  EXPECT_EQ(m.sesion.garuna, garuna_siguiente(uno));
  EXPECT_EQ(texto_de_caja(m), std::to_string(garuna_siguiente(uno)));
  EXPECT_EQ(m.motor().nivel().nombre, nivel_de_nombre(nivel_inicial(m.sesion.garuna)));
  const auto anotados = Historial::cargar_de(historial()).intentos;
  ASSERT_EQ(anotados.size(), 2u);
  EXPECT_EQ(anotados[0].garuna, garuna_siguiente(uno));
  EXPECT_EQ(anotados[1].garuna, uno);

  m.niveles_abierto = true;
  const std::uint64_t antes = m.sesion.garuna;
  m = enviar(std::move(m), Msg::ElegirNivel{3});
  EXPECT_FALSE(m.niveles_abierto);
  EXPECT_EQ(m.sesion.garuna, con_nivel(antes, 3));
  EXPECT_EQ(m.sesion.garuna & 0x1fffffffffffffffULL, antes & 0x1fffffffffffffffULL);
  EXPECT_EQ(m.motor().nivel().nombre, "filo");
  const std::uint64_t tres = m.sesion.garuna;
  m = enviar(std::move(m), Msg::ElegirNivel{8});
  EXPECT_EQ(m.sesion.garuna, tres);
  EXPECT_EQ(Historial::cargar_de(historial()).intentos.front().garuna, tres);
}

TEST_F(Modelos, ClicksOnTheBoardPlayNeighbouringCells) {
  Modelo m = del_dia();
  const double w = 900, h = 640;
  const auto e = iso::encajar(m.camara, w, h);
  const auto jugador = m.motor().actual.jugador;
  const auto click = [&](double x, double y) {
    const auto p = iso::proyectar(e, x - 2.5, y - 2.5, 0);
    return Msg::Tocar{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(w), static_cast<float>(h)};
  };
  m = enviar(std::move(m), click(jugador.x, jugador.y));
  EXPECT_TRUE(m.jugadas.empty());
  m = enviar(std::move(m), click(jugador.x + 1, jugador.y + 1));
  EXPECT_TRUE(m.jugadas.empty());
  m = enviar(std::move(m), Msg::Tocar{std::numeric_limits<float>::quiet_NaN(), 1, 900, 640});
  EXPECT_TRUE(m.jugadas.empty());
  const Jugada j = legal(m);
  const int dx = j == Jugada::Derecha ? 1 : j == Jugada::Izquierda ? -1 : 0;
  const int dy = j == Jugada::Abajo ? 1 : j == Jugada::Arriba ? -1 : 0;
  if (j < Jugada::Esperar) {
    m = enviar(std::move(m), click(jugador.x + dx, jugador.y + dy));
    EXPECT_EQ(m.jugadas, (std::vector<Jugada>{j}));
  }
}

TEST_F(Modelos, CameraMessages) {
  Modelo m = del_dia();
  m = enviar(std::move(m), Msg::Acercar{0.0f});  // zero shrinks
  EXPECT_DOUBLE_EQ(m.camara.zoom, 0.8928571428571428);
  m = enviar(std::move(m), Msg::Acercar{-3.0f});
  EXPECT_DOUBLE_EQ(m.camara.zoom, 0.8928571428571428 * 1.12);
  const Camara antes = m.camara;
  m = enviar(std::move(m), Msg::Acercar{std::numeric_limits<float>::quiet_NaN()});
  m = enviar(std::move(m), Msg::Acercar{-std::numeric_limits<float>::infinity()});
  m = enviar(std::move(m), Msg::Orbitar{std::numeric_limits<float>::infinity(), 1.0f});
  m = enviar(std::move(m), Msg::Orbitar{1.0f, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(m.camara, antes);
  m = enviar(std::move(m), Msg::Orbitar{100.0f, -20.0f});
  EXPECT_DOUBLE_EQ(m.camara.yaw, std::fmod(antes.yaw + 100.0 * 0.0075, 2 * std::numbers::pi));
  EXPECT_DOUBLE_EQ(m.camara.pitch, antes.pitch + -20.0 * -0.0055);
  m = enviar(std::move(m), Msg::Centrar{});
  m = enviar(std::move(m), Msg::Girar{true});
  EXPECT_NEAR(m.camara.yaw, std::numbers::pi / 4, 1e-12);
  EXPECT_EQ(iso::jugada_de_camara(m.camara, 3), Jugada::Abajo);  // screen-right now moves down the board
  m = enviar(std::move(m), Msg::Girar{false});
  EXPECT_NEAR(m.camara.yaw, Camara::YAW_INICIAL, 1e-12);
}

TEST_F(Modelos, PanelSuitAndViewMessages) {
  Modelo m = del_dia();
  for (int i = 0; i < 4; ++i) m = enviar(std::move(m), Msg::Traje{});
  EXPECT_EQ(m.traje, 1);
  m = enviar(std::move(m), Msg::Vista{});
  EXPECT_FALSE(m.vista_iso);
  m = enviar(std::move(m), Msg::Diente{0});  // the open tab again closes the panel
  EXPECT_FALSE(m.costado_abierto);
  m = enviar(std::move(m), Msg::Diente{0});
  EXPECT_TRUE(m.costado_abierto);
  m = enviar(std::move(m), Msg::Diente{2});
  EXPECT_TRUE(m.costado_abierto);
  EXPECT_EQ(m.diente, 2);
  m = enviar(std::move(m), Msg::Costado{});
  EXPECT_FALSE(m.costado_abierto);
  m = enviar(std::move(m), Msg::Diente{2});  // a closed panel opens on the pressed tab
  EXPECT_TRUE(m.costado_abierto);
  m = enviar(std::move(m), Msg::Niveles{10, 20, 30});
  EXPECT_TRUE(m.niveles_abierto);
  EXPECT_EQ(m.ancla_niveles.ancho, 30.0f);
  m = enviar(std::move(m), Msg::Niveles{10, 20, 30});
  EXPECT_FALSE(m.niveles_abierto);
  m = enviar(std::move(m), Msg::Niveles{1, 2, 3});
  m = enviar(std::move(m), Msg::CerrarNiveles{});
  EXPECT_FALSE(m.niveles_abierto);
  m.menu_abierto = true;
  m = enviar(std::move(m), Msg::CerrarMenu{});
  EXPECT_FALSE(m.menu_abierto);
  m = enviar(std::move(m), Msg::Foco{true});
  EXPECT_TRUE(m.foco);
  m = enviar(std::move(m), Msg::Foco{false});
  EXPECT_FALSE(m.foco);
}

TEST_F(Modelos, TicksAdvanceEveryClockByAThirtiethOfASecond) {
  Modelo m = del_dia();
  m = enviar(std::move(m), Msg::Jugar{legal(m)});
  ASSERT_TRUE(m.turno);
  m.festejo = 1.6f;
  int ticks = 0;
  while (m.turno) {
    m = enviar(std::move(m), Msg::Tick{});
    ++ticks;
  }
  EXPECT_EQ(ticks, 9);  // 8 × 1/30 = 0.267 < 0.28 ≤ 9 × 1/30
  EXPECT_FLOAT_EQ(m.reposo, 9 * PASO);
  EXPECT_NEAR(m.festejo, 1.6f - 9 * PASO, 1e-5f);
  for (int i = 0; i < 48; ++i) m = enviar(std::move(m), Msg::Tick{});
  EXPECT_EQ(m.festejo, 0.0f);
  EXPECT_EQ(m.desde_fin, 0.0f);
  m = enviar(std::move(m), Msg::Jugar{Jugada::Esperar});
  EXPECT_EQ(m.reposo, 0.0f);
}

TEST_F(Modelos, AfterTheEndTheFigureStrollsAndWritesNothing) {
  Modelo m = terminada(del_dia());
  EXPECT_TRUE(m.perdido());
  const auto archivo = leer("partida.obj");
  const auto historia = leer(historial());
  const auto jugadas = m.jugadas;

  // The veil's clock saturates at 1.2 s; the figure sits down.
  for (int i = 0; i < 40; ++i) m = enviar(std::move(m), Msg::Tick{});
  EXPECT_FLOAT_EQ(m.desde_fin, 1.2f);
  EXPECT_FLOAT_EQ(m.sentado, 1.0f);

  // Wait and restart do nothing.
  m = enviar(std::move(m), Msg::Jugar{Jugada::Esperar});
  m = enviar(std::move(m), Msg::Jugar{Jugada::Reiniciar});
  EXPECT_FALSE(m.paseo);

  const auto jugador = m.motor().actual.jugador;
  // Find a direction whose neighbour is free and one that is blocked (border or enemy).
  std::optional<std::uint8_t> libre, tapada;
  for (std::uint8_t j = 0; j < 4; ++j) {
    const int x = jugador.x + (j == 3) - (j == 2);
    const int y = jugador.y + (j == 1) - (j == 0);
    const bool ok = x >= 0 && x < 6 && y >= 0 && y < 6 &&
                    !m.motor().actual.ocupada(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    (ok ? libre : tapada) = j;
  }
  if (tapada) {
    m = enviar(std::move(m), Msg::Jugar{Jugada{*tapada}});
    ASSERT_TRUE(m.paseo);
    EXPECT_EQ(m.paseo->desde, m.paseo->hasta);
    while (m.paseo) m = enviar(std::move(m), Msg::Tick{});
    EXPECT_EQ(m.descanso, (Celda{static_cast<std::int8_t>(jugador.x), static_cast<std::int8_t>(jugador.y)}));
  }
  ASSERT_TRUE(libre);
  m = enviar(std::move(m), Msg::Jugar{Jugada{*libre}});
  ASSERT_TRUE(m.paseo);
  const Celda hasta = m.paseo->hasta;
  EXPECT_NE(m.paseo->desde, hasta);
  m = enviar(std::move(m), Msg::Jugar{Jugada{static_cast<std::uint8_t>(*libre ^ 1)}});  // ignored while strolling
  EXPECT_EQ(m.paseo->hasta, hasta);
  int ticks = 0;
  while (m.paseo) {
    m = enviar(std::move(m), Msg::Tick{});
    ++ticks;
    if (m.paseo) {
      EXPECT_FLOAT_EQ(m.sentado, m.paseo->sentado());
    }
  }
  EXPECT_EQ(ticks, 23);  // 22 × 1/30 = 0.733 < 0.76 ≤ 23 × 1/30
  EXPECT_EQ(m.descanso, hasta);
  EXPECT_EQ(m.sentado, 1.0f);

  EXPECT_EQ(m.jugadas, jugadas);
  EXPECT_EQ(leer("partida.obj"), archivo);
  EXPECT_EQ(leer(historial()), historia);
}

TEST_F(Modelos, TheFigureSitsWhileTheBoardIsLostAndStandsDuringAMove) {
  Modelo m = del_dia();
  ASSERT_FALSE(m.perdido());
  for (int i = 0; i < 3; ++i) m = enviar(std::move(m), Msg::Tick{});
  EXPECT_EQ(m.sentado, 0.0f);
  m = terminada(std::move(m));
  m = enviar(std::move(m), Msg::Tick{});
  EXPECT_FLOAT_EQ(m.sentado, 1.0f / 9.0f);
  for (int i = 0; i < 20; ++i) m = enviar(std::move(m), Msg::Tick{});
  EXPECT_EQ(m.sentado, 1.0f);
}

TEST_F(Modelos, QuitSavesAndPrintsTheSummary) {
  Modelo m = del_dia();
  bool salir = false;
  m = update(std::move(m), Msg::Jugar{Jugada::Esperar}, salir);
  EXPECT_FALSE(salir);
  m = update(std::move(m), Msg::Salir{}, salir);
  EXPECT_TRUE(salir);
  const auto bytes = leer("partida.obj");
  EXPECT_EQ(resumen_de_salida(m), "pisos ganados 0   puntaje 0\n"
                                  "score firmado en partida.obj · 1 jugadas · " +
                                      std::to_string(bytes.size()) +
                                      " bytes\n"
                                      "verificalo con: tolvex-garuna-verify partida.obj\n");
  // Without a save line only the score is printed.
  EXPECT_EQ(resumen_de_salida(del_dia()), "pisos ganados 0   puntaje 0\n");
}

namespace ev = nivora_widget_text_input::event;
using nivora_widget_edit_menu::EditAction;

Msg::Caja tecla_en_caja(std::string texto) {
  return Msg::Caja{ev::Key{nivora_entrada::KeyEvent{.key = nivora_entrada::Tecla::caracter_de(texto), .text = texto}}};
}

TEST_F(Modelos, TheSeedBoxIsEditedAndOpensTheTypedWorld) {
  Modelo m = del_dia();
  // A click in the box takes the focus and places the caret.
  m = enviar(std::move(m), Msg::Caja{ev::Click{0.0f}});
  EXPECT_TRUE(m.foco);
  m = enviar(std::move(m), Msg::MenuEdicion{EditAction::SelectAll});
  for (const char* c : {"4", "2"}) m = enviar(std::move(m), tecla_en_caja(c));
  EXPECT_EQ(texto_de_caja(m), "42");
  EXPECT_FALSE(std::filesystem::exists(historial()));  // editing writes nothing
  m = enviar(std::move(m), Msg::Caja{ev::Ime{nivora_entrada::ime::Commit{"7"}}});
  EXPECT_EQ(texto_de_caja(m), "427");
  m = enviar(std::move(m), Msg::Generar{});
  EXPECT_EQ(m.sesion.garuna, 427u);
  EXPECT_FALSE(m.foco);
  EXPECT_EQ(texto_de_caja(m), "427");
  EXPECT_EQ(Historial::cargar_de(historial()).intentos.front().garuna, 427u);
}

TEST_F(Modelos, TheEditMenuOpensAtTheRightClickAndCarriesOutItsAction) {
  Modelo m = del_dia();
  const std::string antes = texto_de_caja(m);
  m = enviar(std::move(m), Msg::Caja{ev::RightClick{120.0f, 340.0f}});
  EXPECT_TRUE(m.menu_abierto);
  EXPECT_EQ(m.ancla_menu.x, 120.0f);
  EXPECT_EQ(m.ancla_menu.y, 340.0f);
  EXPECT_FALSE(m.foco);  // a right click is not passed to the box
  EXPECT_EQ(texto_de_caja(m), antes);
  m = enviar(std::move(m), Msg::MenuEdicion{EditAction::SelectAll});
  EXPECT_FALSE(m.menu_abierto);
  m = enviar(std::move(m), Msg::MenuEdicion{EditAction::Delete});
  EXPECT_EQ(texto_de_caja(m), "");
  m = enviar(std::move(m), Msg::MenuEdicion{EditAction::Undo});
  EXPECT_EQ(texto_de_caja(m), antes);
  // Dismissed, the menu closes and leaves the box as it was.
  m = enviar(std::move(m), Msg::Caja{ev::RightClick{300.0f, 250.0f}});
  EXPECT_TRUE(m.menu_abierto);
  m = enviar(std::move(m), Msg::CerrarMenu{});
  EXPECT_FALSE(m.menu_abierto);
  EXPECT_EQ(texto_de_caja(m), antes);
  // An emptied box asks for the next world.
  m = enviar(std::move(m), Msg::MenuEdicion{EditAction::SelectAll});
  m = enviar(std::move(m), Msg::MenuEdicion{EditAction::Delete});
  const std::uint64_t dia = m.sesion.garuna;
  m = enviar(std::move(m), Msg::Generar{});
  EXPECT_EQ(m.sesion.garuna, garuna_siguiente(dia));
}

}  // namespace
}  // namespace tolvex_garuna_nivora
