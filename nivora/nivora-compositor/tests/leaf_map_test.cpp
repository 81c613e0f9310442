// The per-leaf map: lookups across growth, and clearing that keeps storage.
#include <gtest/gtest.h>

#include <string>

#include "nivora_compositor/render/leaf_map.hpp"

namespace {

using nivora_compositor::render::LeafMap;
using Key = plat::flexgrid::NodeId;

TEST(LeafMap, FindsEveryKeyAcrossGrowthAndForgetsThemOnClear) {
  LeafMap<std::string> map;
  // Keys shaped like layout ids (generation high, slot low) and synthetic ones.
  auto key = [](std::uint64_t i) { return Key{(1ull << 32) | i}; };
  for (std::uint64_t i = 0; i < 5000; ++i) map.insert_or_assign(key(i), std::to_string(i));
  map.insert_or_assign(Key{~0ull}, "max");
  EXPECT_EQ(map.size(), 5001u);
  for (std::uint64_t i = 0; i < 5000; ++i) ASSERT_EQ(*map.find(key(i)), std::to_string(i));
  EXPECT_EQ(*map.find(Key{~0ull}), "max");
  EXPECT_EQ(map.find(key(5000)), nullptr);

  map.insert_or_assign(key(7), "siete");
  EXPECT_EQ(map.size(), 5001u);
  EXPECT_EQ(*map.find(key(7)), "siete");

  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(key(7)), nullptr);
  map.slot(key(3)) = "tres";
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(*map.find(key(3)), "tres");
  std::size_t visited = 0;
  map.for_each([&](Key, const std::string&) { ++visited; });
  EXPECT_EQ(visited, 1u);

  // Slots a multiple of the table size apart share a home; generations apart
  // the same slot is another key.
  LeafMap<std::string> strided;
  for (std::uint64_t i = 0; i < 300; ++i) strided.insert_or_assign(key(i * 4096), std::to_string(i));
  strided.insert_or_assign(Key{(2ull << 32) | 4096}, "otra");
  for (std::uint64_t i = 0; i < 300; ++i) ASSERT_EQ(*strided.find(key(i * 4096)), std::to_string(i));
  EXPECT_EQ(*strided.find(Key{(2ull << 32) | 4096}), "otra");
  EXPECT_EQ(strided.find(key(4096 * 300)), nullptr);
}

}  // namespace
