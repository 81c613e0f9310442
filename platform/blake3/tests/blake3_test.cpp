/*
 * Checks the BLAKE3 wrapper in three ways: against fixed digests, by comparing input given in
 * pieces with one-shot hashing, and against the b3sum command. The last two share one byte pattern
 * and one list of sizes, and the random splits come from a fixed seed, so a failing split comes
 * back on the next run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "plat/blake3/blake3.hpp"
#include "plat/testing/testing.hpp"

namespace {

using plat::blake3::Digest;

using plat::testing::hex;

// 1024 % 251 is 20, so each chunk starts 20 values further on than the one before, and
// neighbouring chunks that were swapped or repeated would not look alike.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 251);
  return v;
}

// Sizes on the block (64) and chunk (1024) edges.
const std::vector<std::size_t> kEdgeSizes{0, 1, 63, 64, 65, 1023, 1024, 1025, 2048, 2049, 3072, 3073, 8193, 102400};

TEST(Blake3, KnownDigests) {
  EXPECT_EQ(hex(plat::blake3::hash(std::string_view{})),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(hex(plat::blake3::hash(std::string_view{"abc"})),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3, IncrementalEqualsOneShotForAnySplit) {
  std::mt19937_64 rng(42);
  for (std::size_t n : kEdgeSizes) {
    SCOPED_TRACE(n);
    const auto input = pattern(n);
    const Digest whole = plat::blake3::hash(input);
    for (int round = 0; round < 8; ++round) {
      plat::blake3::Hasher h;
      std::size_t at = 0;
      while (at < n) {
        // Empty pieces on purpose, and pieces across block and chunk edges.
        const std::size_t piece = std::min<std::size_t>(n - at, rng() % 1500);
        h.update(std::span(input).subspan(at, piece));
        at += piece;
      }
      // An empty piece at the end must leave the digest as it is; for n = 0 it is the only update.
      h.update(std::span<const std::uint8_t>{});
      EXPECT_EQ(h.finalize(), whole);
    }
  }
}

TEST(Blake3, FinalizeLeavesStateUsable) {
  plat::blake3::Hasher h;
  h.update(std::string_view{"ab"});
  (void)h.finalize();
  h.update(std::string_view{"c"});
  EXPECT_EQ(h.finalize(), plat::blake3::hash(std::string_view{"abc"}));
}

// Outside check: the b3sum command shares no code with this wrapper's callers.
TEST(Blake3, AgreesWithB3sumOnEdges) {
  REQUIRE_OR_SKIP(plat::testing::have_tool("b3sum"), "b3sum not installed (scripts/setup)");
  const plat::testing::TempDir dir("blake3-test");
  for (std::size_t n : kEdgeSizes) {
    SCOPED_TRACE(n);
    const auto input = pattern(n);
    const auto file = dir / ("in-" + std::to_string(n));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), input.size());
    const auto r = plat::testing::run_tool({"b3sum", "--no-names", file.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The first 64 characters are the 32-byte digest in hex; the cut drops the line end after
    // them.
    EXPECT_EQ(r.out.substr(0, 64), hex(plat::blake3::hash(input)));
  }
}

}  // namespace
