/*
 * Pins the outward forms of identities and errors: how an id is derived from a key, printed,
 * ordered and encoded, and what text and numbers the errors have. Most id tests use
 * id_beginning_with, which sets the first bytes and keeps the rest constant, so each case shows
 * which bytes matter. Encoding tests go to bytes and back, then feed the decoder input it must
 * refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

#include "format/cable.hpp"
#include "plat/compact/compact.hpp"
#include "tembra_core/tembra_core.hpp"

namespace {

using tembra_core::IdentityId;
using tembra_core::TembraError;

// head overwrites the front of an id already filled with rest, so it must not have more entries
// than the id has bytes.
IdentityId id_beginning_with(std::initializer_list<std::uint8_t> head, std::uint8_t rest = 0xAB) {
  IdentityId id;
  id.bytes.fill(rest);
  std::size_t i = 0;
  for (auto b : head) id.bytes[i++] = b;
  return id;
}

TEST(IdentityId, IsTheBlake3DigestOfThePublicKey) {
  std::array<std::uint8_t, 32> key{};
  // The bytes 0 to 31 all differ, so hashing them in another order would give another digest.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(IdentityId::from_public_key(key).bytes, format::cable::hash(key));
}

TEST(IdentityId, ShortDisplayIsTwelveHexDigitsAndAnEllipsis) {
  struct Case {
    IdentityId id;
    std::string shown;
  };
  // The first six bytes are shown, two digits each with leading zeros kept: 0x00, 0x01, 0x0a
  // begins 00010a.
  const Case cases[] = {
      {id_beginning_with({0x00, 0x01, 0x0a, 0xff, 0x10, 0x7c}), "00010aff107c\u2026"},
      {id_beginning_with({0, 0, 0, 0, 0, 0}, 0), "000000000000\u2026"},
      {id_beginning_with({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), "ffffffffffff\u2026"},
  };
  for (const auto& c : cases) {
    const auto shown = tembra_core::to_string(c.id);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.size(), tembra_core::IDENTITY_ID_DISPLAY_BYTES);
    // UTF-8 continuation bytes have 10 as their top bits and are skipped. The ellipsis takes three
    // bytes but counts once, so twelve digits and the ellipsis make 13 characters in 15 bytes.
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; }), 13)
        << "characters, not bytes";
    std::ostringstream out;
    out << c.id;
    EXPECT_EQ(out.str(), c.shown);
  }
}

TEST(IdentityId, DisplayStopsOnAFailedStream) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  out << id_beginning_with({1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(out.fail());
  EXPECT_EQ(out.str(), "");
}

TEST(IdentityId, OrdersByteByByte) {
  // The first bytes decide, although the second ones order the other way; a comparison from the
  // far end would meet 0xff against 0x00 first and reverse the result.
  const auto low = id_beginning_with({0x01, 0xff});
  const auto high = id_beginning_with({0x02, 0x00});
  EXPECT_LT(low, high);
  EXPECT_EQ(low, id_beginning_with({0x01, 0xff}));
  EXPECT_NE(low, high);
}

TEST(IdentityId, EncodesAsItsThirtyTwoRawBytes) {
  const auto id = id_beginning_with({9, 8, 7});
  const auto bytes = plat::compact::to_bytes(id);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(id.bytes.begin(), id.bytes.end()));
  const auto back = plat::compact::from_bytes<IdentityId>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, id);
  // One byte too few must be an error, not a partly filled id.
  EXPECT_FALSE(plat::compact::from_bytes<IdentityId>(std::span(bytes).first(31)));
}

TEST(Identity, RoundTripsThroughTheCompactEncoding) {
  tembra_core::Identity identity{};
  identity.public_key.fill(0x33);
  identity.kind = tembra_core::IdentityKind::Service;
  const auto bytes = plat::compact::to_bytes(identity);
  // The key takes 32 bytes and the kind one, placed last; Service is encoded as 2.
  EXPECT_EQ(bytes.size(), 33u);
  EXPECT_EQ(bytes.back(), 2);
  const auto back = plat::compact::from_bytes<tembra_core::Identity>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, identity);

  auto unknown_kind = bytes;
  // The key bytes are untouched, so the kind is the only reason left to refuse this input.
  unknown_kind.back() = 3;
  EXPECT_FALSE(plat::compact::from_bytes<tembra_core::Identity>(unknown_kind));
}

TEST(TembraError, DisplaysItsSpanishText) {
  const std::pair<TembraError, const char*> cases[] = {
      {TembraError::InvalidKey, "clave pública ed25519 inválida"},
      {TembraError::InvalidSignature, "firma inválida: no corresponde al mensaje y la clave"},
      {TembraError::AttesterMismatch, "el atestador declarado no corresponde a su clave pública"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(tembra_core::to_string(error), text);
    std::ostringstream out;
    out << error;
    EXPECT_EQ(out.str(), text);
  }
  // Pins the numeric values, so that reordering the enumerators is noticed.
  EXPECT_EQ(static_cast<int>(TembraError::InvalidKey), 0);
  EXPECT_EQ(static_cast<int>(TembraError::AttesterMismatch), 2);
}

}  // namespace
