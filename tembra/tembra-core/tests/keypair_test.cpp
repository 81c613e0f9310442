/*
 * Checks that key pairs made from a seed reproduce the published ed25519 results, sign repeatably,
 * agree on their identity and can be moved. The RFC vectors run as a parameterised suite, one test
 * per entry, going from seed to public key to signature to verification. Later tests borrow seeds
 * from the same table when they need a realistic key.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "hex.hpp"
#include "tembra_core/tembra_core.hpp"

namespace {

using tembra_core::Keypair;
using tembra_core::testing::hex;
using tembra_core::testing::hex_array;

// All fields but the name are lower-case hex kept as text. They are decoded inside the test, so a
// malformed entry throws there and fails that test instead of stopping the program at start-up.
struct Rfc8032Vector {
  const char* name;
  const char* seed;
  const char* public_key;
  const char* message;
  const char* signature;
};

// RFC 8032, section 7.1, TEST 1 to 3.
const Rfc8032Vector RFC8032_VECTORS[] = {
    {"test1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"test2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"test3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

class Rfc8032 : public ::testing::TestWithParam<Rfc8032Vector> {};

TEST_P(Rfc8032, SeedGivesPublicKeyAndSignatureByteForByte) {
  const auto& v = GetParam();
  const auto pair = Keypair::from_seed(hex_array<32>(v.seed));
  EXPECT_EQ(pair.public_key(), hex_array<32>(v.public_key));

  const auto message = hex(v.message);
  const auto signature = pair.sign(message);
  // Ed25519 derives its nonce from the key and the message, not from a random source, so the whole
  // signature can be compared with the published one.
  EXPECT_EQ(signature, hex_array<64>(v.signature));
  EXPECT_TRUE(tembra_core::verify_signature(pair.public_key(), message, signature));
}

// The name field becomes the suffix of each test's name, so entries need unique names made of
// characters that gtest accepts.
INSTANTIATE_TEST_SUITE_P(Section7_1, Rfc8032, ::testing::ValuesIn(RFC8032_VECTORS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keypair, AllZeroSeedIsAnOrdinaryKey) {
  const std::array<std::uint8_t, 32> zero{};
  const auto pair = Keypair::from_seed(zero);
  EXPECT_EQ(pair.public_key(), hex_array<32>("3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29"));
  const std::vector<std::uint8_t> message{1, 2, 3};
  EXPECT_TRUE(tembra_core::verify_signature(pair.public_key(), message, pair.sign(message)));
}

TEST(Keypair, SigningIsDeterministicAndVerifiesForAnyLength) {
  std::array<std::uint8_t, 32> seed{};
  seed[5] = 0x42;
  const auto pair = Keypair::from_seed(seed);
  // A second pair from the same seed shows that the signature depends on seed and message, not on
  // the object that signs.
  const auto twin = Keypair::from_seed(seed);
  // Length 0 gives an empty vector, whose data() may be null; signing and verifying must both cope
  // with that.
  for (std::size_t length : {0u, 1u, 32u, 64u, 1000u}) {
    std::vector<std::uint8_t> message(length);
    // The cast wraps at 256: index 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(i * 7);
    const auto signature = pair.sign(message);
    EXPECT_EQ(signature, pair.sign(message)) << length;
    EXPECT_EQ(signature, twin.sign(message)) << length;
    EXPECT_TRUE(tembra_core::verify_signature(pair.public_key(), message, signature)) << length;
  }
}

TEST(Keypair, IdentityIdIsTheDigestOfThePublicKeyEverywhere) {
  const auto pair = Keypair::from_seed(hex_array<32>(RFC8032_VECTORS[0].seed));
  const auto from_key = tembra_core::IdentityId::from_public_key(pair.public_key());
  // The id must equal the digest of the key alone, so the kind given here must not enter into it.
  const tembra_core::Identity identity{pair.public_key(), tembra_core::IdentityKind::Device};
  EXPECT_EQ(pair.identity_id(), from_key);
  EXPECT_EQ(identity.id(), from_key);
}

TEST(Keypair, MoveKeepsTheKeyUsableAndPrintsNoSecret) {
  const auto seed = hex_array<32>(RFC8032_VECTORS[1].seed);
  auto original = Keypair::from_seed(seed);
  // Signed before the move, because original can no longer sign afterwards. The moved pair must
  // then give the same signature.
  const auto expected = original.sign(std::vector<std::uint8_t>{0x72});
  Keypair moved = std::move(original);
  EXPECT_EQ(moved.sign(std::vector<std::uint8_t>{0x72}), expected);

  std::ostringstream printed;
  printed << moved;
  EXPECT_EQ(printed.str(), "Keypair(" + tembra_core::to_string(moved.identity_id()) + ")");
  // These are the first six hex digits of the seed in use, so finding them would mean that the
  // seed was printed.
  EXPECT_EQ(printed.str().find("4ccd08"), std::string::npos);
}

// gtest runs suites whose names end in DeathTest before the others, so the suffix matters.
TEST(KeypairDeathTest, SigningWithAMovedFromPairStops) {
  auto original = Keypair::from_seed(hex_array<32>(RFC8032_VECTORS[1].seed));
  Keypair moved = std::move(original);
  (void)moved;
  // The statement runs in a child process that must die with "moved from" in its error output; an
  // ordinary return or a different message fails the test.
  EXPECT_DEATH((void)original.sign(std::vector<std::uint8_t>{1}), "moved from");  // NOLINT(bugprone-use-after-move)
}

}  // namespace
