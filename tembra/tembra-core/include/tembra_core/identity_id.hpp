// IdentityId: the public name of an identity, the BLAKE3 digest (unkeyed,
// 32 bytes) of its Ed25519 public key.
//
// A plain value: copied freely, compared and ordered byte by byte, and encoded
// in the compact record encoding as its 32 raw bytes. Its display form is short
// on purpose: the first 6 bytes in lower-case hexadecimal followed by "…"
// (13 characters, 15 bytes of UTF-8), e.g. "00010aff107c…".
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "plat/compact/codec.hpp"

namespace tembra_core {

struct IdentityId {
  std::array<std::uint8_t, 32> bytes{};

  // BLAKE3 of the 32 bytes of a compressed public key. Any 32 bytes are
  // accepted: whether they are a curve point is not this type's concern.
  [[nodiscard]] static IdentityId from_public_key(std::span<const std::uint8_t, 32> public_key) noexcept;

  friend bool operator==(const IdentityId&, const IdentityId&) = default;
  friend auto operator<=>(const IdentityId&, const IdentityId&) = default;

  COMPACT_FIELDS(bytes)
};

// Length in bytes of the display form: 12 hexadecimal digits and U+2026.
inline constexpr std::size_t IDENTITY_ID_DISPLAY_BYTES = 15;

// The short display form, "xxxxxxxxxxxx…".
[[nodiscard]] std::string to_string(const IdentityId& id);

// Writes the short display form; a failing stream stops the writing and keeps
// its failbit, as for any other inserter.
std::ostream& operator<<(std::ostream& out, const IdentityId& id);

}  // namespace tembra_core
