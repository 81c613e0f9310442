/*
 * Times the verification of one revocation with a threshold of 3; keys and signatures are made
 * beforehand, outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tembra_core/tembra_core.hpp"

namespace {

// A revocation co-signed by five identities, judged against a threshold.
void BM_RevocationVerifyFiveSigners(benchmark::State& state) {
  std::vector<tembra_core::Keypair> pares;
  for (std::uint8_t i = 1; i <= 5; ++i) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(i);
    pares.push_back(tembra_core::Keypair::from_seed(seed));
  }
  // Taken only after pares is full, since a push_back that reallocates would leave these pointers
  // dangling.
  std::vector<const tembra_core::Keypair*> punteros;
  for (const auto& p : pares) punteros.push_back(&p);
  const auto revocacion = tembra_core::Revocation::create(pares[0].public_key(), tembra_core::RevReason::Compromised,
                                                          1, std::nullopt, punteros);
  for (auto _ : state) benchmark::DoNotOptimize(revocacion.verify(3, std::nullopt));
}
BENCHMARK(BM_RevocationVerifyFiveSigners);

}  // namespace
