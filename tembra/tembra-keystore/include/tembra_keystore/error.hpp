// The keystore's error: one variant per way an operation can fail, each with a
// fixed Spanish display text (message()).
//
// Variants that carry a value keep it for callers and tests: the version or
// length read from a file, the identifier asked for, the platform's own text of
// an input/output or key-derivation failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "tembra_core/identity_id.hpp"

namespace tembra_keystore {

using IdentityId = tembra_core::IdentityId;

// The only version of the key file layout written or accepted.
inline constexpr std::uint32_t kVersion = 1;

namespace error {
struct Io {
  std::string text;  // the system's text of the failed step
};
struct BadMagic {};
struct UnknownVersion {
  std::uint32_t version;
};
struct BadLength {
  std::size_t length;
};
struct KeyDerivation {
  std::string text;  // the derivation function's own text
};
struct AuthFailed {};
struct NoDataDir {};
struct NotFound {
  IdentityId id;
};
}  // namespace error

struct Error {
  std::variant<error::Io, error::BadMagic, error::UnknownVersion, error::BadLength, error::KeyDerivation,
               error::AuthFailed, error::NoDataDir, error::NotFound>
      detail;

  template <class Variant>
  [[nodiscard]] bool is() const noexcept {
    return std::holds_alternative<Variant>(detail);
  }
  template <class Variant>
  [[nodiscard]] const Variant* get() const noexcept {
    return std::get_if<Variant>(&detail);
  }

  // The display text, for instance "largo de blob inválido: 87 bytes (se
  // esperaba exactamente 88)".
  [[nodiscard]] std::string message() const;
};

}  // namespace tembra_keystore
