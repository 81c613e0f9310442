// Fork evidence: proof that one key signed two different entries at the same
// position after the same predecessor, which splits its log into two
// histories that each verify on their own.
//
// detectar_fork finds the first such split between two copies of a log; it
// checks no signature (verify the logs first). A ForkProof is self-contained:
// ForkProof::verificar checks it with nothing but the proof. Both are pure and
// answer with values (none, false), never errors.
#pragma once

#include <cstdint>
#include <optional>

#include "plat/compact/codec.hpp"
#include "tembra_core/bytes.hpp"
#include "tembra_log/entrada.hpp"
#include "tembra_log/log_firmado.hpp"

namespace tembra_log {

struct ForkProof {
  EntradaFirmada primera;          // the first log's entry at the split
  EntradaFirmada segunda;          // the second log's entry at the same position
  tembra_core::PublicKey clave{};  // the key that signed both logs
  std::uint64_t seq = 0;           // the position of the split
  Hash prev{};                     // the previous digest both entries claim

  // In this order, false at the first that fails: both entries carry seq and
  // prev; their digests differ; primera's signature verifies under clave;
  // segunda's does. The structural checks come before any signature work.
  [[nodiscard]] bool verificar() const noexcept;

  friend bool operator==(const ForkProof&, const ForkProof&) = default;

  COMPACT_FIELDS(primera, segunda, clave, seq, prev)
};

// The first position where two logs of the same key hold entries of different
// digests after the same previous digest, or none: different keys, a log that
// is a prefix of the other (or equal), or logs that already disagree on what
// comes before the first differing position.
[[nodiscard]] std::optional<ForkProof> detectar_fork(const LogFirmado& primero, const LogFirmado& segundo);

}  // namespace tembra_log
