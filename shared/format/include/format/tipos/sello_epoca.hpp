// format::tipos::SelloEpoca: the signed statement of a spend counter's state
// at one moment (epoch, total spent, head and length of its log, link to the
// previous epoch's seal, signer).
//
// The seal is stored only as a field of other records, in the compact record
// encoding (three varints and raw arrays in field order: 163 to 190 bytes).
// What is signed is its canonical message, 139 bytes of fixed layout, integers
// little-endian at full width:
//
//   offset   0  17  tag etiquetas::SELLO_EPOCA
//   offset  17   2  message version 1 (01 00)
//   offset  19   8  epoca
//   offset  27   8  gastado
//   offset  35  32  cabeza
//   offset  67   8  num_entradas
//   offset  75  32  ancla
//   offset 107  32  clave
//
// The digest (hash) is BLAKE3 of those bytes; the next epoch's seal carries it
// as its ancla. Neither the message nor the digest reads firma. Making,
// verifying and comparing seals belong to the spend counter (tembra-log).
// Pure and thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/cable.hpp"
#include "plat/compact/codec.hpp"

namespace format::tipos {

struct SelloEpoca {
  static constexpr std::size_t MENSAJE_BYTES = 139;

  std::uint64_t epoca = 0;               // epoch number
  std::uint64_t gastado = 0;             // running total spent when sealed
  cable::Hash cabeza{};                  // head of the signed log when sealed
  std::uint64_t num_entradas = 0;        // entries of the signed log when sealed
  cable::Hash ancla{};                   // hash() of the previous epoch's seal, or zeros
  std::array<std::uint8_t, 32> clave{};  // the sealer's Ed25519 public key
  std::array<std::uint8_t, 64> firma{};  // Ed25519 over mensaje() under clave

  // The 139-byte canonical message: what firma signs.
  [[nodiscard]] std::vector<std::uint8_t> mensaje() const;

  // The same bytes without allocating.
  [[nodiscard]] std::array<std::uint8_t, MENSAJE_BYTES> mensaje_fijo() const noexcept;

  // BLAKE3 of mensaje(): the value the next epoch's ancla links to.
  [[nodiscard]] cable::Hash hash() const noexcept;

  friend bool operator==(const SelloEpoca&, const SelloEpoca&) = default;

  COMPACT_FIELDS(epoca, gastado, cabeza, num_entradas, ancla, clave, firma)
};

}  // namespace format::tipos
