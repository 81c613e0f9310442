/*
 * Finds the first place where two logs of one key part and packs both entries into a proof, which
 * verificar can then check without the logs.
 */
#include "tembra_log/fork.hpp"

#include <algorithm>

namespace tembra_log {

bool ForkProof::verificar() const noexcept {
  if (primera.seq != seq || segunda.seq != seq) return false;
  if (primera.prev != prev || segunda.prev != prev) return false;
  // Digests, not entries: the same content signed twice is no fork.
  if (primera.hash() == segunda.hash()) return false;
  return primera.verificar_firma(clave) && segunda.verificar_firma(clave);
}

std::optional<ForkProof> detectar_fork(const LogFirmado& primero, const LogFirmado& segundo) {
  if (primero.clave != segundo.clave) return std::nullopt;
  const std::size_t n = std::min(primero.entradas.size(), segundo.entradas.size());
  for (std::size_t i = 0; i < n; ++i) {
    const EntradaFirmada& a = primero.entradas[i];
    const EntradaFirmada& b = segundo.entradas[i];
    // Equal fields give equal digests: hash only where the entries differ.
    if (a == b || a.hash() == b.hash()) continue;
    // Without a common parent the pair would fail verificar; at index 0 it means different roots.
    if (a.prev != b.prev) return std::nullopt;
    return ForkProof{a, b, primero.clave, a.seq, a.prev};
  }
  return std::nullopt;
}

}  // namespace tembra_log
