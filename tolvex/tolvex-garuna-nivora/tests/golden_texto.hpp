// Text goldens: a test's output compared with tests/golden/<nombre>, or written
// there when NIVORA_UPDATE_GOLDEN is set (the test then skips).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "plat/testing/paths.hpp"

namespace tolvex_garuna_nivora::prueba {

inline void comparar_con_golden(const std::string& nombre, const std::string& actual) {
  const std::filesystem::path ruta = plat::testing::library_source_dir() / "tests" / "golden" / nombre;
  if (std::getenv("NIVORA_UPDATE_GOLDEN")) {
    std::ofstream(ruta) << actual;
    GTEST_SKIP() << "golden rewritten: " << ruta;
  }
  std::ifstream in(ruta);
  ASSERT_TRUE(in) << "missing golden " << ruta;
  std::stringstream esperado;
  esperado << in.rdbuf();
  EXPECT_EQ(actual, esperado.str());
}

}  // namespace tolvex_garuna_nivora::prueba
