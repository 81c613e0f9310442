/*
 * Pins down the byte layout, signature checks and hash of claims and attestations, and the layout
 * and checks of retractions. The layout tests compare a message with a table of offsets. The check
 * tests start from one good record, alter copies of it and expect a particular error for each, so
 * they show which check refuses what.
 */
#include "tembra_core/claims.hpp"

#include <gtest/gtest.h>

#include "firmantes.hpp"
#include "format/cable.hpp"
#include "format/etiquetas.hpp"

namespace tembra_core {
namespace {

using namespace testing;

// The eight bytes of the number all differ, so a wrong byte order shows up in the offset table.
Claim claim_de(Bytes label, Bytes data) {
  Claim claim;
  claim.subject.fill(0x5B);
  claim.number = 0x0102030405060708;
  claim.label = std::move(label);
  claim.data = std::move(data);
  return claim;
}

TEST(Claim, CanonicalBytesOffsetTable) {
  const Bytes etiqueta = como_bytes(format::etiquetas::CLAIM.bytes());
  struct Caso {
    const char* caso;
    Bytes label, data;
  };
  // The rows with empty parts show that both length fields stay in the message when there is
  // nothing after them.
  for (const Caso& caso : std::initializer_list<Caso>{{"empty", {}, {}},
                                                      {"label only", {'n', 'o', 'm'}, {}},
                                                      {"both", {'x'}, {1, 2, 3, 4, 5}}}) {
    SCOPED_TRACE(caso.caso);
    const std::size_t l = caso.label.size();
    const auto bytes = claim_de(caso.label, caso.data).canonical_bytes();
    // The fixed 72 bytes are 15 for the tag, one byte 0x01, 32 for the subject, 8 for the number
    // and 8 for each of the two lengths. With a one-byte label and five data bytes the total is
    // 78.
    EXPECT_EQ(bytes.size(), 72 + l + caso.data.size());
    comprobar_tramos(bytes, {{0, etiqueta},
                             {15, {0x01}},
                             {16, repetido(32, 0x5B)},
                             {48, le64(0x0102030405060708)},
                             {56, le64(l)},
                             {64, caso.label},
                             {64 + l, le64(caso.data.size())},
                             {72 + l, caso.data}});
  }
  const auto vacio = claim_de({}, {}).canonical_bytes();
  // With both parts empty the message ends in the two eight-byte lengths, each zero.
  EXPECT_EQ(Bytes(vacio.end() - 16, vacio.end()), repetido(16, 0));
}

// The label and data join to a, b, c in both claims. Only the lengths, 2 and 1 against 1 and 2,
// keep them apart; without those, one signature would serve for either claim.
TEST(Claim, MovingAByteFromLabelToDataChangesTheBytes) {
  EXPECT_NE(claim_de({'a', 'b'}, {'c'}).canonical_bytes(), claim_de({'a'}, {'b', 'c'}).canonical_bytes());
}

TEST(Retractacion, CanonicalBytesOffsetTable) {
  std::array<std::uint8_t, 32> target;
  target.fill(0x7A);
  const auto bytes = Retractacion::canonical_bytes(target, 1);
  // The tag takes 18 bytes, and the number at 51 ends the message at 59 bytes.
  comprobar_tramos(bytes, {{0, como_bytes(format::etiquetas::RETRACTACION.bytes())},
                           {18, {0x01}},
                           {19, repetido(32, 0x7A)},
                           {51, le64(1)}});
}

TEST(Attestation, Checks) {
  const Keypair a = par(1), b = par(2);
  const Attestation buena = Attestation::create(a, claim_de({'k'}, {'v'}));
  EXPECT_EQ(buena.attester, a.identity_id());
  EXPECT_EQ(buena.public_key, a.public_key());

  // Only the attester changes here, so it no longer matches the digest of the key, and that is
  // reported instead of a signature error.
  Attestation otro_atestador = buena;
  otro_atestador.attester = b.identity_id();
  Attestation claim_cambiado = buena;
  claim_cambiado.claim.number += 1;
  // Key and attester are replaced together so that they agree with each other; that leaves the
  // signature as the only thing that can refuse the record.
  Attestation clave_ajena = buena;
  clave_ajena.public_key = b.public_key();
  clave_ajena.attester = b.identity_id();

  struct Caso {
    const char* caso;
    const Attestation& att;
    std::expected<void, TembraError> esperado;
  };
  for (const Caso& caso : std::initializer_list<Caso>{
           {"intact", buena, {}},
           {"attester replaced", otro_atestador, std::unexpected(TembraError::AttesterMismatch)},
           {"claim changed", claim_cambiado, std::unexpected(TembraError::InvalidSignature)},
           {"key and attester of someone else", clave_ajena, std::unexpected(TembraError::InvalidSignature)},
       }) {
    SCOPED_TRACE(caso.caso);
    EXPECT_EQ(caso.att.verify(), caso.esperado);
  }
}

TEST(Attestation, StableHash) {
  const Keypair a = par(1), b = par(2);
  const Claim claim = claim_de({'k'}, {'v'});
  const auto por_a = Attestation::create(a, claim);
  const auto por_b = Attestation::create(b, claim);
  // One claim hashes differently under two attesters because the key and the signature are hashed
  // with it.
  EXPECT_NE(por_a.stable_hash(), por_b.stable_hash());

  // BLAKE3 of canonical bytes, key and signature as one string.
  Bytes todo = claim.canonical_bytes();
  todo.insert(todo.end(), por_a.public_key.begin(), por_a.public_key.end());
  todo.insert(todo.end(), por_a.signature.begin(), por_a.signature.end());
  EXPECT_EQ(por_a.stable_hash(), format::cable::hash(todo));

  auto otro_atestador = por_a;
  otro_atestador.attester = b.identity_id();
  EXPECT_EQ(otro_atestador.stable_hash(), por_a.stable_hash()) << "attester is not part of it";
  auto otra_firma = por_a;
  otra_firma.signature[0] ^= 1;
  EXPECT_NE(otra_firma.stable_hash(), por_a.stable_hash());
}

TEST(Retractacion, Checks) {
  const Keypair a = par(1), b = par(2);
  std::array<std::uint8_t, 32> target;
  target.fill(0x7A);
  const auto buena = Retractacion::create(a, target, 9);
  EXPECT_EQ(buena.verify(), (std::expected<void, TembraError>{}));
  // Ed25519 signing is deterministic, so signing the same bytes again must give the same
  // signature.
  EXPECT_EQ(buena.signature, a.sign(Retractacion::canonical_bytes(target, 9)));

  auto otro = buena;
  otro.retractor = b.identity_id();
  EXPECT_EQ(otro.verify(), std::unexpected(TembraError::AttesterMismatch));
  auto otro_numero = buena;
  // Retractor and key still agree, so the refusal comes from the signature, which was made over
  // number 9.
  otro_numero.number = 10;
  EXPECT_EQ(otro_numero.verify(), std::unexpected(TembraError::InvalidSignature));
}

}  // namespace
}  // namespace tembra_core
