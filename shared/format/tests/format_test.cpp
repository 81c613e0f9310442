/*
 * Checks that the hash is plain BLAKE3, in one call or in pieces, and that tags keep their widths.
 */
#include <gtest/gtest.h>

#include "format/format.hpp"

namespace {

TEST(CableHash, IsUnkeyedBlake3) {
  const auto empty = format::cable::hash(std::string_view{});
  EXPECT_EQ(empty[0], 0xaf);
  EXPECT_EQ(empty[31], 0x62);
  // The split into "ab" and "c" shows that piece boundaries do not affect the digest.
  format::cable::Hasher h;
  h.update(std::string_view{"ab"}).update(std::string_view{"c"});
  EXPECT_EQ(h.finalize(), format::cable::hash(std::string_view{"abc"}));
}

TEST(Etiquetas, WidthsAreFixed) {
  EXPECT_EQ(format::etiquetas::GENESIS_PARTIDA.vista().size(), 23u);
  EXPECT_EQ(format::etiquetas::GENESIS_PARTIDA.bytes().size(), 23u);
  EXPECT_EQ(format::etiquetas::SELLO_EPOCA.vista().size(), 17u);
  EXPECT_EQ(format::etiquetas::RAIZ_CUENTA.vista().size(), 35u);
}

}  // namespace
