/*
 * Checks ed25519 signatures in two stages: decode turns raw key bytes into a VerifyingKey or
 * reports InvalidKey, and verify then uses that copied key on a message or reports
 * InvalidSignature. verify_signature chains the two and passes on whichever error comes first.
 * decode also starts libsodium, which verify does not do itself.
 */
#include "tembra_core/verify.hpp"

#include <algorithm>

#include <sodium.h>

#include "edwards.hpp"
#include "tembra_core/sodium.hpp"

namespace tembra_core {

std::expected<VerifyingKey, TembraError> VerifyingKey::decode(
    std::span<const std::uint8_t, PUBLIC_KEY_BYTES> public_key) noexcept {
  if (!detail::decodes_to_curve_point(public_key)) return std::unexpected(TembraError::InvalidKey);
  start();
  PublicKey key;
  std::copy(public_key.begin(), public_key.end(), key.begin());
  return VerifyingKey(key);
}

std::expected<void, TembraError> VerifyingKey::verify(std::span<const std::uint8_t> message,
                                                      std::span<const std::uint8_t, SIGNATURE_BYTES> signature) const noexcept {
  // An empty span may have a null data pointer, so the address of a real byte is passed instead;
  // the length given is still 0.
  static constexpr std::uint8_t EMPTY = 0;
  // libsodium refuses S >= L, small-order keys and R, and non-canonical keys;
  // every one of those is a signature this system does not accept.
  if (crypto_sign_verify_detached(signature.data(), message.empty() ? &EMPTY : message.data(), message.size(),
                                  key_.data()) != 0)
    return std::unexpected(TembraError::InvalidSignature);
  return {};
}

std::expected<void, TembraError> verify_signature(std::span<const std::uint8_t, PUBLIC_KEY_BYTES> public_key,
                                                  std::span<const std::uint8_t> message,
                                                  std::span<const std::uint8_t, SIGNATURE_BYTES> signature) noexcept {
  const auto key = VerifyingKey::decode(public_key);
  if (!key) return std::unexpected(key.error());
  return key->verify(message, signature);
}

// libsodium's point test also demands canonical form, the main subgroup and an order that is not
// small. decode does not consult it.
bool is_valid_public_key(std::span<const std::uint8_t, PUBLIC_KEY_BYTES> public_key) noexcept {
  start();
  return crypto_core_ed25519_is_valid_point(public_key.data()) == 1;
}

}  // namespace tembra_core
