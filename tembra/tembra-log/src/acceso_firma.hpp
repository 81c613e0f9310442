// Raw signing with a writer's key, for this library's own signed statements
// only (an epoch seal is signed with the key of the log it closes).
//
// Kept out of the public headers on purpose: a signature over arbitrary bytes
// under a log key can be passed off as a log entry when those bytes are 32
// long and equal an entry's digest. Callers sign only tagged canonical
// messages, whose tag and length keep them apart from entry digests.
#pragma once

#include <cstdint>
#include <span>

#include "tembra_log/escritor.hpp"

namespace tembra_log {

class AccesoFirma {
 public:
  [[nodiscard]] static tembra_core::Signature firmar_mensaje(const Escritor& escritor,
                                                             std::span<const std::uint8_t> mensaje) noexcept {
    return escritor.firmar_mensaje(mensaje);
  }
};

}  // namespace tembra_log
