// TembraError: why a signature check of the identity core failed. The numbers
// are stable; the display texts are the ones shown to users.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace tembra_core {

enum class TembraError : std::uint8_t {
  // 0: the 32 public-key bytes do not decode to a point of the curve.
  InvalidKey = 0,
  // 1: the signature does not verify for the message and the key.
  InvalidSignature = 1,
  // 2: a record's declared signer identifier is not the digest of the public
  // key it carries.
  AttesterMismatch = 2,
};

[[nodiscard]] constexpr std::string_view to_string(TembraError error) noexcept {
  switch (error) {
    case TembraError::InvalidKey: return "clave pública ed25519 inválida";
    case TembraError::InvalidSignature: return "firma inválida: no corresponde al mensaje y la clave";
    case TembraError::AttesterMismatch: return "el atestador declarado no corresponde a su clave pública";
  }
  return "error de identidad desconocido";
}

std::ostream& operator<<(std::ostream& out, TembraError error);

}  // namespace tembra_core
