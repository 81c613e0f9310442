// The encrypted form of one identity seed, exactly as a key file holds it.
//
//   offset  width  field
//        0      8  magic       "tembrkey"
//        8      4  version     1, little-endian
//       12     16  salt        Argon2id salt, fresh for every save
//       28     12  nonce       ChaCha20-Poly1305 (IETF) nonce, fresh for every save
//       40     48  ciphertext  the 32-byte seed encrypted, then its 16-byte tag
//
// The key comes from the passphrase through Argon2id (version 0x13, 19456 KiB,
// 2 passes, 1 lane, 32 bytes). The passphrase is used byte for byte: no
// trimming, no Unicode normalisation. There is no associated data, so a wrong
// passphrase and a modified file both fail as AuthFailed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "tembra_keystore/error.hpp"
#include "tembra_keystore/seed.hpp"

namespace tembra_keystore {

using Salt = std::array<std::uint8_t, 16>;
using Nonce = std::array<std::uint8_t, 12>;

inline constexpr std::array<std::uint8_t, 8> kMagic{'t', 'e', 'm', 'b', 'r', 'k', 'e', 'y'};

struct EncryptedSeed {
  static constexpr std::size_t kSize = 88;

  std::array<std::uint8_t, 8> magic = kMagic;
  std::uint32_t version = kVersion;
  Salt salt{};
  Nonce nonce{};
  std::array<std::uint8_t, 48> ciphertext{};

  // Parses the 88-byte layout, checking in order: the length (BadLength), the
  // magic (BadMagic), the version (UnknownVersion).
  [[nodiscard]] static std::expected<EncryptedSeed, Error> from_bytes(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::array<std::uint8_t, kSize> to_bytes() const noexcept;

  friend bool operator==(const EncryptedSeed&, const EncryptedSeed&) = default;
};

// Argon2id of the passphrase under the salt. A failure of the derivation (for
// instance no memory for its 19 MiB) is KeyDerivation.
[[nodiscard]] std::expected<DerivedKey, Error> derive_key(std::string_view passphrase, const Salt& salt);

// Encrypts the seed under the passphrase with a fresh random salt and nonce.
[[nodiscard]] std::expected<EncryptedSeed, Error> encrypt_seed(const Seed& seed, std::string_view passphrase);

// The same with a given salt and nonce: for files that must come out the same
// every time (test vectors, checks against other implementations). Never reuse
// a salt and nonce pair for real keys.
[[nodiscard]] std::expected<EncryptedSeed, Error> encrypt_seed_with(const Seed& seed, std::string_view passphrase,
                                                                    const Salt& salt, const Nonce& nonce);

// Checks the magic (BadMagic), derives the key and authenticates and decrypts
// the seed (AuthFailed). The version is checked by from_bytes, not here.
[[nodiscard]] std::expected<Seed, Error> decrypt_seed(const EncryptedSeed& record, std::string_view passphrase);

}  // namespace tembra_keystore
