/*
 * Revocation and key-rotation records follow one path: their fields are turned into a canonical
 * message by the format layer, that message is signed, and verification rebuilds it from the
 * stored fields before checking the signatures. The message itself is not kept, so altering a
 * signed field later makes the signatures stop matching. A revocation carries a multi-signature
 * judged against a threshold, while a rotation carries one signature from each of its two keys.
 */
#include "tembra_core/lifecycle.hpp"

#include "format/grafo/mensajes.hpp"
#include "tembra_core/verify.hpp"

namespace tembra_core {

std::vector<std::uint8_t> Revocation::canonical_bytes(const PublicKey& target, RevReason reason, std::uint64_t number,
                                                      std::optional<std::uint64_t> optional_number) {
  // The reason enters the message as its one-byte numeric value, so renumbering the enumerators
  // would break existing signatures.
  return format::grafo::mensaje_revocacion_clave(target, static_cast<std::uint8_t>(reason), number, optional_number);
}

Revocation Revocation::create(const PublicKey& target, RevReason reason, std::uint64_t number,
                              std::optional<std::uint64_t> optional_number, std::span<const Keypair* const> pares) {
  const auto mensaje = canonical_bytes(target, reason, number, optional_number);
  return Revocation{target, reason, number, optional_number, MultiSignature::create(pares, mensaje)};
}

std::expected<Veredicto, MultiSigError> Revocation::verify(std::uint64_t umbral,
                                                           std::optional<std::span<const IdentityId>> permitidos) const {
  const auto mensaje = canonical_bytes(target, reason, number, optional_number);
  // Without a list every signer can count. A list that is present but empty is a different case:
  // it lets no one count.
  if (!permitidos) return MultiSignature::verify_threshold(signatures, mensaje, umbral);
  return MultiSignature::verify_threshold_in(signatures, mensaje, umbral, *permitidos);
}

bool Revocation::signatures_valid() const {
  const auto veredicto = MultiSignature::verdict(signatures, canonical_bytes(target, reason, number, optional_number));
  // An empty list has no invalid signatures either, so at least one distinct signer is demanded as
  // well.
  return veredicto.invalidas == 0 && veredicto.distintas > 0;
}

std::vector<std::uint8_t> KeyRotation::canonical_bytes(const PublicKey& old_key, const PublicKey& new_key,
                                                       std::uint64_t number) {
  return format::grafo::mensaje_rotacion_clave(old_key, new_key, number);
}

KeyRotation KeyRotation::create(const Keypair& antiguo, const Keypair& nuevo, std::uint64_t number) {
  const auto mensaje = canonical_bytes(antiguo.public_key(), nuevo.public_key(), number);
  return KeyRotation{antiguo.public_key(), nuevo.public_key(), number, antiguo.sign(mensaje), nuevo.sign(mensaje)};
}

std::expected<void, TembraError> KeyRotation::verify() const {
  const auto mensaje = canonical_bytes(old_key, new_key, number);
  // The old key goes first, so its error is the one returned when both signatures fail.
  if (auto antigua = verify_signature(old_key, mensaje, old_signature); !antigua) return antigua;
  return verify_signature(new_key, mensaje, new_signature);
}

}  // namespace tembra_core
