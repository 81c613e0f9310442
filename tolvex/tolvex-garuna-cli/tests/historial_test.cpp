// The history of worlds: its file, its updates and where it lives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tolvex_garuna_cli/historial.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::TempDir;

namespace tolvex_garuna_cli::historial {
namespace {

using tolvex_garuna_core::juego::piso::Enemigo;
using tolvex_garuna_core::juego::piso::Pos;

// A file that cannot be opened reads as an empty vector, so a missing file and an empty one look
// the same to the caller.
std::vector<std::uint8_t> leer(const std::filesystem::path& archivo) {
  std::ifstream in(archivo, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole content of the file but makes no folder. The parent has to exist already,
// which is why tests that write by hand call create_directories first.
void escribir(const std::filesystem::path& archivo, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(archivo, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The cells are chosen so that swapped coordinates would show: (1, 4) and (4, 1) give different
// cell numbers. One enemy has its flag set and two do not, and the three figure cells include the
// first and the last of the board.
Piso piso_de_prueba() {
  Piso piso = Piso::sembrado(2, 3, {Enemigo{Pos{0, 0}, false}, Enemigo{Pos{5, 5}, true}, Enemigo{Pos{1, 4}, false}});
  piso.figura[0] = true;
  piso.figura[7] = true;
  piso.figura[35] = true;
  return piso;
}

// Derives the fields from n so that entries differ from each other. With n = 5 the two dates are
// 20260005 and 20261205 and the two counters 5 and 15. The remainder by 36 keeps the player's cell
// within 0 to 35.
Intento intento(std::uint64_t garuna, std::uint32_t n = 1) {
  return Intento{garuna, 20260000 + n, 20261200 + n, n, n * 3, Miniatura{static_cast<std::uint8_t>(n % 36), n, n << 1}};
}

// Seeds rise from the front: con(5) holds 1000 to 1004, with 1000 at index 0. It fills the vector
// directly, so it can exceed the 200 entries that empezar keeps.
Historial con(std::size_t cuantos, std::uint64_t primera = 1000) {
  Historial h;
  for (std::size_t i = 0; i < cuantos; ++i) h.intentos.push_back(intento(primera + i, static_cast<std::uint32_t>(i)));
  return h;
}

class HistorialArchivo : public testing::Test {
 protected:
  // The tolvex folder does not exist when a test starts, so guardar_en has to create it.
  std::filesystem::path archivo() const { return temp_.path() / "tolvex" / "historial.obj"; }
  TempDir temp_;
};

TEST(Miniatura, DePisoTakesPlayerEnemiesAndFigure) {
  const Miniatura m = Miniatura::de_piso(piso_de_prueba());
  EXPECT_EQ(m.jugador, 20);  // (2, 3)
  // A cell's number is first + 6 * second: (0, 0) is bit 0, (5, 5) is bit 35 and (1, 4) is 1 + 24
  // = 25. The enemy's flag has no effect on the mask.
  EXPECT_EQ(m.enemigos, (std::uint64_t{1} << 0) | (std::uint64_t{1} << 35) | (std::uint64_t{1} << 25));
  EXPECT_EQ(m.figura, (std::uint64_t{1} << 0) | (std::uint64_t{1} << 7) | (std::uint64_t{1} << 35));
}

TEST(HistorialCodificado, OneSmallEntryIsTenBytes) {
  Historial h;
  h.intentos.push_back(Intento{5, 6, 7, 8, 9, Miniatura{10, 11, 12}});
  // Version, entry count, then the eight numbers of the entry in declaration order. Numbers are of
  // variable length and each value here is below 128, so each takes one byte: 2 + 8 = 10.
  EXPECT_EQ(plat::compact::to_bytes(h), (std::vector<std::uint8_t>{1, 1, 5, 6, 7, 8, 9, 10, 11, 12}));
  Historial vacio;
  EXPECT_EQ(plat::compact::to_bytes(vacio), (std::vector<std::uint8_t>{1, 0}));
}

TEST_F(HistorialArchivo, RoundTrips) {
  Historial grande = con(200);
  // The largest values are the longest encodings: a full 64-bit seed, a full 32-bit counter and a
  // figure with all 36 cells set.
  grande.intentos[7].garuna = ~std::uint64_t{0};
  grande.intentos[8].reintentos = ~std::uint32_t{0};
  grande.intentos[9].miniatura.figura = (std::uint64_t{1} << 36) - 1;
  for (const Historial& h : {con(0), con(1), grande}) {
    ASSERT_TRUE(h.guardar_en(archivo()).has_value());
    EXPECT_EQ(Historial::cargar_de(archivo()), h) << h.intentos.size();
  }
}

// Loading reports no error: whatever cannot be decoded gives the default history, with version 1,
// just as a missing file does.
TEST_F(HistorialArchivo, WhatLoadsAsTheEmptyHistory) {
  std::filesystem::create_directories(archivo().parent_path());
  std::vector<std::uint8_t> version_2 = plat::compact::to_bytes(con(3));
  // The version is the first byte of the encoding, so changing it leaves three well-formed entries
  // behind a version that is not accepted.
  version_2[0] = 2;
  struct Caso {
    const char* nombre;
    std::optional<std::vector<std::uint8_t>> bytes;  // nullopt: no file
  };
  // In the count case eight continuation bytes carry zero and the last gives 0x10 << 56 = 2^60,
  // far more entries than the bytes could hold. In the last case the version is 1 + (4 << 14) =
  // 65537, whose low 16 bits alone would read as 1.
  const Caso casos[] = {
      {"missing", std::nullopt},
      {"empty", std::vector<std::uint8_t>{}},
      {"one byte", std::vector<std::uint8_t>{1}},
      {"version 2", version_2},
      {"count 2^60", std::vector<std::uint8_t>{1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x10}},
      {"entry cut short", std::vector<std::uint8_t>{1, 1, 5, 6, 7}},
      {"version wider than 16 bits", std::vector<std::uint8_t>{0x81, 0x80, 0x04, 0}},
  };
  for (const auto& c : casos) {
    // Clears the previous case's file, so that the missing case really finds none.
    std::filesystem::remove(archivo());
    if (c.bytes) escribir(archivo(), *c.bytes);
    const Historial h = Historial::cargar_de(archivo());
    EXPECT_EQ(h, Historial{}) << c.nombre;
    EXPECT_EQ(h.version, 1) << c.nombre;
  }
}

TEST_F(HistorialArchivo, BytesAfterTheLastEntryAreIgnoredAndTheCountIsNotLimited) {
  std::filesystem::create_directories(archivo().parent_path());
  // The 250 entries exceed the 200 that empezar keeps; that cut belongs to empezar, and loading
  // does not apply it.
  const Historial h = con(250);
  auto bytes = plat::compact::to_bytes(h);
  bytes.insert(bytes.end(), {0xff, 0xff, 0x00});
  escribir(archivo(), bytes);
  EXPECT_EQ(Historial::cargar_de(archivo()), h);
}

// Every single-byte change and every cut of a valid file decodes to something
// or to nothing, without reading out of bounds or allocating from a bad count.
TEST(HistorialCodificado, DamagedBytesNeverBreakTheDecoder) {
  Historial h = con(4);
  h.intentos[1].garuna = ~std::uint64_t{0};
  const auto bytes = plat::compact::to_bytes(h);
  // The loop stops before the full length, so each prefix lacks at least one byte and has to be
  // refused, the empty one included.
  for (std::size_t largo = 0; largo < bytes.size(); ++largo) {
    auto corto = plat::compact::from_bytes<Historial>(std::span(bytes).first(largo));
    EXPECT_FALSE(corto.has_value()) << largo;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // 0x80 and 0xff set the continuation bit, which joins a number to the bytes after it, while
    // the smaller values end a number early. Either way the fields that follow shift.
    for (const std::uint8_t valor : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
      auto cambiado = bytes;
      cambiado[i] = valor;
      auto decodificado = plat::compact::from_bytes<Historial>(cambiado);
      if (decodificado) {
        // An entry has eight numbers of at least one byte each, so n bytes cannot hold more than n
        // / 8 entries.
        EXPECT_LE(decodificado->intentos.size(), cambiado.size() / 8) << i;
      }
    }
  }
}

TEST_F(HistorialArchivo, AFileThatWouldNotLoadIsMovedAsideBeforeSaving) {
  std::filesystem::create_directories(archivo().parent_path());
  // Well formed except for its version, 2.
  const std::vector<std::uint8_t> ilegible{2, 1, 5, 6, 7, 8, 9, 10, 11, 12};
  escribir(archivo(), ilegible);
  const Historial h = con(2);
  ASSERT_TRUE(h.guardar_en(archivo()).has_value());
  EXPECT_EQ(leer(archivo().string() + ".ilegible"), ilegible);
  EXPECT_EQ(Historial::cargar_de(archivo()), h);

  // A valid file is simply replaced; a second bad one does not replace the first.
  ASSERT_TRUE(con(3).guardar_en(archivo()).has_value());
  // Overwrites the valid file with one byte that does not decode, so the next save has a second
  // file to move aside.
  escribir(archivo(), {9});
  ASSERT_TRUE(h.guardar_en(archivo()).has_value());
  EXPECT_EQ(leer(archivo().string() + ".ilegible"), ilegible);
  EXPECT_EQ(leer(archivo().string() + ".ilegible-2"), std::vector<std::uint8_t>{9});
  // The three are the history itself and the two files moved aside.
  std::size_t archivos = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(archivo().parent_path())) ++archivos;
  EXPECT_EQ(archivos, 3u) << "no temporary file left";
}

TEST_F(HistorialArchivo, SavingFailsWhereNoFolderCanBeMade) {
  // A regular file takes the name of the folder, so the folder cannot be created.
  escribir(temp_.path() / "tolvex", {1});
  auto guardado = con(1).guardar_en(archivo());
  ASSERT_FALSE(guardado.has_value());
  EXPECT_FALSE(guardado.error().message().empty());
}

TEST(HistorialCambios, EmpezarAddsOrMovesToTheFront) {
  Historial h = con(5);  // seeds 1000..1004
  const Intento tercero = h.intentos[2];
  // Seed 1002 is known, so its entry moves from index 2 to the front and only its last date
  // changes. The board passed in is not used: the old miniature stays. The others keep their
  // order: 1000, 1001, 1003, 1004.
  h.empezar(1002, 20270101, piso_de_prueba());
  ASSERT_EQ(h.intentos.size(), 5u);
  EXPECT_EQ(h.intentos[0].garuna, 1002u);
  EXPECT_EQ(h.intentos[0].ultima, 20270101u);
  EXPECT_EQ(h.intentos[0].fecha, tercero.fecha);
  EXPECT_EQ(h.intentos[0].miniatura, tercero.miniatura);
  EXPECT_EQ(h.intentos[0].reintentos, tercero.reintentos);
  EXPECT_EQ(h.intentos[1].garuna, 1000u);
  EXPECT_EQ(h.intentos[2].garuna, 1001u);
  EXPECT_EQ(h.intentos[3].garuna, 1003u);

  // Zero is a seed like any other. A new entry gets the same date twice, zero counters and a
  // miniature of the given board.
  h.empezar(0, 20270102, piso_de_prueba());
  ASSERT_EQ(h.intentos.size(), 6u);
  EXPECT_EQ(h.intentos[0], (Intento{0, 20270102, 20270102, 0, 0, Miniatura::de_piso(piso_de_prueba())}));
  EXPECT_EQ(h.intentos[0].miniatura.jugador, 20);
}

TEST(HistorialCambios, EmpezarKeepsTwoHundred) {
  Historial h = con(250);
  h.empezar(1, 20270101, piso_de_prueba());
  ASSERT_EQ(h.intentos.size(), 200u);
  EXPECT_EQ(h.intentos[0].garuna, 1u);
  // The new entry plus the first 199 old ones, 1000 to 1198, make 200; the entries from 1199 on
  // are dropped from the end.
  EXPECT_EQ(h.intentos[199].garuna, 1000u + 198);
  // Moving a known seed neither adds nor drops an entry.
  h.empezar(1000 + 150, 20270102, piso_de_prueba());
  ASSERT_EQ(h.intentos.size(), 200u);
  EXPECT_EQ(h.intentos[0].garuna, 1150u);
  EXPECT_EQ(h.intentos[1].garuna, 1u);
}

TEST(HistorialCambios, ReintentoYGanados) {
  Historial h = con(3);
  const Historial antes = h;
  h.reintento(999);
  h.ganados(999, 50);
  EXPECT_EQ(h, antes) << "unknown seeds change nothing";

  h.intentos[1].reintentos = ~std::uint32_t{0};
  h.reintento(1001);
  EXPECT_EQ(h.intentos[1].reintentos, 0u) << "wraps at 2^32";
  h.reintento(1000);
  EXPECT_EQ(h.intentos[0].reintentos, antes.intentos[0].reintentos + 1);

  h.intentos[2].ganados = 6;
  // ganados keeps the highest value: 4 leaves the 6 in place, 9 replaces it.
  h.ganados(1002, 4);
  EXPECT_EQ(h.intentos[2].ganados, 6u);
  h.ganados(1002, 9);
  EXPECT_EQ(h.intentos[2].ganados, 9u);
  EXPECT_EQ(h.de(1002)->ganados, 9u);
  EXPECT_FALSE(h.de(4).has_value());
}

TEST(HistorialRuta, FromTheEnvironment) {
  using Vars = std::map<std::string, std::string>;
  // XDG_DATA_HOME goes before HOME and is used as given, even when relative. With neither, the
  // path starts at the working directory.
  const std::pair<Vars, std::filesystem::path> casos[] = {
      {{{"XDG_DATA_HOME", "/datos"}, {"HOME", "/casa"}}, "/datos/tolvex/historial.obj"},
      {{{"XDG_DATA_HOME", "relativo"}}, "relativo/tolvex/historial.obj"},
      {{{"HOME", "/casa"}}, "/casa/.local/share/tolvex/historial.obj"},
      {{}, "./tolvex/historial.obj"},
  };
  for (const auto& [vars, esperada] : casos) {
    const Entorno entorno([&vars](std::string_view nombre) -> std::optional<std::string> {
      auto it = vars.find(std::string(nombre));
      if (it == vars.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(Historial::ruta(entorno), esperada);
  }
}

TEST(HistorialRuta, WithoutDataDirectoryTheFolderIsMadeInTheWorkingDirectory) {
  TempDir temp;
  const auto antes = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  const Entorno nada([](std::string_view) -> std::optional<std::string> { return std::nullopt; });
  const Historial h = con(1);
  const bool guardado = h.guardar_en(Historial::ruta(nada)).has_value();
  const Historial cargado = Historial::cargar(nada);
  // The working directory belongs to the whole process, so it is restored before any check, and
  // the results wait in local variables until then.
  std::filesystem::current_path(antes);
  EXPECT_TRUE(guardado);
  EXPECT_EQ(cargado, h);
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "tolvex" / "historial.obj"));
}

}  // namespace
}  // namespace tolvex_garuna_cli::historial
