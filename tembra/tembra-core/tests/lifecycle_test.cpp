/*
 * Pins the signed messages of rotations and revocations byte by byte, then checks which altered
 * records are refused. Rotation cases copy one good record and change it in different ways.
 * Revocation cases share the Revocar fixture, whose helper varies only the signers, and compare
 * the threshold check with signatures_valid, which can disagree about the same record.
 */
#include "tembra_core/lifecycle.hpp"

#include <gtest/gtest.h>

#include "firmantes.hpp"
#include "format/etiquetas.hpp"

namespace tembra_core {
namespace {

using namespace testing;

TEST(KeyRotation, CanonicalBytesOffsetTable) {
  const Keypair viejo = par(1), nuevo = par(2);
  const auto bytes = KeyRotation::canonical_bytes(viejo.public_key(), nuevo.public_key(), 1);
  // The old key at 19 and the new one at 51 have their roles fixed by position alone. The number
  // at 83 ends the message at 91 bytes.
  comprobar_tramos(bytes, {{0, como_bytes(format::etiquetas::ROTACION_CLAVE.bytes())},
                           {18, {0x01}},
                           {19, Bytes(viejo.public_key().begin(), viejo.public_key().end())},
                           {51, Bytes(nuevo.public_key().begin(), nuevo.public_key().end())},
                           {83, Bytes{1, 0, 0, 0, 0, 0, 0, 0}}});
}

TEST(KeyRotation, BothKeysMustSign) {
  const Keypair viejo = par(1), nuevo = par(2);
  const auto buena = KeyRotation::create(viejo, nuevo, 5);
  EXPECT_EQ(buena.old_id(), viejo.identity_id());
  EXPECT_EQ(buena.new_id(), nuevo.identity_id());

  auto nueva_por_la_vieja = buena;
  // The message is the right one and the signature is sound, but it was made by the old key, and
  // new_signature is checked under new_key.
  nueva_por_la_vieja.new_signature = viejo.sign(KeyRotation::canonical_bytes(viejo.public_key(), nuevo.public_key(), 5));
  auto vieja_rota = buena;
  vieja_rota.old_signature[10] ^= 1;
  auto otro_numero = buena;
  otro_numero.number = 6;
  auto intercambiada = buena;
  // The signatures stay where they were. Each now meets the other key, and the rebuilt message
  // changes too because the keys have traded places.
  std::swap(intercambiada.old_key, intercambiada.new_key);

  struct Caso {
    const char* caso;
    const KeyRotation& rotacion;
    std::expected<void, TembraError> esperado;
  };
  for (const Caso& caso : std::initializer_list<Caso>{
           {"intact", buena, {}},
           {"new signature by the old key", nueva_por_la_vieja, std::unexpected(TembraError::InvalidSignature)},
           {"old signature damaged", vieja_rota, std::unexpected(TembraError::InvalidSignature)},
           {"other number", otro_numero, std::unexpected(TembraError::InvalidSignature)},
           {"keys swapped", intercambiada, std::unexpected(TembraError::InvalidSignature)},
       }) {
    SCOPED_TRACE(caso.caso);
    EXPECT_EQ(caso.rotacion.verify(), caso.esperado);
  }
}

TEST(Revocation, CanonicalBytesOffsetTable) {
  const Keypair objetivo = par(9);
  const Bytes clave(objetivo.public_key().begin(), objetivo.public_key().end());
  const Bytes etiqueta = como_bytes(format::etiquetas::REVOCACION_CLAVE.bytes());
  // An absent optional number is a single 0 byte at 58, for 59 bytes in all. A present one is a 1
  // byte and eight more, for 67 bytes, even when its value is 0. The byte at 49 is the reason.
  comprobar_tramos(Revocation::canonical_bytes(objetivo.public_key(), RevReason::Superseded, 7, std::nullopt),
                   {{0, etiqueta}, {16, {0x01}}, {17, clave}, {49, {0x02}}, {50, le64(7)}, {58, {0x00}}});
  comprobar_tramos(Revocation::canonical_bytes(objetivo.public_key(), RevReason::Compromised, 7, 0),
                   {{0, etiqueta}, {16, {0x01}}, {17, clave}, {49, {0x01}}, {50, le64(7)}, {58, {0x01}}, {59, le64(0)}});
}

class Revocar : public ::testing::Test {
 protected:
  // The target is not among the signers, so the passing cases also show that the revoked key need
  // not sign.
  Keypair objetivo = par(9), a = par(1), b = par(2), c = par(3);

  Revocation revocada(std::vector<const Keypair*> pares) {
    return Revocation::create(objetivo.public_key(), RevReason::Compromised, 1, std::nullopt, pares);
  }
};

TEST_F(Revocar, SignedByNoOne) {
  const auto r = revocada({});
  EXPECT_FALSE(r.signatures_valid());
  // The error holds the required count first, then the count reached.
  EXPECT_EQ(r.verify(1, std::nullopt).error(), (MultiSigError{1, 0}));
  // Threshold 0 accepts the empty list that signatures_valid has just refused.
  EXPECT_TRUE(r.verify(0, std::nullopt).has_value());
}

TEST_F(Revocar, ThresholdsAndAllowedLists) {
  const auto r = revocada({&a, &b, &c});
  EXPECT_TRUE(r.signatures_valid());
  EXPECT_EQ(r.target_id(), objetivo.identity_id());
  EXPECT_EQ(r.verify(3, std::nullopt).value(), (Veredicto{3, 0, 3}));
  const std::vector<IdentityId> ab{a.identity_id(), b.identity_id()};
  // The signature by c is left out altogether, not counted as invalid. Two distinct signers
  // remain, so threshold 3 fails with {3, 2}.
  EXPECT_EQ(r.verify(2, ab).value(), (Veredicto{2, 0, 2}));
  EXPECT_EQ(r.verify(3, ab).error(), (MultiSigError{3, 2}));
  const std::vector<IdentityId> ninguno;
  // An empty list counts no one; it does not mean that there is no restriction.
  EXPECT_EQ(r.verify(1, ninguno).error(), (MultiSigError{1, 0}));
}

TEST_F(Revocar, ASignatureOverAnotherTargetSpoilsIt) {
  auto r = revocada({&a});
  // The signature by b is good, but for a revocation of a's key. Put into r it meets a message
  // with another target and becomes invalid.
  const auto otra = Revocation::create(a.public_key(), RevReason::Compromised, 1, std::nullopt, std::vector<const Keypair*>{&b});
  auto sola_ajena = r;
  sola_ajena.signatures = otra.signatures;
  EXPECT_FALSE(sola_ajena.signatures_valid());

  r.signatures.firmas.push_back(otra.signatures.firmas[0]);
  EXPECT_FALSE(r.signatures_valid()) << "one invalid signature is enough";
  // The threshold check tolerates the invalid signature: one valid, one invalid, one distinct
  // signer, and threshold 1 is met.
  EXPECT_EQ(r.verify(1, std::nullopt).value(), (Veredicto{1, 1, 1}));

  auto otro_numero = revocada({&a});
  // A present zero adds bytes to the rebuilt message, so the signature made over the absent form
  // no longer fits.
  otro_numero.optional_number = 0;
  EXPECT_FALSE(otro_numero.signatures_valid()) << "absent and zero sign different messages";
}

}  // namespace
}  // namespace tembra_core
