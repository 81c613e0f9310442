// Outside bytes: every mutation of a valid layer file must either be refused
// cleanly or go through parsing, merging, diffing and decoding without harm,
// and whatever decodes must survive an encode/decode round trip unchanged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <sstream>

#include "../src/capas.hpp"
#include "../src/diff.hpp"
#include "../src/json_texto.hpp"
#include "dulox_config/dulox_config.hpp"
#include "plat/testing/paths.hpp"

namespace {

using nlohmann::json;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, which the test refuses before it starts.
std::string semilla() {
  std::ifstream in(plat::testing::library_source_dir() / "tests" / "golden" / "rico_config.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Works on its own copy and makes one to four edits. The loop ends early once the text is empty,
// because a position modulo zero would be undefined.
std::string mutar(std::string texto, std::mt19937& azar) {
  static constexpr std::string_view kPiezas[] = {"[", "{", "}", "]", "\"", ",", ":", "-", "1e400", "null",
                                                 "\\u0000", "\xff", "\xc3", "256", "-1", "0.5", "true"};
  const int cambios = 1 + static_cast<int>(azar() % 4);
  for (int i = 0; i < cambios && !texto.empty(); ++i) {
    const std::size_t donde = azar() % texto.size();
    switch (azar() % 4) {
      case 0: texto[donde] = static_cast<char>(azar() % 256); break;
      // Asks for one to eight bytes; erase stops at the end of the text by itself.
      case 1: texto.erase(donde, 1 + azar() % 8); break;
      case 2: texto.insert(donde, kPiezas[azar() % std::size(kPiezas)]); break;
      default: texto.resize(donde); break;
    }
  }
  return texto;
}

TEST(Mutaciones, NoMutationOfAValidFileDoesHarm) {
  const std::string base = semilla();
  ASSERT_FALSE(base.empty());
  // The fixed seed and the plain modulo draws repeat the same mutations on every run, so a failure
  // can be reproduced.
  std::mt19937 azar(20261214);
  int parseados = 0, decodificados = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string texto = mutar(base, azar);
    for (const auto modo : {dulox_config::detail::Duplicadas::UltimaGana, dulox_config::detail::Duplicadas::Rechazar}) {
      auto valor = dulox_config::detail::parsear(texto, modo);
      if (!valor) {
        EXPECT_FALSE(valor.error().empty());
        continue;
      }
      ++parseados;
      json acumulado = dulox_config::encode(dulox_config::DuloxConfig::defaults());
      // Merges a copy, because the diff below still needs the parsed layer intact.
      dulox_config::detail::merge_json(acumulado, json(*valor));
      json diferencia = dulox_config::detail::diff_sparse(acumulado, *valor);
      (void)dulox_config::detail::extraer_secretos(diferencia);
      const auto config = dulox_config::decode(acumulado);
      // Being refused by decode is an accepted outcome; only records that do decode owe the round
      // trip.
      if (!config) continue;
      ++decodificados;
      EXPECT_EQ(dulox_config::decode(dulox_config::encode(*config)), *config);
    }
  }
  // The mutations must reach the deeper steps often enough to mean something.
  EXPECT_GT(parseados, 100);
  EXPECT_GT(decodificados, 20);
}

}  // namespace
