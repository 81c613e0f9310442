// Start-up without a window: the command line, the identity and its
// failure, and what the game prints when it quits into a full disk or a
// closed standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apoyo.hpp"
#include "plat/testing/testing.hpp"
#include "tolvex_garuna_cli/fecha.hpp"
#include "tolvex_garuna_nivora/arranque.hpp"
#include "tolvex_garuna_nivora/conductor.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"

namespace tolvex_garuna_nivora {
namespace {

using namespace prueba;
using plat::testing::ScopedEnv;

// Puts a program name in front, so the tables below list just the words after it. `resto` is taken
// by value: the insertion changes a copy, and the table row stays intact for the failure message.
std::vector<std::string> linea(std::vector<std::string> resto) {
  resto.insert(resto.begin(), "tolvex-garuna-nivora");
  return resto;
}

TEST(Argumentos, TheDateIsAnUnsignedDecimalAfterTheFirstDateFlag) {
  // The expected value is optional because a date of 0 and no date are different results: "0"
  // gives 0, while a missing or unreadable value gives nullopt. The upper limit is that of 32
  // bits: 4294967295 is accepted and 4294967296 gives nullopt instead of wrapping round to 0.
  const struct {
    std::vector<std::string> argumentos;
    std::optional<std::uint32_t> fecha;
  } casos[] = {
      {{}, std::nullopt},
      {{"--date", "20250101"}, 20250101},
      {{"--date", "+20250101"}, 20250101},
      {{"--date", "20259901"}, 20259901},  // no calendar date, taken as it is
      {{"--date", "0"}, 0},
      {{"--date", "4294967295"}, 4294967295u},
      {{"--date", "4294967296"}, std::nullopt},
      {{"--date", "99999999999999999999999"}, std::nullopt},
      {{"--date", "-20250101"}, std::nullopt},
      {{"--date", "2025-01-01"}, std::nullopt},
      {{"--date", " 20250101"}, std::nullopt},
      {{"--date", "20250101 "}, std::nullopt},
      {{"--date", "++20250101"}, std::nullopt},
      {{"--date", "+"}, std::nullopt},
      {{"--date", ""}, std::nullopt},
      {{"--date", "２０２５"}, std::nullopt},  // fullwidth digits
      {{"--date"}, std::nullopt},
      {{"20250101", "--date"}, std::nullopt},
      {{"--date", "20250101", "--date", "20260101"}, 20250101},
      {{"--date", "x", "--date", "20260101"}, std::nullopt},  // only the first flag counts
      {{"--out", "--date", "20250101"}, 20250101},
      {{"--fecha", "20250101", "otro"}, std::nullopt},
  };
  for (const auto& caso : casos) {
    const auto argumentos = linea(caso.argumentos);
    EXPECT_EQ(fecha_pedida(argumentos), caso.fecha) << ::testing::PrintToString(caso.argumentos);
  }
  // The program path is an argument like the others.
  EXPECT_EQ(fecha_pedida(std::vector<std::string>{"--date", "7"}), 7u);
}

TEST(Argumentos, TheMatchFileIsTheArgumentAfterTheFirstOutFlag) {
  // The word after the flag is taken as it stands, even when it is empty, has blanks or looks like
  // another flag. The default name comes back when there is no `--out` or nothing follows it; an
  // empty value does not count as missing.
  const struct {
    std::vector<std::string> argumentos;
    std::string salida;
  } casos[] = {
      {{}, "tolvex-garuna-20250101.obj"},
      {{"--out"}, "tolvex-garuna-20250101.obj"},
      {{"--out", "a/b.obj"}, "a/b.obj"},
      {{"--out", "/dev/stdout"}, "/dev/stdout"},
      {{"--out", ""}, ""},
      {{"--out", "uno.obj", "--out", "dos.obj"}, "uno.obj"},
      {{"--out", "--date", "20260101"}, "--date"},
      {{"--date", "20260101", "--out", " con blancos .obj"}, " con blancos .obj"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(salida_pedida(linea(caso.argumentos), FECHA), std::filesystem::path(caso.salida))
        << ::testing::PrintToString(caso.argumentos);
  }
}

TEST(Argumentos, TheProcessArgumentsAreKeptAsGiven) {
  const char* const argv[] = {"juego", "--date", "20250101", "--out", "ñandú.obj"};
  // The arguments are state of the whole process, read back through `argumentos()`, so a test that
  // sets them has to clear them again. The count must match the array.
  fijar_argumentos(5, argv);
  EXPECT_EQ(std::vector<std::string>(argumentos().begin(), argumentos().end()),
            (std::vector<std::string>{"juego", "--date", "20250101", "--out", "ñandú.obj"}));
  // Clears the list for the tests that follow, and shows that a null array is accepted when the
  // count is zero.
  fijar_argumentos(0, nullptr);
  EXPECT_TRUE(argumentos().empty());
}

using Arranque = EnCarpeta;

TEST_F(Arranque, OpensTheDaysWorldSignedWithTheGivenIdentity) {
  const char* const argv[] = {"juego", "--date", "+20250101", "--out", "hoy.obj"};
  fijar_argumentos(5, argv);
  // A fixed identity makes the author expected below a constant.
  const ScopedEnv id("TOLVEX_ID", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  const Modelo m = arrancar(Handle::inert());
  // The model is already built, so clearing the arguments here cannot change what is checked
  // below.
  fijar_argumentos(0, nullptr);

  EXPECT_EQ(m.fecha, FECHA);
  EXPECT_EQ(m.sesion.dia, FECHA);
  EXPECT_EQ(m.sesion.garuna, garuna_del_dia(FECHA));
  // Shifting right by 61 leaves bits 61 to 63, so this requires the day's seed to be below 2^61.
  EXPECT_EQ(m.sesion.garuna >> 61, 0u);
  EXPECT_EQ(m.salida, "hoy.obj");
  // The model keeps a short form of the author, 16 hex digits, not the whole key.
  EXPECT_EQ(m.autor, "d75a980182b10ab7");
  // An identity that comes from the environment variable counts as local too, like one from the
  // identity file.
  EXPECT_TRUE(m.identidad_local);
  EXPECT_TRUE(m.jugadas.empty());
  EXPECT_FALSE(m.guardado);
  // Nothing is written at start-up.
  EXPECT_FALSE(std::filesystem::exists("hoy.obj"));
  EXPECT_FALSE(std::filesystem::exists(historial()));
}

TEST_F(Arranque, WithoutArgumentsTheMatchIsTodaysInTheWorkingDirectory) {
  fijar_argumentos(0, nullptr);
  const ScopedEnv id("TOLVEX_ID", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  // Read before the start, so that this day and the one read afterwards enclose the moment at
  // which the game looked at the clock.
  const std::uint32_t antes = tolvex_garuna_cli::hoy();
  const Modelo m = arrancar(Handle::inert());
  // A start across midnight sees either day.
  EXPECT_TRUE(m.fecha == antes || m.fecha == tolvex_garuna_cli::hoy()) << m.fecha;
  // Compared with the model's own date and not with `antes`, so that it also holds when the day
  // changes in between.
  EXPECT_EQ(m.salida, archivo_del_dia(m.fecha));
}

TEST_F(Arranque, TheOriginOfTheIdentityIsRecorded) {
  // Both variables are taken away because a value set on the machine running the tests could be
  // used before the identity file is reached.
  const ScopedEnv sin_id("TOLVEX_ID", std::nullopt);
  const ScopedEnv sin_tembra("TEMBRA_ID", std::nullopt);
  // No keystore identity here: the local identity file is made and used.
  const Modelo local = arrancar(Handle::inert());
  EXPECT_TRUE(local.identidad_local);
  EXPECT_TRUE(std::filesystem::exists(carpeta() / "datos" / "tolvex" / "garuna.id"));

  auto semilla = identidad();
  // `modelo_de_arranque` takes a date and an identity already resolved, so this origin can be
  // tested without a keystore.
  const Modelo de_tembra = modelo_de_arranque(
      linea({}), FECHA, tolvex_garuna_cli::Identidad{std::move(semilla), tolvex_garuna_cli::Origen::Tembra});
  EXPECT_FALSE(de_tembra.identidad_local);
}

// The child of a death test: nothing but the identity line on standard
// error, nothing on standard output (written to `salida` for the parent to
// read), status 2.
TEST_F(Arranque, WithoutAnyIdentityTheProcessEndsWithTwoAndOneLine) {
  // In this style the child is a fork that goes on from here, so it also inherits the environment
  // changes below. The threadsafe style would run the test again from its beginning in a new
  // process.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the working folder
  const std::string salida = (carpeta() / "salida.txt").string();
  const ScopedEnv a("TOLVEX_ID", std::nullopt);
  const ScopedEnv b("TEMBRA_ID", std::nullopt);
  const ScopedEnv c("TEMBRA_PASSPHRASE", std::nullopt);
  const ScopedEnv d("HOME", std::nullopt);
  const ScopedEnv e("XDG_DATA_HOME", std::nullopt);
  // The redirection happens in the child, so the parent's standard output is untouched. A failed
  // redirection aborts, which is not an exit with 2 and so fails the test. The pattern is anchored
  // at both ends: more text on standard error would not match.
  EXPECT_EXIT(
      {
        if (std::freopen(salida.c_str(), "w", stdout) == nullptr) std::abort();
        (void)arrancar(Handle::inert());
      },
      ::testing::ExitedWithCode(2), "^no pude resolver una identidad: pasa TOLVEX_ID con 64 hex\n$");
  EXPECT_EQ(leer(salida).size(), 0u);
  EXPECT_FALSE(std::filesystem::exists("tolvex-garuna-" + std::to_string(tolvex_garuna_cli::hoy()) + ".obj"));
}

using Salida = EnCarpeta;

TEST_F(Salida, ASaveIntoAFullDiskIsTheSummarysSecondLine) {
  // On Linux `/dev/full` can be opened, but writes to it fail for lack of space, so the error
  // comes from the write and not from the open.
  Conductor c(FECHA, "/dev/full", identidad());
  c.enviar(Msg::Jugar{Jugada::Esperar});
  c.enviar(Msg::Salir{});
  EXPECT_TRUE(c.termino());
  // The error text stands where the file name, moves and bytes would be, and the summary keeps its
  // three lines.
  EXPECT_EQ(c.impreso(),
            "pisos ganados 0   puntaje 0\n"
            "score firmado en no pude escribir /dev/full: No space left on device\n"
            "verificalo con: tolvex-garuna-verify /dev/full\n");
}

TEST_F(Salida, AClosedStandardOutputLosesTheSummaryButNotTheQuit) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the working folder
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        ::close(1);
        auto salir = std::make_shared<std::atomic<bool>>(false);
        Modelo m = procesar(del_dia("cerrado.obj"), Msg::Salir{}, Handle::inert(salir), std::cout);
        std::_Exit(salir->load() && m.guardado ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The match file was still saved.
  EXPECT_TRUE(std::filesystem::exists("cerrado.obj"));
}

// A new descriptor takes the lowest free number, so with 0 and 1 closed the next file opened would
// become standard input or output. Here 0, 1 and 2 must be taken again, which puts the next one
// above 2. `/dev/zero` is opened so that it cannot be confused with the expected `/dev/null`.
// `readlink` adds no terminator: the array starts as zeros and its last byte is held back.
TEST(FlujosEstandar, AClosedStandardStreamIsOpenedOntoDevNull) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the working folder
  EXPECT_EXIT(
      {
        ::close(0);
        ::close(1);
        abrir_flujos_cerrados();
        // The next file opened no longer takes number 1.
        const int fd = ::open("/dev/zero", O_RDONLY);
        char destino[64] = {};
        const ssize_t n = ::readlink("/proc/self/fd/1", destino, sizeof destino - 1);
        const bool bien = fd > 2 && n > 0 && std::string(destino) == "/dev/null" && ::fcntl(0, F_GETFD) != -1;
        std::_Exit(bien ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tolvex_garuna_nivora
