#include <gtest/gtest.h>

#include "plat/compact/compact.hpp"

namespace {
using namespace plat::compact;
TEST(CompactSmoke, RoundTrip) {
  std::vector<std::uint8_t> v{1, 2, 3};
  auto bytes = to_bytes(v);
  auto back = from_bytes<std::vector<std::uint8_t>>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
}
}  // namespace
