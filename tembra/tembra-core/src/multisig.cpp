/*
 * Builds lists of signatures over one message and judges them against a threshold. Counting is
 * left to evaluar, which returns a Veredicto; con_umbral then compares its distinct-signer count
 * with the threshold and gives either the whole verdict or an error with both numbers. The two
 * threshold checks differ only in whether a list of allowed signers is handed to evaluar.
 */
#include "tembra_core/multisig.hpp"

#include <ostream>

#include "tembra_core/verify.hpp"

namespace tembra_core {
namespace {

std::expected<Veredicto, MultiSigError> con_umbral(const Veredicto& veredicto, std::uint64_t umbral) {
  // Invalid signatures do not fail the check by themselves: one valid and one invalid signature
  // still meet threshold 1. Threshold 0 is met even when no one signed.
  if (veredicto.distintas < umbral) return std::unexpected(MultiSigError{umbral, veredicto.distintas});
  return veredicto;
}

}  // namespace

bool firma_valida(const SingleSig& firma, std::span<const std::uint8_t> mensaje) noexcept {
  // The signature is checked against the key alone, so the declared signer must first be tied to
  // that key; otherwise a signature good under one key could be credited to another identity.
  if (IdentityId::from_public_key(firma.clave) != firma.firmante) return false;
  return verify_signature(firma.clave, mensaje, firma.firma).has_value();
}

std::string to_string(const MultiSigError& error) {
  return "multifirma insuficiente: " + std::to_string(error.validos) + " firmantes distintos válidos, se requerían " +
         std::to_string(error.requeridos);
}

std::ostream& operator<<(std::ostream& out, const MultiSigError& error) { return out << to_string(error); }

MultiSignature MultiSignature::create(std::span<const Keypair* const> pares, std::span<const std::uint8_t> mensaje) {
  MultiSignature multi;
  multi.firmas.reserve(pares.size());
  // Signs once per entry, in the given order, and keeps duplicates. The pointers must not be null.
  for (const Keypair* par : pares)
    multi.firmas.push_back(SingleSig{par->sign(mensaje), par->identity_id(), par->public_key()});
  return multi;
}

Veredicto MultiSignature::verdict(const MultiSignature& multi, std::span<const std::uint8_t> mensaje) {
  return tembra_umbral::umbral::evaluar(std::span<const SingleSig>(multi.firmas), mensaje);
}

std::expected<Veredicto, MultiSigError> MultiSignature::verify_threshold(const MultiSignature& multi,
                                                                         std::span<const std::uint8_t> mensaje,
                                                                         std::uint64_t umbral) {
  return con_umbral(verdict(multi, mensaje), umbral);
}

std::expected<Veredicto, MultiSigError> MultiSignature::verify_threshold_in(const MultiSignature& multi,
                                                                            std::span<const std::uint8_t> mensaje,
                                                                            std::uint64_t umbral,
                                                                            std::span<const IdentityId> permitidos) {
  return con_umbral(tembra_umbral::umbral::evaluar(std::span<const SingleSig>(multi.firmas), mensaje,
                                                   std::optional<std::span<const IdentityId>>(permitidos)),
                    umbral);
}

}  // namespace tembra_core
