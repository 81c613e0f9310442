// LogFirmado: an append-only log of opaque payloads signed by one Ed25519 key,
// and its verification.
//
// Both fields are open: a caller may rebuild a log from its own records and
// verify it. A log does not know its root; verificar_desde is given it.
// Verification is a pure function, linear in the size of the log, and answers
// with the first fault met (later entries are not looked at).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "plat/compact/codec.hpp"
#include "tembra_core/bytes.hpp"
#include "tembra_log/entrada.hpp"

namespace tembra_log {

// Why a log does not verify. The numbers are stable: other records keep them.
enum class ErrorLog : std::uint8_t {
  SecuenciaRota = 0,  // an entry's seq is not its index in the log
  PrevioRoto = 1,     // an entry's prev is not the root / the previous digest
  FirmaInvalida = 2,  // the key or the signature is malformed, or it does not verify
};

constexpr std::uint32_t compact_variant_count(ErrorLog) { return 3; }

struct LogFirmado {
  std::vector<EntradaFirmada> entradas;  // the index of an entry is its position
  tembra_core::PublicKey clave{};        // the writer's Ed25519 public key

  // The digest of the last entry; 32 zero bytes for an empty log.
  [[nodiscard]] Hash cabeza() const noexcept;

  // Checks every entry in order: seq equal to its index, prev equal to the
  // root (entry 0) or to the digest of the entry before, signature valid
  // under clave. An empty log verifies from any root.
  [[nodiscard]] std::expected<void, ErrorLog> verificar_desde(std::span<const std::uint8_t, 32> raiz) const noexcept;

  // verificar_desde the zero root.
  [[nodiscard]] std::expected<void, ErrorLog> verificar() const noexcept;

  friend bool operator==(const LogFirmado&, const LogFirmado&) = default;

  COMPACT_FIELDS(entradas, clave)
};

}  // namespace tembra_log
