// The writer of the game's files: one write after another, in the order
// handed over, their lines collected without waiting or once all are done,
// and none lost when the writer goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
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

TEST(Escrituras, WritesInTheOrderHandedOverAndCollectsTheirLinesWithoutWaiting) {
  Escrituras escrituras;
  std::promise<void> abrir;
  // The first write waits until the test lets it go: nothing after it may run first.
  escrituras.encargar(0, [puerta = abrir.get_future()]() mutable -> std::optional<std::string> {
    puerta.wait();
    return std::nullopt;
  });
  std::vector<int> hechas;
  for (int n = 1; n <= 50; ++n) escrituras.encargar(static_cast<std::uint64_t>(n % 3), numerada(hechas, n));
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
      escrituras.encargar(7, [&hechas, n]() -> std::optional<std::string> {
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
    escrituras.encargar(7, numerada(hechas, 3));
    escrituras.encargar(7, [&hechas]() -> std::optional<std::string> {
      std::this_thread::sleep_for(50ms);
      hechas.push_back(4);
      return std::nullopt;
    });
  }
  EXPECT_EQ(hechas, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace tolvex_garuna_nivora::detalle
