// The 88-byte record: parsing, the key derivation and authenticated encryption.
#include <gtest/gtest.h>

#include <numeric>

#include "ids.hpp"
#include "tembra_keystore/tembra_keystore.hpp"

namespace tembra_keystore {
namespace {

using testing_ids::same_secret;

// Bytes 0 to 31 in order. As they all differ, a shifted, swapped or truncated copy would not
// compare equal.
Seed counting_seed() {
  std::array<std::uint8_t, 32> bytes{};
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return Seed(bytes);
}

constexpr std::string_view kPassphrase = "correcto caballo batería grapa";
// Salt and nonce use separate value ranges, 0x10 to 0x1f and 0xa0 to 0xab, so the layout test
// would notice if they changed places.
constexpr Salt kSalt{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
constexpr Nonce kNonce{0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab};

// One derivation for the whole suite: Argon2id with 19 MiB is slow under the
// sanitizers.
class EncryptedSeedTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // With the salt and nonce passed in, the record's contents are known in advance; encrypt_seed
    // draws its own and could not serve the layout test.
    auto record = encrypt_seed_with(counting_seed(), kPassphrase, kSalt, kNonce);
    ASSERT_TRUE(record.has_value()) << record.error().message();
    good_ = new std::array<std::uint8_t, 88>(record->to_bytes());
  }
  static void TearDownTestSuite() {
    delete good_;
    good_ = nullptr;
  }
  // Hands out a copy, so a test can flip or cut bytes without spoiling the record the other tests
  // share.
  static std::vector<std::uint8_t> good() { return {good_->begin(), good_->end()}; }

  static inline std::array<std::uint8_t, 88>* good_ = nullptr;
};

// The offsets add up as magic 0 to 7, version 8 to 11, salt 12 to 27, nonce 28 to 39, encrypted
// seed 40 to 71 and tag 72 to 87: 8 + 4 + 16 + 12 + 32 + 16 = 88. The version is stored with its
// low byte first, so 1 reads as 1, 0, 0, 0.
TEST_F(EncryptedSeedTest, LayoutIsMagicVersionSaltNonceCiphertext) {
  const auto bytes = good();
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "tembrkey");
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 12), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_TRUE(std::equal(kSalt.begin(), kSalt.end(), bytes.begin() + 12));
  EXPECT_TRUE(std::equal(kNonce.begin(), kNonce.end(), bytes.begin() + 28));

  auto record = EncryptedSeed::from_bytes(bytes);
  ASSERT_TRUE(record.has_value());
  // Parsing and writing again must give back the same 88 bytes.
  EXPECT_EQ(record->to_bytes(), *good_);
  auto seed = decrypt_seed(*record, kPassphrase);
  ASSERT_TRUE(seed.has_value()) << seed.error().message();
  EXPECT_TRUE(same_secret(*seed, counting_seed()));
}

TEST_F(EncryptedSeedTest, MalformedRecordsAreRefusedForTheRightReason) {
  auto version = [](std::uint8_t v) {
    auto b = good();
    // Byte 8 is the low byte of the version, so setting it to 2 makes the whole number 2.
    b[8] = v;
    return b;
  };
  auto magic = [] {
    auto b = good();
    // Only the letter case changes, which shows that the magic is compared exactly.
    b[0] = 'T';
    return b;
  };
  auto resized = [](std::size_t n) {
    auto b = good();
    // 87 cuts off the last byte of the tag; 89 appends one zero after a record that is otherwise
    // valid.
    b.resize(n, 0);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  const Case cases[] = {
      {"87 bytes", resized(87), "largo de blob inválido: 87 bytes (se esperaba exactamente 88)"},
      {"89 bytes", resized(89), "largo de blob inválido: 89 bytes (se esperaba exactamente 88)"},
      {"empty", {}, "largo de blob inválido: 0 bytes (se esperaba exactamente 88)"},
      // The length is judged before the magic.
      {"87 bytes of zeros", std::vector<std::uint8_t>(87), "largo de blob inválido: 87 bytes (se esperaba exactamente 88)"},
      {"bad magic", magic(), "magic inválido — el archivo no parece un keystore de tembra"},
      {"version 2", version(2), "versión de esquema desconocida: 2 (esta build soporta 1)"},
      {"version 0", version(0), "versión de esquema desconocida: 0 (esta build soporta 1)"},
  };
  for (const auto& c : cases) {
    auto parsed = EncryptedSeed::from_bytes(c.bytes);
    ASSERT_FALSE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed.error().message(), c.message) << c.name;
  }
  // The number is also checked as a field, because callers can read it without taking the message
  // apart.
  auto v2 = EncryptedSeed::from_bytes(version(2));
  ASSERT_EQ(v2.error().kind, ErrorKind::UnknownVersion);
  EXPECT_EQ(v2.error().number, 2u);
}

// Each record here still parses, so the refusal has to come from decryption. The offsets are the
// edges of the fields: the salt ends at 12 + 16 - 1 = 27, the encrypted seed at 40 + 32 - 1 = 71
// and the tag at 72 + 16 - 1 = 87. A damaged record and a wrong passphrase give the same kind and
// text, so a caller cannot tell them apart.
TEST_F(EncryptedSeedTest, AnyChangeOrWrongPassphraseFailsAuthentication) {
  struct Case {
    const char* name;
    // Offset 0 is free to mean this because it lies in the magic, where a flip would be refused by
    // from_bytes and never reach decryption.
    std::size_t flipped_offset;  // 0: nothing flipped
    std::string passphrase;
  };
  const Case cases[] = {
      {"salt first byte", 12, std::string(kPassphrase)},
      {"salt last byte", 27, std::string(kPassphrase)},
      {"nonce", 28, std::string(kPassphrase)},
      {"ciphertext", 40, std::string(kPassphrase)},
      {"ciphertext last byte", 71, std::string(kPassphrase)},
      {"tag", 72, std::string(kPassphrase)},
      {"tag last byte", 87, std::string(kPassphrase)},
      {"wrong passphrase", 0, "correcto caballo bateria grapa"},
      {"empty passphrase", 0, ""},
      {"trailing space", 0, std::string(kPassphrase) + " "},
  };
  for (const auto& c : cases) {
    auto bytes = good();
    // XOR with 1 changes the byte whatever its value.
    if (c.flipped_offset != 0) bytes[c.flipped_offset] ^= 0x01;
    auto record = EncryptedSeed::from_bytes(bytes);
    ASSERT_TRUE(record.has_value()) << c.name;
    auto seed = decrypt_seed(*record, c.passphrase);
    ASSERT_FALSE(seed.has_value()) << c.name;
    EXPECT_EQ(seed.error().kind, ErrorKind::AuthFailed) << c.name;
    EXPECT_EQ(seed.error().message(), "autenticación fallida — passphrase incorrecta o archivo manipulado");
  }
}

TEST_F(EncryptedSeedTest, DecryptChecksTheMagicOfARecordBuiltByHand) {
  auto record = EncryptedSeed::from_bytes(good());
  ASSERT_TRUE(record.has_value());
  // The fields can be written directly, so a record may reach decrypt_seed without passing the
  // checks of from_bytes. The answer must then be BadMagic and not a failed authentication.
  record->magic[7] = 'Y';
  auto seed = decrypt_seed(*record, kPassphrase);
  ASSERT_FALSE(seed.has_value());
  EXPECT_EQ(seed.error().kind, ErrorKind::BadMagic);
}

TEST(DeriveKey, PassphraseBytesAreUsedAsGivenWithoutNormalisation) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter a is one. The two spellings look alike but are 5 and 6 bytes long.
  const std::string nfc = "pi\xc3\xb1" "a";   // "piña", ñ precomposed
  const std::string nfd = "pin\xcc\x83" "a";  // "piña", n + combining tilde
  auto a = derive_key(nfc, kSalt);
  auto b = derive_key(nfd, kSalt);
  // The same input a second time: equal keys here show that the difference between a and b comes
  // from the bytes and not from chance.
  auto c = derive_key(nfc, kSalt);
  ASSERT_TRUE(a && b && c);
  EXPECT_FALSE(same_secret(*a, *b));
  EXPECT_TRUE(same_secret(*a, *c));
  // An empty passphrase is accepted and gives a key like any other.
  auto empty = derive_key("", kSalt);
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(same_secret(*empty, *a));
}

// Seed and passphrase are the same both times, so whatever differs must come from the random salt
// and nonce. Both records still decrypt, since each carries the values it was made with.
TEST(EncryptSeed, EverySaveDrawsAFreshSaltAndNonce) {
  const Seed seed = counting_seed();
  auto first = encrypt_seed(seed, "clave");
  auto second = encrypt_seed(seed, "clave");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->salt, second->salt);
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->ciphertext, second->ciphertext);
  auto a = decrypt_seed(*first, "clave");
  auto b = decrypt_seed(*second, "clave");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(same_secret(*a, seed));
  EXPECT_TRUE(same_secret(*b, seed));
}

TEST(KeystoreError, FixedTexts) {
  // The message shows the first six bytes as 12 digits and then an ellipsis, so the 0xee filling
  // must not appear. The bytes 0x00, 0x01 and 0x0a check that leading zeros are kept.
  const IdentityId id = testing_ids::id_with({0x00, 0x01, 0x0a, 0xff, 0x10, 0x7c}, 0xee);
  const std::pair<Error, std::string> cases[] = {
      {Error::io("open: Permission denied"), "I/O: open: Permission denied"},
      {Error::key_derivation("argon2id: Cannot allocate memory"),
       "no se pudo derivar la clave desde la passphrase: argon2id: Cannot allocate memory"},
      {Error::no_data_dir(), "no se pudo resolver el directorio de datos del usuario"},
      {Error::not_found(id), "identidad no encontrada en el keystore: 00010aff107c\u2026"},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(e.message(), text);
}

}  // namespace
}  // namespace tembra_keystore
