/*
 * Computes the digest by which an entry is chained and signed, and checks the entry's signature
 * against it; the digest covers seq, prev and payload but not the signature.
 */
#include "tembra_log/entrada.hpp"

#include <array>

#include "tembra_core/verify.hpp"

namespace tembra_log {

Hash EntradaFirmada::resumen(std::uint64_t seq, std::span<const std::uint8_t, 32> prev,
                             std::span<const std::uint8_t> payload) noexcept {
  std::array<std::uint8_t, 8> seq_le{};
  for (std::size_t i = 0; i < seq_le.size(); ++i) seq_le[i] = static_cast<std::uint8_t>(seq >> (8 * i));
  // Fed piecewise: the payload is never copied next to its header.
  format::cable::Hasher hasher;
  // Forty bytes of fixed layout precede the payload, so different values of the three fields never
  // feed the same bytes.
  hasher.update(seq_le).update(prev).update(payload);
  return hasher.finalize();
}

Hash EntradaFirmada::hash() const noexcept { return resumen(seq, prev, payload); }

bool EntradaFirmada::verificar_firma(std::span<const std::uint8_t, 32> clave) const noexcept {
  const Hash digest = hash();
  return tembra_core::verify_signature(clave, digest, firma).has_value();
}

}  // namespace tembra_log
