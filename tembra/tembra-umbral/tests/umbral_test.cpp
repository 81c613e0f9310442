/*
 * Runs the counting rule over one fixed list of stub signatures, with no allowed list, a partial
 * one and an empty one, then over no signatures. The stub supplies the firmante member and the
 * firma_valida function that evaluar looks up, so no cryptography is involved.
 */
#include "tembra_umbral/umbral.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

using tembra_umbral::umbral::evaluar;
using tembra_umbral::umbral::Veredicto;

// A signature whose validity is decided by the message's first byte: valid
// when it equals `acepta`. Enough to exercise the counting rule alone.
struct FirmaDePrueba {
  int firmante;
  std::uint8_t acepta;
};

bool firma_valida(const FirmaDePrueba& f, std::span<const std::uint8_t> mensaje) {
  return !mensaje.empty() && mensaje[0] == f.acepta;
}

TEST(Evaluar, CountingRule) {
  const std::vector<std::uint8_t> mensaje{7};
  // Signers 3, 1 and 3 are valid, 2 and 9 invalid: 3 valid, 2 invalid, 2 distinct. Allowing 3 and
  // 2 drops 1 and 9, leaving 2, 1 and 1.
  const std::vector<FirmaDePrueba> firmas{{3, 7}, {1, 7}, {3, 7}, {2, 0}, {9, 0}};
  const std::vector<int> permitidos{3, 2};
  const std::vector<int> vacia;
  struct Caso {
    const char* caso;
    std::optional<std::span<const int>> permitidos;
    Veredicto esperado;
  };
  for (const Caso& caso : std::initializer_list<Caso>{
           {"no allowed list", std::nullopt, {3, 2, 2}},
           {"allowed 3 and 2", std::span<const int>(permitidos), {2, 1, 1}},
           {"empty allowed list", std::span<const int>(vacia), {0, 0, 0}},
       }) {
    SCOPED_TRACE(caso.caso);
    EXPECT_EQ(evaluar(std::span<const FirmaDePrueba>(firmas), mensaje, caso.permitidos), caso.esperado);
  }
  EXPECT_EQ(evaluar(std::span<const FirmaDePrueba>(), mensaje), (Veredicto{0, 0, 0}));
}

}  // namespace
