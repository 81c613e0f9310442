/*
 * Exercises signature verification with tampered input and checks which 32-byte strings count as
 * points and as usable keys. The parameterized test signs a fixed message, lets a table row alter
 * key, message or signature, and compares the outcome with that row's error, both through the
 * one-shot call and through a key decoded beforehand. The point tests compare the decoder with a
 * fixed table and with generated keys. The last two tests cover key validity, a stricter question
 * than decoding, since some strings that decode are still refused as keys.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../src/edwards.hpp"
#include "hex.hpp"
#include "tembra_core/tembra_core.hpp"

namespace {

using tembra_core::Keypair;
using tembra_core::PublicKey;
using tembra_core::Signature;
using tembra_core::TembraError;
using tembra_core::testing::hex_array;

// S + L, with L = 2^252 + 27742317777372353535851937790883648493: the same
// scalar mod L, in the non-canonical form that strict verification refuses.
void add_group_order_to_s(Signature& signature) {
  // Little-endian, like the S half of a signature: the last byte, 0x10, stands for 2^252 and the
  // first sixteen hold the smaller term.
  static constexpr std::array<std::uint8_t, 32> L{0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                                  0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                                  0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  // Schoolbook addition from the low byte up. S fills bytes 32 to 63 of the signature. With S byte
  // 0x20 and L byte 0xed the sum is 0x10d, so 0x0d is stored and 1 is carried. A sum is at most
  // 255 + 255 + 1 = 511, so the carry is 0 or 1. For S below L the total stays below 2^254, so
  // nothing is lost past the last byte.
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = signature[32 + i] + L[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
}

// One table row. The change gets mutable references to all three inputs and runs after signing, so
// whatever it alters no longer matches what was signed.
struct Forgery {
  const char* name;
  std::function<void(PublicKey&, std::vector<std::uint8_t>&, Signature&)> change;
  std::optional<TembraError> expected;  // none: still verifies
};

class VerifySignature : public ::testing::TestWithParam<Forgery> {};

// The seed and message are fixed, so every row starts from the same valid signature and differs
// only by its change.
TEST_P(VerifySignature, EachChangeIsRefusedForItsReason) {
  const auto pair = Keypair::from_seed(hex_array<32>("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7"));
  std::vector<std::uint8_t> message{'j', 'u', 'g', 'a', 'd', 'a'};
  PublicKey key = pair.public_key();
  Signature signature = pair.sign(message);

  GetParam().change(key, message, signature);
  const auto result = tembra_core::verify_signature(key, message, signature);
  if (GetParam().expected) {
    // ASSERT stops the test here because reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), *GetParam().expected);
  } else {
    EXPECT_TRUE(result.has_value());
  }

  // The key decoded once answers alike, and keeps answering alike.
  const auto decoded = tembra_core::VerifyingKey::decode(key);
  // A decoding failure is carried into the same result type, so the comparison below also covers
  // rows where the key is refused before any signature is looked at.
  const auto split = decoded ? decoded->verify(message, signature) : std::unexpected(decoded.error());
  EXPECT_EQ(split, result);
  if (decoded) {
    EXPECT_EQ(decoded->public_key(), key);
    // A second call on the same object shows that verifying leaves no state behind that changes
    // the answer.
    EXPECT_EQ(decoded->verify(message, signature), result);
  }
}

// Keys store y little-endian with the sign of x in the top bit of byte 31, so this gives y = low
// with the sign bit clear.
PublicKey key_with_low_byte(std::uint8_t low) {
  PublicKey key{};
  key[0] = low;
  return key;
}

// Signature indexes below 32 fall in R and the rest in S, so s[3] hits R and s[40] hits S. The
// names become test name suffixes and must stay unique.
const Forgery FORGERIES[] = {
    {"untouched", [](auto&, auto&, auto&) {}, std::nullopt},
    {"message_byte", [](auto&, auto& m, auto&) { m[2] ^= 0x01; }, TembraError::InvalidSignature},
    {"message_extended", [](auto&, auto& m, auto&) { m.push_back(0); }, TembraError::InvalidSignature},
    {"r_byte", [](auto&, auto&, auto& s) { s[3] ^= 0x80; }, TembraError::InvalidSignature},
    {"s_byte", [](auto&, auto&, auto& s) { s[40] ^= 0x01; }, TembraError::InvalidSignature},
    {"s_plus_group_order", [](auto&, auto&, auto& s) { add_group_order_to_s(s); }, TembraError::InvalidSignature},
    {"other_valid_key",
     [](auto& k, auto&, auto&) { k = Keypair::from_seed(std::array<std::uint8_t, 32>{}).public_key(); },
     TembraError::InvalidSignature},
    // y = 2 has no x on the curve: not a key, whatever the signature.
    {"key_not_a_point", [](auto& k, auto&, auto&) { k = key_with_low_byte(2); }, TembraError::InvalidKey},
    {"key_not_a_point_signature_zeroed", [](auto& k, auto&, auto& s) { k = key_with_low_byte(2); s = {}; },
     TembraError::InvalidKey},
    // y = 3 is a point outside the prime-order subgroup: a key, refused by the
    // strict verification.
    {"key_outside_main_subgroup", [](auto& k, auto&, auto&) { k = key_with_low_byte(3); },
     TembraError::InvalidSignature},
    // y = 1 is the neutral point: small order.
    {"key_neutral_point", [](auto& k, auto&, auto&) { k = key_with_low_byte(1); }, TembraError::InvalidSignature},
    {"key_y_equal_to_p",
     [](auto& k, auto&, auto&) {
       // p = 2^255 - 19 in little-endian: the low byte is 256 - 19 = 237 = 0xED, the middle bytes
       // are 0xFF, and the last is 0x7F because its top bit is the sign of x.
       k.fill(0xFF);
       k[0] = 0xED;
       k[31] = 0x7F;
     },
     TembraError::InvalidKey},
};

INSTANTIATE_TEST_SUITE_P(Forgeries, VerifySignature, ::testing::ValuesIn(FORGERIES),
                         [](const auto& info) { return std::string(info.param.name); });

// The hex is the 32 encoded bytes in storage order, so the low byte of y comes first; the
// description only labels a failure.
struct PointEncoding {
  const char* hex;
  bool decodes;
  const char* what;
};

// Computed independently with Python's integers from the decoding rule; the
// random rows alternate between points and non-points.
const PointEncoding POINT_ENCODINGS[] = {
    {"75288bc88fde9392165f3d8ccca3a7d7799a04bbe975cdc6bf34a3c429e9ab7d", true, "random"},
    {"f53a591c10938849ad4517d13ae9191952941c7399eef002964994d0073216e4", false, "random"},
    {"0889dbfa0983b8ff0cbde7ed12804c5be0621dceca1c5860ab76e9ff68e2f7be", true, "random"},
    {"35797a838c7341a372b38913d9dd1db9551924578148f4160f14b58e1c9cbe89", false, "random"},
    {"c07fc84adc47a049834c1b755842112424a760e0bb4911a5b5bd37b410ff66b7", true, "random"},
    {"4c88cf1d66dae96c05baa08100de73cdba9e09c061a3e3ddf06da4993e681ce0", false, "random"},
    {"4d30b47de40ded659b6eb0eaf3a34f86a6743642f1b02fd8c9e6826be34f6290", true, "random"},
    {"169d1ded0f9e75fb9f31ac7a3fa75083b5cf9a84d9d31fcefc0c7f0640085593", false, "random"},
    {"23767a39b5310dc49e110621bd1c71d186e7830c9b2975f654c564b4e084f185", true, "random"},
    {"ecd2bfccdbd098a5307e7c802355c5b2acb9987a878d0dce4a526be22711e666", false, "random"},
    {"d877dd6e0818d933951a5c4bee98f3d4138adf447cf85f0255d97908ea285c26", true, "random"},
    {"5133d8a7e87bcde1b7e5e698728ceef5f4644e758840b5cd680adc85b8194ded", false, "random"},
    {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, "y = p"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, "y = p + 18"},
    {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", true, "y = p - 1, x = 0"},
    {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", false, "y = p - 1, x = 0 with sign"},
    {"0100000000000000000000000000000000000000000000000000000000000080", false, "y = 1, x = 0 with sign"},
    {"0100000000000000000000000000000000000000000000000000000000000000", true, "y = 1"},
    {"0000000000000000000000000000000000000000000000000000000000000000", true, "y = 0"},
    {"0200000000000000000000000000000000000000000000000000000000000000", false, "y = 2"},
    {"0300000000000000000000000000000000000000000000000000000000000000", true, "y = 3"},
};

// Only decoding is checked here: y = 0, y = 1 and y = 3 are expected to pass, although the
// validity test below refuses them as keys.
TEST(PointDecoding, AgreesWithAnIndependentComputation) {
  for (const auto& row : POINT_ENCODINGS)
    EXPECT_EQ(tembra_core::detail::decodes_to_curve_point(hex_array<32>(row.hex)), row.decodes) << row.what << " " << row.hex;
}

// The negated key matters because it takes the other choice of sign when x is recovered from y.
TEST(PointDecoding, EveryGeneratedKeyAndItsNegationDecode) {
  std::array<std::uint8_t, 32> seed{};
  // Two seed bytes move together, for example 5 and 250 at i = 5, so the 64 seeds are all
  // different.
  for (int i = 0; i < 64; ++i) {
    seed[0] = static_cast<std::uint8_t>(i);
    seed[31] = static_cast<std::uint8_t>(255 - i);
    auto key = Keypair::from_seed(seed).public_key();
    EXPECT_TRUE(tembra_core::detail::decodes_to_curve_point(key)) << i;
    key[31] ^= 0x80;  // -P: same y, other x; never x = 0 for a generated key
    EXPECT_TRUE(tembra_core::detail::decodes_to_curve_point(key)) << i;
  }
}

// The counterpart of the refusals below: a check that turned down everything would pass those but
// fail here.
TEST(PublicKeyValidity, EveryGeneratedKeyCanVerify) {
  std::array<std::uint8_t, 32> seed{};
  for (int i = 0; i < 64; ++i) {
    seed[0] = static_cast<std::uint8_t>(i);
    EXPECT_TRUE(tembra_core::is_valid_public_key(Keypair::from_seed(seed).public_key())) << i;
  }
}

// The first four rows decode to points and are refused for their order or subgroup; the last two
// already fail to decode.
TEST(PublicKeyValidity, KeysThatCanVerifyNothingAreRefused) {
  const struct {
    const char* hex;
    const char* what;
  } rows[] = {
      {"0000000000000000000000000000000000000000000000000000000000000000", "y = 0: order 4"},
      {"0100000000000000000000000000000000000000000000000000000000000000", "y = 1: the neutral point"},
      {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", "y = p - 1: order 2"},
      {"0300000000000000000000000000000000000000000000000000000000000000", "y = 3: outside the subgroup"},
      {"0200000000000000000000000000000000000000000000000000000000000000", "y = 2: no point"},
      {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", "y = p: not canonical"},
  };
  // The row's description is printed on failure, since the loop would otherwise not tell which key
  // was accepted.
  for (const auto& row : rows) EXPECT_FALSE(tembra_core::is_valid_public_key(hex_array<32>(row.hex))) << row.what;
}

}  // namespace
