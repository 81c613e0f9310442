/*
 * Converts key file records to and from their 88 bytes, and encrypts or decrypts the seed inside
 * them with libsodium. Encrypting draws a salt and nonce, derives a key from the passphrase and
 * salt, and seals the seed into a record that also stores both values. Decrypting derives the key
 * again from the stored salt and opens the ciphertext with the stored nonce. Parsing checks only
 * the layout, so a damaged ciphertext shows up at decryption.
 */
#include "tembra_keystore/encrypted_seed.hpp"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "tembra_core/sodium.hpp"

namespace tembra_keystore {
namespace {

// Argon2id parameters of the key file format. libsodium's Argon2id always runs
// with one lane; its memory limit is in bytes.
constexpr unsigned long long kPasses = 2;
// 19456 KiB is 19922944 bytes, or 19 MiB. Changing this or the passes yields other keys, so
// existing files would no longer open.
constexpr std::size_t kMemoryBytes = std::size_t{19456} * 1024;

// These tie the record's array sizes to libsodium's constants; the last one is 16 tag bytes plus
// 32 seed bytes = 48.
static_assert(crypto_pwhash_SALTBYTES == std::tuple_size_v<Salt>);
static_assert(crypto_aead_chacha20poly1305_ietf_NPUBBYTES == std::tuple_size_v<Nonce>);
static_assert(crypto_aead_chacha20poly1305_ietf_KEYBYTES == 32);
static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES + tembra_core::SEED_BYTES == 48);

// Each offset is the previous one plus that field's width: 8 + 4 = 12, 12 + 16 = 28, 28 + 12 = 40,
// and 40 + 48 reaches the full 88.
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kSaltOffset = 12;
constexpr std::size_t kNonceOffset = 28;
constexpr std::size_t kCiphertextOffset = 40;

std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

}  // namespace

std::expected<EncryptedSeed, Error> EncryptedSeed::from_bytes(std::span<const std::uint8_t> bytes) {
  // Must come first: the fixed offsets below are in bounds only for exactly 88 bytes.
  if (bytes.size() != kSize) return fail(Error::bad_length(bytes.size()));
  EncryptedSeed record;
  std::copy_n(bytes.begin(), record.magic.size(), record.magic.begin());
  if (record.magic != kMagic) return fail(Error::bad_magic());
  // Each byte is widened before shifting, as a plain byte would be promoted to signed int. Bytes
  // 01 00 00 00 give 1.
  record.version = static_cast<std::uint32_t>(bytes[kVersionOffset]) |
                   static_cast<std::uint32_t>(bytes[kVersionOffset + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[kVersionOffset + 2]) << 16 |
                   static_cast<std::uint32_t>(bytes[kVersionOffset + 3]) << 24;
  if (record.version != kVersion) return fail(Error::unknown_version(record.version));
  std::copy_n(bytes.begin() + kSaltOffset, record.salt.size(), record.salt.begin());
  std::copy_n(bytes.begin() + kNonceOffset, record.nonce.size(), record.nonce.begin());
  std::copy_n(bytes.begin() + kCiphertextOffset, record.ciphertext.size(), record.ciphertext.begin());
  return record;
}

std::array<std::uint8_t, EncryptedSeed::kSize> EncryptedSeed::to_bytes() const noexcept {
  std::array<std::uint8_t, kSize> out{};
  std::copy(magic.begin(), magic.end(), out.begin());
  // Writes the low byte first whatever the machine's byte order, mirroring from_bytes.
  for (std::size_t i = 0; i < 4; ++i) out[kVersionOffset + i] = static_cast<std::uint8_t>(version >> (8 * i));
  std::copy(salt.begin(), salt.end(), out.begin() + kSaltOffset);
  std::copy(nonce.begin(), nonce.end(), out.begin() + kNonceOffset);
  std::copy(ciphertext.begin(), ciphertext.end(), out.begin() + kCiphertextOffset);
  return out;
}

std::expected<DerivedKey, Error> derive_key(std::string_view passphrase, const Salt& salt) {
  tembra_core::start();
  DerivedKey key;
  // Cleared so that a value left by an earlier call is not reported as the cause of this failure.
  errno = 0;
  const int rc = crypto_pwhash(key.bytes().data(), key.bytes().size(), passphrase.data(), passphrase.size(), salt.data(), kPasses,
                               kMemoryBytes, crypto_pwhash_ALG_ARGON2ID13);
  if (rc != 0) {
    // Saved before the string is built, because allocating may change errno.
    const int code = errno;
    return fail(Error::key_derivation(std::string("argon2id: ") +
                                     (code != 0 ? std::strerror(code) : "fallo sin causa conocida")));
  }
  return key;
}

std::expected<EncryptedSeed, Error> encrypt_seed(const Seed& seed, std::string_view passphrase) {
  // Called here as well as in derive_key, because the random bytes are drawn before that function
  // runs.
  tembra_core::start();
  Salt salt;
  Nonce nonce;
  tembra_core::random_bytes(salt);
  tembra_core::random_bytes(nonce);
  return encrypt_seed_with(seed, passphrase, salt, nonce);
}

std::expected<EncryptedSeed, Error> encrypt_seed_with(const Seed& seed, std::string_view passphrase,
                                                      const Salt& salt, const Nonce& nonce) {
  auto key = derive_key(passphrase, salt);
  if (!key) return std::unexpected(std::move(key).error());
  EncryptedSeed record;
  record.salt = salt;
  record.nonce = nonce;
  unsigned long long written = 0;
  // The null arguments are the absent associated data and the unused secret nonce. The output is
  // the 32 encrypted bytes followed by the tag.
  const int rc = crypto_aead_chacha20poly1305_ietf_encrypt(record.ciphertext.data(), &written, seed.bytes().data(), seed.bytes().size(),
                                                           nullptr, 0, nullptr, nonce.data(), key->bytes().data());
  // Wiped before the result is checked, so the success and failure paths both drop the key early.
  key->wipe();
  if (rc != 0 || written != record.ciphertext.size()) return fail(Error::auth_failed());
  return record;
}

std::expected<Seed, Error> decrypt_seed(const EncryptedSeed& record, std::string_view passphrase) {
  // Checked before the derivation, so a record with the wrong magic does not cost an Argon2id run.
  if (record.magic != kMagic) return fail(Error::bad_magic());
  auto key = derive_key(passphrase, record.salt);
  if (!key) return std::unexpected(std::move(key).error());
  Seed seed;
  unsigned long long written = 0;
  // The tag is verified under the derived key. A changed salt leads to another key, and a changed
  // nonce or ciphertext breaks the tag, so each ends in the same error as a wrong passphrase.
  const int rc = crypto_aead_chacha20poly1305_ietf_decrypt(seed.bytes().data(), &written, nullptr, record.ciphertext.data(),
                                                           record.ciphertext.size(), nullptr, 0, record.nonce.data(),
                                                           key->bytes().data());
  key->wipe();
  if (rc != 0 || written != seed.bytes().size()) return fail(Error::auth_failed());
  return seed;
}

}  // namespace tembra_keystore
