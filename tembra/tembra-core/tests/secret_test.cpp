#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "plat/testing/memory.hpp"
#include "tembra_core/secret.hpp"

namespace {

using tembra_core::SecretBytes;

constexpr std::array<std::uint8_t, 4> SECRET{0xde, 0xad, 0xbe, 0xef};
constexpr std::array<std::uint8_t, 4> ZEROS{};

bool holds(const SecretBytes<4>& holder, const std::array<std::uint8_t, 4>& bytes) {
  return std::equal(bytes.begin(), bytes.end(), holder.bytes().begin());
}

TEST(SecretBytes, MovesLeaveTheSourceZeroed) {
  SecretBytes<4> source(SECRET);
  SecretBytes<4> moved(std::move(source));
  EXPECT_TRUE(holds(moved, SECRET));
  EXPECT_TRUE(holds(source, ZEROS));  // NOLINT(bugprone-use-after-move)

  SecretBytes<4> assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(holds(assigned, SECRET));
  EXPECT_TRUE(holds(moved, ZEROS));  // NOLINT(bugprone-use-after-move)
}

TEST(SecretBytes, WipeOverwritesEveryByte) {
  SecretBytes<4> holder(SECRET);
  holder.wipe();
  EXPECT_TRUE(holds(holder, ZEROS));

  std::array<std::uint8_t, 8> digest{1, 2, 3, 4, 5, 6, 7, 8};
  tembra_core::wipe_object(digest);
  EXPECT_EQ(digest, (std::array<std::uint8_t, 8>{}));
}

// A crash's core dump must not carry a secret: its pages are marked
// MADV_DONTDUMP ("dd"), also after a move, and never shared with other data.
TEST(SecretBytes, LiveInPagesLeftOutOfCoreDumps) {
  SecretBytes<4> holder(SECRET);
  ASSERT_TRUE(plat::testing::mapping_flags(holder.bytes().data())) << "no mapping holds the secret";
  EXPECT_TRUE(plat::testing::mapping_has_flag(holder.bytes().data(), "dd"))
      << *plat::testing::mapping_flags(holder.bytes().data());
  const SecretBytes<4> moved(std::move(holder));
  EXPECT_TRUE(plat::testing::mapping_has_flag(moved.bytes().data(), "dd"));
  const int ordinary = 0;
  EXPECT_FALSE(plat::testing::mapping_has_flag(&ordinary, "dd")) << "the stack is dumped as usual";

  // Many at once (more than one batch of pages), and one larger than a seed
  // and a public key together.
  std::vector<SecretBytes<32>> many(3000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i].bytes()[0] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < many.size(); ++i) ASSERT_EQ(many[i].bytes()[0], static_cast<std::uint8_t>(i));
  for (std::size_t i = 0; i < many.size(); i += 97)
    EXPECT_TRUE(plat::testing::mapping_has_flag(many[i].bytes().data(), "dd")) << i;
  EXPECT_TRUE(plat::testing::mapping_has_flag(many.back().bytes().data(), "dd"));
  const SecretBytes<200> large;
  EXPECT_TRUE(plat::testing::mapping_has_flag(large.bytes().data(), "dd"));
}

}  // namespace
