// Loading a key file: one Argon2id run (19456 KiB, 2 passes) and one
// ChaCha20-Poly1305 opening. Saving costs the same derivation plus the file
// replacement.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "tembra_keystore/tembra_keystore.hpp"

namespace {

using namespace tembra_keystore;

// Owns a fresh directory for one benchmark run. Declared before the store, it is destroyed after
// it.
struct Scratch {
  Scratch() {
    // mkdtemp needs the six trailing X characters and rewrites them in place, so the pattern must
    // be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "keystore-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Scratch() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// A fixed identifier, so repeated saves and loads all address the same key file.
IdentityId some_id() {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(0x3c);
  return IdentityId{bytes};
}

void BM_KeystoreLoad(benchmark::State& state) {
  Scratch scratch;
  auto store = Keystore::open(scratch.path);
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(7);
  // Saving happens once, before the timed loop, so its key derivation is not counted in the load
  // time.
  if (!store || !store->save(some_id(), Seed(bytes), "frase")) std::abort();
  for (auto _ : state) {
    auto seed = store->load(some_id(), "frase");
    benchmark::DoNotOptimize(seed);
  }
}
BENCHMARK(BM_KeystoreLoad)->Unit(benchmark::kMillisecond);

void BM_KeystoreSave(benchmark::State& state) {
  Scratch scratch;
  auto store = Keystore::open(scratch.path);
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(9);
  const Seed seed(bytes);
  // Every pass targets one file, so passes after a successful save measure replacement and the
  // directory does not fill up.
  for (auto _ : state) {
    auto saved = store->save(some_id(), seed, "frase");
    benchmark::DoNotOptimize(saved);
  }
}
BENCHMARK(BM_KeystoreSave)->Unit(benchmark::kMillisecond);

}  // namespace
