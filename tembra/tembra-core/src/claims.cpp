/*
 * Builds the exact bytes that claims and retractions are signed over, and signs, checks and hashes
 * them. Signing and checking rebuild the message from the record's fields through the same
 * function, so a field changed after signing makes the check fail. Both checks end in comprobar,
 * which ties the declared identifier to the key before the signature is tested.
 */
#include "tembra_core/claims.hpp"

#include <algorithm>

#include "format/cable.hpp"
#include "format/etiquetas.hpp"
#include "tembra_core/verify.hpp"

namespace tembra_core {
namespace {

constexpr std::uint8_t VERSION_MENSAJE = 1;

template <std::size_t N>
std::uint8_t* escribir_u64(std::uint8_t* out, std::uint64_t valor) noexcept {
  // Least significant byte first on any host: with N = 8, 258 (0x0102) gives 02 01 and six zeros.
  // N must not exceed 8, as a shift by 64 is undefined.
  for (std::size_t i = 0; i < N; ++i) *out++ = static_cast<std::uint8_t>(valor >> (8 * i));
  return out;
}

std::array<std::uint8_t, 8> u64_le(std::uint64_t valor) noexcept {
  std::array<std::uint8_t, 8> out{};
  escribir_u64<8>(out.data(), valor);
  return out;
}

// The claim's canonical bytes, handed piece by piece to `sink`, so that the
// stable hash needs no copy of label and data.
template <class Sink>
void piezas_de_claim(const Claim& claim, Sink&& sink) {
  const std::uint8_t version = VERSION_MENSAJE;
  sink(format::etiquetas::CLAIM.bytes());
  sink(std::span<const std::uint8_t>(&version, 1));
  sink(std::span<const std::uint8_t>(claim.subject));
  // The array is a temporary that dies with this statement, so a sink must consume each piece
  // before returning.
  sink(std::span<const std::uint8_t>(u64_le(claim.number)));
  // Lengths keep label and data apart: "ab" with "c" and "a" with "bc" would otherwise give the
  // same bytes.
  sink(std::span<const std::uint8_t>(u64_le(claim.label.size())));
  sink(std::span<const std::uint8_t>(claim.label));
  sink(std::span<const std::uint8_t>(u64_le(claim.data.size())));
  sink(std::span<const std::uint8_t>(claim.data));
}

std::expected<void, TembraError> comprobar(const IdentityId& declarado, const PublicKey& clave,
                                           std::span<const std::uint8_t> mensaje, const Signature& firma) {
  if (IdentityId::from_public_key(clave) != declarado) return std::unexpected(TembraError::AttesterMismatch);
  return verify_signature(clave, mensaje, firma);
}

}  // namespace

std::vector<std::uint8_t> Claim::canonical_bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(72 + label.size() + data.size());
  piezas_de_claim(*this, [&](std::span<const std::uint8_t> pieza) { out.insert(out.end(), pieza.begin(), pieza.end()); });
  return out;
}

Attestation Attestation::create(const Keypair& par, Claim claim) {
  // Must precede the return, which moves the claim away.
  const auto firma = par.sign(claim.canonical_bytes());
  return Attestation{std::move(claim), par.identity_id(), par.public_key(), firma};
}

std::expected<void, TembraError> Attestation::verify() const {
  return comprobar(attester, public_key, claim.canonical_bytes(), signature);
}

std::array<std::uint8_t, 32> Attestation::stable_hash() const {
  format::cable::Hasher hasher;
  piezas_de_claim(claim, [&](std::span<const std::uint8_t> pieza) { hasher.update(pieza); });
  // Key and signature are hashed too, so one claim attested by two keys gives two hashes.
  hasher.update(public_key);
  hasher.update(signature);
  return hasher.finalize();
}

std::array<std::uint8_t, Retractacion::CANONICAL_BYTES> Retractacion::canonical_bytes(
    std::span<const std::uint8_t, 32> target, std::uint64_t number) noexcept {
  // The parts have fixed sizes and need no length prefix; CANONICAL_BYTES must cover the tag plus
  // 41 bytes (1 + 32 + 8).
  std::array<std::uint8_t, CANONICAL_BYTES> out{};
  const auto etiqueta = format::etiquetas::RETRACTACION.bytes();
  auto* p = std::copy(etiqueta.begin(), etiqueta.end(), out.data());
  *p++ = VERSION_MENSAJE;
  p = std::copy(target.begin(), target.end(), p);
  escribir_u64<8>(p, number);
  return out;
}

Retractacion Retractacion::create(const Keypair& par, const std::array<std::uint8_t, 32>& target,
                                  std::uint64_t number) {
  return Retractacion{target, par.identity_id(), par.public_key(), number, par.sign(canonical_bytes(target, number))};
}

std::expected<void, TembraError> Retractacion::verify() const {
  return comprobar(retractor, public_key, canonical_bytes(target, number), signature);
}

}  // namespace tembra_core
