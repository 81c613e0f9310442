// The match file against kills, racing savers, read-only folders, full file
// systems and outputs that are no regular file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "plat/crash_testing/crash_testing.hpp"
#include "plat/files/files.hpp"
#include "plat/testing/testing.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"

namespace tolvex_garuna_core::partida {
namespace {

namespace fs = std::filesystem;
using plat::crash_testing::Hostility;

// A record of `entradas` game-sized entries.
PartidaFirmada partida(std::uint64_t garuna, std::size_t entradas) {
  PartidaFirmada p{.version = 1, .dia = 20260101, .garuna = garuna};
  p.autor.fill(0x5e);
  for (std::size_t i = 0; i < entradas; ++i) {
    // The contents depend only on the arguments, so equal calls give equal records.
    p.entradas.push_back(EntradaWire{i, {}, {static_cast<std::uint8_t>(i % 6)}, std::vector<std::uint8_t>(64, 0xf1)});
  }
  return p;
}

TEST(ArchivoPartida, AnOutputStreamIsWrittenInPlace) {
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  const PartidaFirmada p = partida(7, 3);
  // Nobody reads the pipe while guardar runs, so the record must fit in the pipe's buffer; three
  // entries keep it small.
  plat::crash_testing::HangGuard guarda;
  // What "--out /dev/stdout" names when standard output is a pipe.
  auto escritos = p.guardar("/proc/self/fd/" + std::to_string(tubo[1]));
  ::close(tubo[1]);
  ASSERT_TRUE(escritos) << escritos.error().message();
  // Larger than the record; a longer one would be cut here and fail the length check below.
  std::vector<std::uint8_t> leidos(1000);
  const ssize_t n = ::read(tubo[0], leidos.data(), leidos.size());
  ::close(tubo[0]);
  ASSERT_EQ(n, static_cast<ssize_t>(*escritos));
  leidos.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(leidos, p.bytes());
}

TEST(ArchivoPartida, AFifoWithoutReaderAndAFolderFailAtOnce) {
  plat::testing::TempDir carpeta("partida");
  const auto fifo = carpeta.path() / "fifo";
  ASSERT_TRUE(plat::crash_testing::make_oddity(fifo, plat::crash_testing::Oddity::Fifo));
  plat::crash_testing::HangGuard guarda;
  // Opening a FIFO for writing without blocking gives ENXIO when it has no reader; a blocking open
  // would wait for one.
  EXPECT_EQ(partida(1, 1).guardar(fifo).error().code, ENXIO);
  // The folder is told apart by the step that refused it, not by an errno value.
  EXPECT_EQ(partida(1, 1).guardar(carpeta.path()).error().step, plat::files::kNotRegularFile);
}

class PartidaBajoHostilidad : public testing::TestWithParam<Hostility> {};

TEST_P(PartidaBajoHostilidad, TheFileIsOneWholeRecord) {
  plat::testing::TempDir temporal("partida");
  const fs::path carpeta = temporal.path() / "partidas";
  const fs::path archivo = carpeta / "tolvex-garuna-20260101.obj";
  const PartidaFirmada vieja = partida(1, 100);
  // Twenty times as many entries as the old record, so a cut file or a mix of the two matches
  // neither.
  const PartidaFirmada nueva = partida(2, 2000);
  const auto bytes_vieja = vieja.bytes();
  const auto bytes_nueva = nueva.bytes();
  // Savers with neighbouring numbers write different records in the same round: in round 0, saver
  // 0 writes the new one and saver 1 the old one. The result of a save is dropped because it may
  // fail under these conditions; what matters is that the file still holds one of the two records
  // whole.
  const plat::crash_testing::FileKind kind{
      .prepare = [&] { ASSERT_TRUE(vieja.guardar(archivo)); },
      .save = [&](int vuelta, int guardador) { (void)((vuelta + guardador) % 2 ? vieja : nueva).guardar(archivo); },
      .check =
          [&]() -> std::string {
        auto bytes = plat::files::read_file(archivo);
        // An unreadable file is a failure too, since prepare has already put a record there.
        if (!bytes) return bytes.error().message();
        return *bytes == bytes_vieja || *bytes == bytes_nueva ? "" : "a cut record";
      },
      .longest_wait = std::chrono::microseconds(4'000)};
  const auto outcome = plat::crash_testing::endure(GetParam(), temporal.path(), carpeta, kind);
  // A condition the machine cannot create is reported as skipped instead of passing unnoticed.
  REQUIRE_OR_SKIP(outcome.skipped.empty(), outcome.skipped);
  EXPECT_EQ(outcome.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Todas, PartidaBajoHostilidad,
                         testing::ValuesIn(plat::crash_testing::kHostilities), plat::crash_testing::ParamName{});

}  // namespace
}  // namespace tolvex_garuna_core::partida
