/*
 * Checks how lists of signatures are made, counted and held to a threshold. The fixture supplies
 * four fixed key pairs and signs MENSAJE by default; OTRO gives signatures that are sound but
 * cover the wrong message. Most cases are rows of one table, each judged by evaluar directly and
 * by the matching threshold function, and both results must agree with the verdict in the row.
 */
#include "tembra_core/multisig.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "firmantes.hpp"

namespace tembra_core {
namespace {

using testing::Bytes;
using testing::par;

const Bytes MENSAJE{'r', 'e', 'v', 'o', 'c', 'a'};
const Bytes OTRO{'o', 't', 'r', 'o'};

class MultiFirma : public ::testing::Test {
 protected:
  Keypair a = par(1), b = par(2), c = par(3), d = par(4);

  MultiSignature firmada(std::vector<const Keypair*> pares, const Bytes& mensaje = MENSAJE) {
    return MultiSignature::create(pares, mensaje);
  }
};

TEST_F(MultiFirma, CreateSignsInOrderWithEveryPair) {
  // Listing a twice must give two entries, as duplicates are merged only when distinct signers are
  // counted.
  const auto multi = firmada({&a, &b, &a});
  ASSERT_EQ(multi.firmas.size(), 3u);
  EXPECT_EQ(multi.firmas[0].firmante, a.identity_id());
  EXPECT_EQ(multi.firmas[1].clave, b.public_key());
  EXPECT_EQ(multi.firmas[2].firma, a.sign(MENSAJE));
  EXPECT_TRUE(firmada({}).firmas.empty());
}

TEST_F(MultiFirma, ThresholdTable) {
  auto sustituida = firmada({&a});
  sustituida.firmas[0].firmante = b.identity_id();  // the signature itself still verifies under a's key
  auto mezcla = firmada({&a, &b});
  mezcla.firmas.push_back(firmada({&c}, OTRO).firmas[0]);  // c signed another message

  const std::vector<IdentityId> solo_a{a.identity_id()};
  const std::vector<IdentityId> ab{a.identity_id(), b.identity_id()};
  const std::vector<IdentityId> ninguno{};
  // No row is signed by d, so a list holding d alone matches no signature.
  const std::vector<IdentityId> ajenos{d.identity_id()};

  // veredicto gives valid signatures, invalid ones and distinct valid signers, in that order. Two
  // signatures by a give {2, 0, 1}, and since the threshold is compared with the last number,
  // threshold 2 fails.
  struct Caso {
    const char* caso;
    MultiSignature multi;
    std::optional<std::vector<IdentityId>> permitidos;
    std::uint64_t umbral;
    Veredicto veredicto;
    bool cumple;
  };
  // The allowed list filters by declared signer before validity is judged. sustituida declares b,
  // so a list of a alone drops it and gives {0, 0, 0}, while a list with b counts it as invalid
  // and gives {0, 1, 0}. In the same way mezcla under the list of a loses both b and the bad
  // signature by c, leaving {1, 0, 1}.
  const std::vector<Caso> casos{
      {"empty, threshold 0", firmada({}), std::nullopt, 0, {0, 0, 0}, true},
      {"empty, threshold 1", firmada({}), std::nullopt, 1, {0, 0, 0}, false},
      {"one signer, threshold 1", firmada({&a}), std::nullopt, 1, {1, 0, 1}, true},
      {"same signer twice counts once", firmada({&a, &a}), std::nullopt, 2, {2, 0, 1}, false},
      {"three signers, threshold 3", firmada({&a, &b, &c}), std::nullopt, 3, {3, 0, 3}, true},
      {"substituted signer is invalid", sustituida, std::nullopt, 1, {0, 1, 0}, false},
      {"substituted signer, not in the allowed list, is ignored", sustituida, solo_a, 0, {0, 0, 0}, true},
      {"substituted signer, in the allowed list, is invalid", sustituida, ab, 1, {0, 1, 0}, false},
      {"signature of another message", mezcla, std::nullopt, 3, {2, 1, 2}, false},
      {"allowed list of two, three signed", firmada({&a, &b, &c}), ab, 2, {2, 0, 2}, true},
      {"allowed list of two, three signed, threshold 3", firmada({&a, &b, &c}), ab, 3, {2, 0, 2}, false},
      {"empty allowed list counts nothing", firmada({&a, &b}), ninguno, 1, {0, 0, 0}, false},
      {"empty allowed list, threshold 0", firmada({&a, &b}), ninguno, 0, {0, 0, 0}, true},
      {"disjoint allowed list", firmada({&a, &b}), ajenos, 1, {0, 0, 0}, false},
      {"allowed list of one over a mixed list", mezcla, solo_a, 0, {1, 0, 1}, true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    // A row with an empty list must go through verify_threshold_in; sent the other way, it would
    // count everyone instead of no one.
    const auto resultado =
        caso.permitidos ? MultiSignature::verify_threshold_in(caso.multi, MENSAJE, caso.umbral, *caso.permitidos)
                        : MultiSignature::verify_threshold(caso.multi, MENSAJE, caso.umbral);
    // The verdict is also computed directly, because a failed threshold returns only the required
    // and reached counts and would hide the number of invalid signatures.
    const auto veredicto =
        tembra_umbral::umbral::evaluar(std::span<const SingleSig>(caso.multi.firmas), MENSAJE,
                                       caso.permitidos ? std::optional<std::span<const IdentityId>>(*caso.permitidos)
                                                       : std::nullopt);
    EXPECT_EQ(veredicto, caso.veredicto);
    // Stops on a mismatch, because the lines below read the value or the error, and each may be
    // read only in its own state.
    ASSERT_EQ(resultado.has_value(), caso.cumple);
    if (caso.cumple) {
      EXPECT_EQ(*resultado, caso.veredicto);
    } else {
      EXPECT_EQ(resultado.error(), (MultiSigError{caso.umbral, caso.veredicto.distintas}));
    }
    // verdict takes no allowed list, so only rows without one can be compared with it.
    if (!caso.permitidos) {
      EXPECT_EQ(MultiSignature::verdict(caso.multi, MENSAJE), caso.veredicto);
    }
  }
}

TEST_F(MultiFirma, SignatureValidity) {
  // One sound signature is spoiled in three ways: by another message, by a key that does not match
  // the signer, and by a matching key and signer that did not make it. The last needs both fields
  // replaced, since changing one alone leaves a mismatch.
  const auto multi = firmada({&a});
  EXPECT_TRUE(MultiSignature::firma_valida(multi.firmas[0], MENSAJE));
  EXPECT_FALSE(MultiSignature::firma_valida(multi.firmas[0], OTRO));
  auto clave_ajena = multi.firmas[0];
  clave_ajena.clave = b.public_key();  // declared signer no longer matches the key
  EXPECT_FALSE(MultiSignature::firma_valida(clave_ajena, MENSAJE));
  auto clave_y_firmante = clave_ajena;
  clave_y_firmante.firmante = b.identity_id();  // consistent pair, but b never signed
  EXPECT_FALSE(MultiSignature::firma_valida(clave_y_firmante, MENSAJE));
}

TEST(MultiSigError, DisplayText) {
  // The text names the reached count first, the reverse of the field order: {3, 2} reads as 2
  // valid signers with 3 required.
  EXPECT_EQ(to_string(MultiSigError{3, 2}), "multifirma insuficiente: 2 firmantes distintos válidos, se requerían 3");
  EXPECT_EQ(to_string(MultiSigError{1, 0}), "multifirma insuficiente: 0 firmantes distintos válidos, se requerían 1");
}

}  // namespace
}  // namespace tembra_core
