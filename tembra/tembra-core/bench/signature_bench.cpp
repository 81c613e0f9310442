/*
 * Times the single-key operations one by one: deriving a pair, signing, verifying, decoding a
 * point and computing an identity. Apart from the derivation benchmark, the key pair is prepared
 * before the loop and stays out of the measurement.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "../src/edwards.hpp"
#include "tembra_core/tembra_core.hpp"

namespace {

// Only the first three bytes are 7; the remaining 29 are zero. A fixed seed keeps runs comparable.
const std::array<std::uint8_t, 32> SEED{7, 7, 7};

void BM_KeypairFromSeed(benchmark::State& state) {
  // The derivation itself is inside the loop here, because it is what gets measured.
  for (auto _ : state) benchmark::DoNotOptimize(tembra_core::Keypair::from_seed(SEED).public_key());
}
BENCHMARK(BM_KeypairFromSeed);

// A log entry signs its 32-byte digest.
void BM_Sign32Bytes(benchmark::State& state) {
  const auto pair = tembra_core::Keypair::from_seed(SEED);
  const std::vector<std::uint8_t> message(32, 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(pair.sign(message));
}
BENCHMARK(BM_Sign32Bytes);

// Point decoding plus libsodium's strict verification.
void BM_VerifySignature32Bytes(benchmark::State& state) {
  const auto pair = tembra_core::Keypair::from_seed(SEED);
  const std::vector<std::uint8_t> message(32, 0x5A);
  // A genuine signature, so verification runs to the end instead of leaving early on a refusal.
  const auto signature = pair.sign(message);
  for (auto _ : state) benchmark::DoNotOptimize(tembra_core::verify_signature(pair.public_key(), message, signature));
}
BENCHMARK(BM_VerifySignature32Bytes);

// The key check that decides InvalidKey, run before every verification.
void BM_PointDecoding(benchmark::State& state) {
  const auto pair = tembra_core::Keypair::from_seed(SEED);
  for (auto _ : state) benchmark::DoNotOptimize(tembra_core::detail::decodes_to_curve_point(pair.public_key()));
}
BENCHMARK(BM_PointDecoding);

void BM_IdentityIdFromPublicKey(benchmark::State& state) {
  const auto pair = tembra_core::Keypair::from_seed(SEED);
  for (auto _ : state) benchmark::DoNotOptimize(tembra_core::IdentityId::from_public_key(pair.public_key()));
}
BENCHMARK(BM_IdentityIdFromPublicKey);

}  // namespace
