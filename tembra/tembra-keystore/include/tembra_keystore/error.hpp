// The keystore's error: its kind, with a fixed Spanish display text per kind
// (message()), and the value the kind carries for callers and tests: the
// version or length read from a file, the identifier asked for, the platform's
// own text of an input/output or key-derivation failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tembra_core/identity_id.hpp"

namespace tembra_keystore {

using IdentityId = tembra_core::IdentityId;

// The only version of the key file layout written or accepted.
inline constexpr std::uint32_t kVersion = 1;

// One value per way an operation can fail.
enum class ErrorKind : std::uint8_t {
  Io = 0,              // text: the system's text of the failed step
  BadMagic = 1,        // the file does not start with "tembrkey"
  UnknownVersion = 2,  // number: the version read
  BadLength = 3,       // number: the length read, in bytes
  KeyDerivation = 4,   // text: the derivation function's own text
  AuthFailed = 5,      // wrong passphrase or modified file
  NoDataDir = 6,       // no per-user data directory
  NotFound = 7,        // id: the identifier asked for
};

struct Error {
  ErrorKind kind = ErrorKind::Io;
  std::string text;
  std::uint64_t number = 0;
  IdentityId id{};

  [[nodiscard]] static Error io(std::string text) { return {ErrorKind::Io, std::move(text), 0, {}}; }
  [[nodiscard]] static Error bad_magic() { return {ErrorKind::BadMagic, {}, 0, {}}; }
  [[nodiscard]] static Error unknown_version(std::uint32_t version) {
    return {ErrorKind::UnknownVersion, {}, version, {}};
  }
  [[nodiscard]] static Error bad_length(std::size_t length) { return {ErrorKind::BadLength, {}, length, {}}; }
  [[nodiscard]] static Error key_derivation(std::string text) {
    return {ErrorKind::KeyDerivation, std::move(text), 0, {}};
  }
  [[nodiscard]] static Error auth_failed() { return {ErrorKind::AuthFailed, {}, 0, {}}; }
  [[nodiscard]] static Error no_data_dir() { return {ErrorKind::NoDataDir, {}, 0, {}}; }
  [[nodiscard]] static Error not_found(const IdentityId& id) { return {ErrorKind::NotFound, {}, 0, id}; }

  // The display text, for instance "largo de blob inválido: 87 bytes (se
  // esperaba exactamente 88)".
  [[nodiscard]] std::string message() const;
};

}  // namespace tembra_keystore
