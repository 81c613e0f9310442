// The writer of the game's files: one write after another, at most one
// waiting per file (a newer write of a file takes the place of the one still
// waiting, where it was), their lines collected without waiting or once all
// are done, and none lost when the writer goes.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../src/escrituras.hpp"

namespace tolvex_garuna_nivora::detalle {
namespace {

using namespace std::chrono_literals;

// A write that records its number in `hechas` (touched by the worker only
// until the test collects) and leaves it as its line.
Escrituras::Escritura numerada(std::vector<int>& hechas, int n) {
  return [&hechas, n]() -> std::optional<std::string> {
    hechas.push_back(n);
    return std::to_string(n);
  };
}

// A write that holds the worker until `abrir` is set.
Escrituras::Escritura retenida(std::promise<void>& abrir) {
  return [puerta = abrir.get_future()]() mutable -> std::optional<std::string> {
    puerta.wait();
    return std::nullopt;
  };
}

// Files the writes of a test are for.
const std::array<char, 64> ARCHIVOS{};
Escrituras::Archivo archivo(std::size_t i) { return &ARCHIVOS.at(i); }

// Hands over a write that holds the worker until `abrir` is set, and waits
// until the worker is in it.
void retener(Escrituras& escrituras, std::promise<void>& abrir) {
  escrituras.encargar(0, archivo(63), retenida(abrir));
  for (int i = 0; i < 5000 && escrituras.esperando() > 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(escrituras.esperando(), 0u);
}

TEST(Escrituras, WritesInTheOrderHandedOverAndCollectsTheirLinesWithoutWaiting) {
  Escrituras escrituras;
  std::promise<void> abrir;
  // The first write waits until the test lets it go: nothing after it may run first.
  escrituras.encargar(0, archivo(0), retenida(abrir));
  std::vector<int> hechas;
  for (int n = 1; n <= 50; ++n) {
    escrituras.encargar(static_cast<std::uint64_t>(n % 3), archivo(static_cast<std::size_t>(n)), numerada(hechas, n));
  }
  EXPECT_TRUE(escrituras.listas().empty());  // never waits for the held write

  abrir.set_value();
  std::vector<Escrituras::Hecha> lineas;
  for (int i = 0; i < 500 && lineas.size() < 51; ++i) {
    for (auto& hecha : escrituras.listas()) lineas.push_back(std::move(hecha));
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(lineas.size(), 51u);
  EXPECT_EQ(lineas[0].tanda, 0u);
  EXPECT_FALSE(lineas[0].linea);
  for (int n = 1; n <= 50; ++n) {
    EXPECT_EQ(hechas[static_cast<std::size_t>(n - 1)], n);
    EXPECT_EQ(lineas[static_cast<std::size_t>(n)].tanda, static_cast<std::uint64_t>(n % 3));
    EXPECT_EQ(lineas[static_cast<std::size_t>(n)].linea, std::to_string(n));
  }
  EXPECT_TRUE(escrituras.listas().empty());
  EXPECT_TRUE(escrituras.todas().empty());
}

TEST(Escrituras, TodasWaitsForEveryWriteAndTheEndForThoseNotCollected) {
  std::vector<int> hechas;
  {
    Escrituras escrituras;
    for (int n = 0; n < 3; ++n) {
      escrituras.encargar(7, archivo(static_cast<std::size_t>(n)), [&hechas, n]() -> std::optional<std::string> {
        std::this_thread::sleep_for(20ms);
        hechas.push_back(n);
        return "linea " + std::to_string(n);
      });
    }
    const auto lineas = escrituras.todas();
    ASSERT_EQ(lineas.size(), 3u);
    EXPECT_EQ(lineas.back().linea, "linea 2");
    EXPECT_EQ(hechas, (std::vector<int>{0, 1, 2}));

    // Handed over and never collected: done before the writer is gone.
    escrituras.encargar(7, archivo(0), numerada(hechas, 3));
    escrituras.encargar(7, archivo(1), [&hechas]() -> std::optional<std::string> {
      std::this_thread::sleep_for(50ms);
      hechas.push_back(4);
      return std::nullopt;
    });
  }
  EXPECT_EQ(hechas, (std::vector<int>{0, 1, 2, 3, 4}));
}

// While the worker is held, the newest write of each file takes the place of
// the one waiting, where that one was: a file is not pushed behind another
// by its own newer saves.
TEST(Escrituras, ANewerWriteOfAFileTakesThePlaceOfTheOneWaiting) {
  Escrituras escrituras;
  std::promise<void> abrir;
  retener(escrituras, abrir);
  std::vector<int> hechas;
  // (file, number): A1 B1 A2 B2 A3
  const std::pair<std::size_t, int> orden[] = {{0, 1}, {1, 2}, {0, 3}, {1, 4}, {0, 5}};
  for (const auto& [a, n] : orden) {
    escrituras.encargar(1, archivo(a), numerada(hechas, n));
    EXPECT_LE(escrituras.esperando(), 2u) << n;
  }
  EXPECT_EQ(escrituras.esperando(), 2u);
  abrir.set_value();
  const auto lineas = escrituras.todas();
  EXPECT_EQ(hechas, (std::vector<int>{5, 4}));  // A3 in A1's place, then B2 in B1's
  ASSERT_EQ(lineas.size(), 3u);                 // the held write's, A3's, B2's
  EXPECT_EQ(lineas[1].linea, "5");
  EXPECT_EQ(lineas[2].linea, "4");
  EXPECT_EQ(escrituras.esperando(), 0u);
}

// A file saved after every move (the match) beside one saved now and then
// (the history), both faster than the writes are done: between two writes
// of the match at most one write of the history is done, so the match file
// never starves behind the history. (With a replacing write sent to the
// back, the history's write was mostly handed over before the match's
// newest and went first again and again.)
TEST(Escrituras, AFileSavedFasterThanTheDiskIsNotStarvedByAnother) {
  std::vector<std::size_t> hechas;  // the file of each write done, touched by the worker
  {
    Escrituras escrituras;
    const auto escritura = [&hechas](std::size_t a) {
      return [&hechas, a]() -> std::optional<std::string> {
        std::this_thread::sleep_for(4ms);
        hechas.push_back(a);
        return std::nullopt;
      };
    };
    for (int n = 0; n < 300; ++n) {
      escrituras.encargar(0, archivo(0), escritura(0));
      if (n % 3 == 0) escrituras.encargar(0, archivo(1), escritura(1));
      std::this_thread::sleep_for(500us);
    }
  }
  ASSERT_GE(hechas.size(), 10u);
  std::size_t seguidas = 0;
  for (std::size_t i = 0; i < hechas.size(); ++i) {
    seguidas = hechas[i] == 0 ? 0 : seguidas + 1;
    EXPECT_LE(seguidas, 1u) << seguidas << " writes of the history in a row at " << i;
  }
}

// The end waits for the write under way and then for one write per file,
// the newest, however many were handed over.
TEST(Escrituras, TheEndWaitsForAtMostOneWritePerFile) {
  std::vector<int> hechas;
  std::promise<void> abrir;
  {
    Escrituras escrituras;
    retener(escrituras, abrir);
    for (int n = 0; n < 40; ++n) escrituras.encargar(0, archivo(static_cast<std::size_t>(n % 2)), numerada(hechas, n));
    EXPECT_EQ(escrituras.esperando(), 2u);
    abrir.set_value();
  }
  EXPECT_EQ(hechas, (std::vector<int>{38, 39}));
}

// Writes handed over at random to a few files while the worker writes: at
// no moment do more than one per file wait, the writes of each file are done
// in the order handed over (no save of a file is overtaken by an earlier
// one), and the newest of every file is done.
TEST(Escrituras, UnderLoadEachFileHasAtMostOneWaitingAndItsNewestIsWritten) {
  constexpr std::size_t ARCHIVOS_USADOS = 3;
  std::vector<std::pair<std::size_t, int>> hechas;  // (file, number), touched by the worker
  std::map<std::size_t, int> ultima;
  std::mt19937 azar(20250101);
  {
    Escrituras escrituras;
    for (int n = 0; n < 300; ++n) {
      const std::size_t a = azar() % ARCHIVOS_USADOS;
      ultima[a] = n;
      escrituras.encargar(0, archivo(a), [&hechas, a, n]() -> std::optional<std::string> {
        std::this_thread::sleep_for(200us);
        hechas.emplace_back(a, n);
        return std::nullopt;
      });
      ASSERT_LE(escrituras.esperando(), ARCHIVOS_USADOS);
      if (n % 7 == 0) std::this_thread::sleep_for(100us);
    }
  }
  ASSERT_FALSE(hechas.empty());
  std::map<std::size_t, int> previa;
  for (const auto& [a, n] : hechas) {
    if (const auto p = previa.find(a); p != previa.end()) {
      EXPECT_LT(p->second, n) << "file " << a;
    }
    previa[a] = n;
  }
  for (const auto& [a, n] : ultima) {
    std::optional<int> hecha;
    for (const auto& [b, m] : hechas)
      if (b == a) hecha = m;
    EXPECT_EQ(hecha, n) << "file " << a;
  }
}

}  // namespace
}  // namespace tolvex_garuna_nivora::detalle
