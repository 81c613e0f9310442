// EntradaFirmada: one entry of a signed hash-chained log.
//
// An entry carries its position (seq), the digest of the entry before it (prev;
// for the first entry, the root its writer chose) and an Ed25519 signature over
// its own digest. The digest (resumen) is BLAKE3 of, with nothing before,
// between or after the parts:
//
//   offset 0   8 bytes   seq, little-endian
//   offset 8  32 bytes   prev
//   offset 40  n bytes   payload, all of it, no length prefix
//
// The signature covers those 32 digest bytes, never the payload directly. All
// functions are pure and thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "format/cable.hpp"
#include "plat/compact/codec.hpp"
#include "tembra_core/bytes.hpp"

namespace tembra_log {

// A 32-byte BLAKE3 digest: an entry's digest, a log's head or a root.
using Hash = format::cable::Hash;

// The zero root: 32 zero bytes.
inline constexpr Hash RAIZ_CERO{};

struct EntradaFirmada {
  std::vector<std::uint8_t> payload;  // opaque to the log
  std::uint64_t seq = 0;              // position in its log, 0 for the first
  Hash prev{};                        // digest of the entry before, or the root
  tembra_core::Signature firma{};     // R then S, over this entry's digest

  // The digest of an entry with these fields.
  [[nodiscard]] static Hash resumen(std::uint64_t seq, std::span<const std::uint8_t, 32> prev,
                                    std::span<const std::uint8_t> payload) noexcept;

  // resumen of this entry's own fields.
  [[nodiscard]] Hash hash() const noexcept;

  // True when the key decodes, the signature is well formed and it verifies
  // over this entry's digest.
  [[nodiscard]] bool verificar_firma(std::span<const std::uint8_t, 32> clave) const noexcept;

  friend bool operator==(const EntradaFirmada&, const EntradaFirmada&) = default;

  COMPACT_FIELDS(payload, seq, prev, firma)
};

}  // namespace tembra_log
