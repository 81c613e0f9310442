// The fuzz targets as ordinary tests: every seed of the corpus, then random
// mutations of each seed, under the sanitizers of the test build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "../fuzz/objetivos.hpp"
#include "bytes_prueba.hpp"
#include "plat/testing/paths.hpp"

namespace {

using format::prueba::Bytes;

struct Semilla {
  std::string nombre;
  Bytes bytes;
};

std::vector<Semilla> leer_corpus() {
  std::vector<Semilla> semillas;
  for (const auto& entrada : std::filesystem::directory_iterator(plat::testing::library_source_dir() / "fuzz" / "corpus")) {
    std::ifstream archivo(entrada.path(), std::ios::binary);
    semillas.push_back({entrada.path().filename().string(),
                        Bytes(std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>())});
  }
  std::sort(semillas.begin(), semillas.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
  return semillas;
}

// One random change, as a mutating fuzzer would make. The first byte (the
// target) is kept, so that every target gets its share.
void mutar(Bytes& b, std::mt19937_64& azar) {
  auto posicion = [&](std::size_t n) { return 1 + azar() % std::max<std::size_t>(n, 1); };
  const std::size_t cuerpo = b.size() > 1 ? b.size() - 1 : 0;
  switch (azar() % 7) {
    case 0:
      if (cuerpo) b[posicion(cuerpo)] ^= static_cast<std::uint8_t>(1u << (azar() % 8));
      break;
    case 1:
      if (cuerpo) b[posicion(cuerpo)] = static_cast<std::uint8_t>(azar());
      break;
    case 2:
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(std::min(posicion(cuerpo), b.size())), static_cast<std::uint8_t>(azar()));
      break;
    case 3:
      if (cuerpo) b.erase(b.begin() + static_cast<std::ptrdiff_t>(posicion(cuerpo)));
      break;
    case 4:
      if (cuerpo) b.resize(posicion(cuerpo));
      break;
    case 5: {  // an interesting value at a random place
      static constexpr std::uint8_t INTERESANTES[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x3F, 0x40, 0x7F, 0x80, 0xFF};
      if (cuerpo) b[posicion(cuerpo)] = INTERESANTES[azar() % std::size(INTERESANTES)];
      break;
    }
    case 6: {  // repeat a chunk
      if (cuerpo < 2) break;
      const std::size_t desde = posicion(cuerpo - 1);
      const std::size_t largo = 1 + azar() % std::min<std::size_t>(b.size() - desde, 64);
      const Bytes trozo(b.begin() + static_cast<std::ptrdiff_t>(desde), b.begin() + static_cast<std::ptrdiff_t>(desde + largo));
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(desde), trozo.begin(), trozo.end());
      break;
    }
  }
}

TEST(FuzzCorpus, EverySeedIsAccepted) {
  const auto semillas = leer_corpus();
  ASSERT_GE(semillas.size(), 20u);
  std::set<std::uint8_t> objetivos;
  for (const auto& s : semillas) {
    SCOPED_TRACE(s.nombre);
    ASSERT_FALSE(s.bytes.empty());
    objetivos.insert(s.bytes[0] % format::fuzz::NUMERO_OBJETIVOS);
    // Seeds reach past the first checks, except those kept to be refused.
    EXPECT_EQ(format::fuzz::uno(s.bytes), !s.nombre.ends_with("-rechazo"));
  }
  EXPECT_EQ(objetivos.size(), format::fuzz::NUMERO_OBJETIVOS) << "a seed for every target";
}

TEST(FuzzCorpus, RandomMutationsOfEverySeed) {
  std::mt19937_64 azar(0xF0F0'2026);
  for (const auto& s : leer_corpus()) {
    SCOPED_TRACE(s.nombre);
    for (int i = 0; i < 1500; ++i) {
      Bytes b = s.bytes;
      const int cambios = 1 + static_cast<int>(azar() % 4);
      for (int c = 0; c < cambios; ++c) mutar(b, azar);
      (void)format::fuzz::uno(b);
    }
  }
}

}  // namespace
