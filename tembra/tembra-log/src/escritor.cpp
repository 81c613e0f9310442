/*
 * Builds a signed log entry by entry under a key derived from a seed. The creating functions make
 * the key pair, start an empty log or check a given one against key and root, and hand everything
 * to the private constructor. From then on anexar links each new entry to the digest of the one
 * before, or to the root for the first, and signs it.
 */
#include "tembra_log/escritor.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "format/cable.hpp"
#include "plat/base/invariant.hpp"
#include "tembra_core/secret.hpp"

namespace tembra_log {
namespace {

using tembra_core::Keypair;
using Semilla = std::span<const std::uint8_t, 32>;

bool todo_ceros(std::span<const std::uint8_t, 32> bytes) noexcept {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

Hash copia(std::span<const std::uint8_t, 32> bytes) noexcept {
  Hash out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// The key of the hashed constructors: BLAKE3(semilla) as Ed25519 seed. The
// hasher (whose buffer holds the seed) and the derived seed are wiped here.
Keypair par_de_semilla_hasheada(Semilla semilla) noexcept {
  format::cable::Hasher hasher;
  hasher.update(semilla);
  tembra_core::SecretBytes<32> semilla_ed25519;
  {
    Hash digest = hasher.finalize();
    std::copy(digest.begin(), digest.end(), semilla_ed25519.bytes().begin());
    tembra_core::wipe_object(digest);
  }
  tembra_core::wipe_object(hasher);
  // This log's key derivation refuses the all-zero seed; a BLAKE3 digest that
  // is all zeros would mean a broken hash.
  INVARIANT(!todo_ceros(semilla_ed25519.bytes()), "a non-zero BLAKE3 digest of the seed");
  return Keypair::from_seed(semilla_ed25519.bytes());
}

}  // namespace

Escritor::Escritor(LogFirmado log, Keypair par, const Hash& raiz) noexcept
    : log_(std::move(log)), par_(std::move(par)), raiz_(raiz) {
  // Reads the member par_, already moved into place, not the emptied parameter. This also fills in
  // the key of a blank log.
  log_.clave = par_.public_key();
}

Escritor Escritor::desde_garuna(Semilla semilla) { return desde_garuna_con_raiz(semilla, RAIZ_CERO); }

Escritor Escritor::desde_garuna_con_raiz(Semilla semilla, std::span<const std::uint8_t, 32> raiz) {
  return Escritor(LogFirmado{}, par_de_semilla_hasheada(semilla), copia(raiz));
}

// The seed goes to Ed25519 as it is, without the hash, so the same seed gives another key here
// than through desde_garuna.
std::optional<Escritor> Escritor::desde_garuna_estandar_con_raiz(Semilla semilla,
                                                                 std::span<const std::uint8_t, 32> raiz) {
  if (todo_ceros(semilla)) return std::nullopt;
  return Escritor(LogFirmado{}, Keypair::from_seed(semilla), copia(raiz));
}

std::optional<Escritor> Escritor::reanudar_desde(Semilla semilla, LogFirmado log,
                                                 std::span<const std::uint8_t, 32> raiz) {
  // On refusal the pair and the log are released here, the pair wiped.
  Keypair par = par_de_semilla_hasheada(semilla);
  // The key is compared before the chain is walked: a wrong seed is refused without checking one
  // signature.
  if (par.public_key() != log.clave) return std::nullopt;
  if (!log.verificar_desde(raiz)) return std::nullopt;
  return Escritor(std::move(log), std::move(par), copia(raiz));
}

std::optional<Escritor> Escritor::reanudar(Semilla semilla, LogFirmado log) {
  return reanudar_desde(semilla, std::move(log), RAIZ_CERO);
}

void Escritor::anexar(std::vector<std::uint8_t> payload) {
  EntradaFirmada entrada;
  // The index from 0, which is the value verificar_entradas demands at that place.
  entrada.seq = log_.entradas.size();
  entrada.prev = log_.entradas.empty() ? raiz_ : log_.entradas.back().hash();
  // Must come before the payload is moved into the entry, since the digest reads it.
  const Hash digest = EntradaFirmada::resumen(entrada.seq, entrada.prev, payload);
  entrada.firma = par_.sign(digest);
  entrada.payload = std::move(payload);
  log_.entradas.push_back(std::move(entrada));
}

// On an empty log this gives the root, where LogFirmado::cabeza gives zeros.
Hash Escritor::cabeza() const noexcept { return log_.entradas.empty() ? raiz_ : log_.entradas.back().hash(); }

tembra_core::Signature Escritor::firmar_mensaje(std::span<const std::uint8_t> mensaje) const noexcept {
  return par_.sign(mensaje);
}

std::ostream& operator<<(std::ostream& out, const Escritor& escritor) {
  return out << "Escritor(" << escritor.log().entradas.size() << " entradas, "
             << tembra_core::IdentityId::from_public_key(escritor.log().clave) << ")";
}

}  // namespace tembra_log
