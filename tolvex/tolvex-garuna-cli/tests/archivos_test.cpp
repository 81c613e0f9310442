// The identity file and the history against special files, umasks, kills and
// racing processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "../src/identidad_local.hpp"
#include "plat/crash_testing/crash_testing.hpp"
#include "tolvex_garuna_cli/tolvex_garuna_cli.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::file_contents;
using plat::testing::TempDir;

namespace tolvex_garuna_cli {
namespace {

namespace fs = std::filesystem;
using historial::Historial;
using historial::Intento;
using plat::crash_testing::Hostility;
using plat::crash_testing::Oddity;

// Keeps only the permission, set-id and sticky bits. stat follows links, so a symlink's path gives
// the mode of its target.
mode_t modo(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

Semilla llena(std::uint8_t valor) {
  std::array<std::uint8_t, 32> b{};
  b.fill(valor);
  return Semilla(b);
}
// A plain function, because identidad_local takes a function pointer; a fixed seed lets the tests
// know exactly what the file must hold.
Semilla semilla_fija() { return llena(0x3c); }

// Identifiers run on from `primero`: de_mundos(1, 3) holds 1, 2 and 3, so histories from distant
// starts share no world.
Historial de_mundos(std::uint64_t primero, std::size_t cuantos) {
  Historial h;
  for (std::size_t i = 0; i < cuantos; ++i) {
    h.intentos.push_back(Intento{primero + i, 20260101, 20260102, 1, 2, {}});
  }
  return h;
}

// Each parameter puts a different odd entry where a regular file is expected, in a fresh temporary
// folder.
class OddityAtTheFiles : public testing::TestWithParam<Oddity> {
 protected:
  fs::path carpeta() const { return temp_.path() / "tolvex"; }
  TempDir temp_;
};

// An unreadable entry stops identidad_local at its first read. A dangling link reads as missing
// instead, so that case goes on to publishing and must fail there.
TEST_P(OddityAtTheFiles, IdentityFileGivesNoIdentityAndIsLeftAlone) {
  fs::create_directories(carpeta());
  const fs::path archivo = carpeta() / detail::ARCHIVO_IDENTIDAD;
  ASSERT_TRUE(plat::crash_testing::make_oddity(archivo, GetParam()));
  // Opening a FIFO for reading normally waits for a writer, so a mistake in the code under test
  // could show up as a hang and not as a failed check.
  plat::crash_testing::HangGuard guard;
  testing::internal::CaptureStderr();
  // A dangling link names a folder that does not exist: nothing can be written there.
  EXPECT_FALSE(detail::identidad_local(carpeta(), semilla_fija).has_value());
  // Silence shows that no new identity was announced.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // symlink_status looks at the link itself; plain fs::exists would follow a dangling link and
  // call it missing.
  EXPECT_TRUE(fs::exists(fs::symlink_status(archivo)));
  // Only the odd entry may remain: no temporary, and no ".invalido-" copy from moving it aside.
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta()), {}), 1);
}

TEST_P(OddityAtTheFiles, HistoryLoadsEmptyAndIsNotSavedOver) {
  fs::create_directories(carpeta());
  const fs::path archivo = carpeta() / "historial.obj";
  ASSERT_TRUE(plat::crash_testing::make_oddity(archivo, GetParam()));
  plat::crash_testing::HangGuard guard;
  EXPECT_TRUE(Historial::cargar_de(archivo).intentos.empty());
  auto guardado = de_mundos(1, 3).guardar_en(archivo);
  ASSERT_FALSE(guardado);
  // The link case reads as a missing file, so the save goes on and fails on the absent folder; the
  // other cases are refused for their file type.
  if (GetParam() == Oddity::DanglingSymlink) {
    EXPECT_EQ(guardado.error().code, ENOENT);  // the folder it names is missing
  } else {
    EXPECT_EQ(guardado.error().message(), "not a regular file");
  }
  EXPECT_TRUE(fs::exists(fs::symlink_status(archivo)));
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta()), {}), 1);  // nothing moved aside
}

INSTANTIATE_TEST_SUITE_P(Every, OddityAtTheFiles, testing::ValuesIn(plat::crash_testing::kOddities), plat::crash_testing::ParamName{});

// Here the link dangles too, but the folder it names exists, so the identity can be created at the
// far end while the link stays a link.
TEST(ArchivoIdentidad, ASymlinkIsFollowedToWhereItPoints) {
  TempDir temp;
  const fs::path carpeta = temp.path() / "tolvex";
  fs::create_directories(carpeta);
  fs::create_directories(temp.path() / "dotfiles");
  fs::create_symlink(temp.path() / "dotfiles" / "garuna.id", carpeta / "garuna.id");
  testing::internal::CaptureStderr();
  auto semilla = detail::identidad_local(carpeta, semilla_fija);
  (void)testing::internal::GetCapturedStderr();
  ASSERT_TRUE(semilla.has_value());
  EXPECT_TRUE(fs::is_symlink(carpeta / "garuna.id"));
  EXPECT_EQ(file_contents(temp.path() / "dotfiles" / "garuna.id"), hex(semilla_fija().bytes()));
  EXPECT_EQ(modo(temp.path() / "dotfiles" / "garuna.id"), 0600u);
}

TEST(CarpetaTolvex, MadeOwnerOnlyWhateverTheUmaskAndAnExistingOneKeepsItsMode) {
  TempDir temp;
  // With a umask of 0 nothing is masked off, so the 0700 and 0600 below must come from the modes
  // the code asks for.
  const mode_t anterior = ::umask(0);
  testing::internal::CaptureStderr();
  const bool identidad = detail::identidad_local(temp.path() / "a" / "tolvex", semilla_fija).has_value();
  (void)testing::internal::GetCapturedStderr();
  const bool historial = de_mundos(1, 1).guardar_en(temp.path() / "b" / "tolvex" / "historial.obj").has_value();
  ::umask(anterior);
  // The umask belongs to the whole process and an ASSERT returns at once, so the results are kept
  // in variables and checked only after it is restored.
  ASSERT_TRUE(identidad);
  ASSERT_TRUE(historial);
  EXPECT_EQ(modo(temp.path() / "a" / "tolvex"), 0700u);
  EXPECT_EQ(modo(temp.path() / "b" / "tolvex"), 0700u);
  EXPECT_EQ(modo(temp.path() / "a" / "tolvex" / "garuna.id"), 0600u);

  ::chmod((temp.path() / "b" / "tolvex").c_str(), 0751);
  ASSERT_TRUE(de_mundos(2, 1).guardar_en(temp.path() / "b" / "tolvex" / "historial.obj"));
  // 0751 differs from the 0700 given to new folders, so a save that reset the mode would be
  // noticed.
  EXPECT_EQ(modo(temp.path() / "b" / "tolvex"), 0751u);
}

// Runs the same save and check under each kind of hostility. The files lie two levels below the
// temporary folder, which is passed to endure separately.
class ArchivosBajoHostilidad : public testing::TestWithParam<Hostility> {
 protected:
  fs::path carpeta() const { return temp_.path() / "datos" / "tolvex"; }
  TempDir temp_;
};

// A start killed while it creates the identity leaves no file or a whole one.
TEST_P(ArchivosBajoHostilidad, IdentityFileIsMissingOrWhole) {
  const fs::path archivo = carpeta() / detail::ARCHIVO_IDENTIDAD;
  // Each save creates the file and then unlinks it, so that creation is what gets interrupted. The
  // check therefore accepts a missing file, but once one opens it must hold all 64 digits.
  const plat::crash_testing::FileKind kind{
      .prepare = [] {},
      .save =
          [&](int, int) {
            // Runs only in the saving children: their notices go nowhere.
            static const bool callado = ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO) >= 0;
            (void)callado;
            (void)detail::identidad_local(carpeta(), semilla_fija);
            ::unlink(archivo.c_str());  // so that the next start creates it again
          },
      .check =
          [&]() -> std::string {
        std::ifstream in(archivo, std::ios::binary);
        if (!in) return "";  // missing (or removed by a saver just now)
        const std::string contenido{std::istreambuf_iterator<char>(in), {}};
        return contenido == hex(semilla_fija().bytes()) ? "" : "garuna.id holds " + std::to_string(contenido.size()) +
                                                                   " bytes";
      },
      .longest_wait = std::chrono::microseconds(2'000)};
  const auto outcome = plat::crash_testing::endure(GetParam(), temp_.path(), carpeta(), kind);
  // A hostility that cannot be run here reports a reason in `skipped`, which is kept apart from a
  // real failure in `problem`.
  REQUIRE_OR_SKIP(outcome.skipped.empty(), outcome.skipped);
  EXPECT_EQ(outcome.problem, "");
}

TEST_P(ArchivosBajoHostilidad, HistoryIsOldOrNew) {
  const fs::path archivo = carpeta() / "historial.obj";
  // The two histories differ in length and share no identifier (1 to 200 against 5000 to 5149), so
  // a mixture of both equals neither.
  const Historial viejo = de_mundos(1, 200);
  const Historial nuevo = de_mundos(5000, 150);
  // The old history is written first, so a file is there from the start. Savers with neighbouring
  // numbers then write different histories in the same round, as the parity of round + saver
  // decides.
  const plat::crash_testing::FileKind kind{
      .prepare = [&] { ASSERT_TRUE(viejo.guardar_en(archivo)); },
      .save = [&](int round, int saver) { (void)((round + saver) % 2 ? viejo : nuevo).guardar_en(archivo); },
      .check =
          [&]() -> std::string {
        // cargar_de turns a damaged or missing file into an empty history, which equals neither,
        // so such a file is reported as "a history of 0".
        const Historial leido = Historial::cargar_de(archivo);
        return leido == viejo || leido == nuevo ? "" : "a history of " + std::to_string(leido.intentos.size());
      },
      .longest_wait = std::chrono::microseconds(3'000),
      .last_check = [&]() -> std::string {
        // Nothing that would not load was ever met, so nothing was moved aside.
        return fs::exists(carpeta() / "historial.obj.ilegible") ? "a history moved aside" : "";
      }};
  const auto outcome = plat::crash_testing::endure(GetParam(), temp_.path(), carpeta(), kind);
  REQUIRE_OR_SKIP(outcome.skipped.empty(), outcome.skipped);
  EXPECT_EQ(outcome.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Every, ArchivosBajoHostilidad,
                         testing::ValuesIn(plat::crash_testing::kHostilities), plat::crash_testing::ParamName{});

}  // namespace
}  // namespace tolvex_garuna_cli
