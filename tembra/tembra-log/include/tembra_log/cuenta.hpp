// CuentaSoberana: a spend counter. One key holder accounts for what it spends,
// epoch by epoch, so that others can check it afterwards.
//
// Each spend is an entry of a signed log whose 48-byte payload (Avance) says
// the epoch, the amount and what was paid for. An epoch's log chains from
// raiz_cuenta(epoca, base, ancla), which binds the epoch number, the total
// carried over and the digest of the previous epoch's seal. Sealing signs a
// format::tipos::SelloEpoca of the present state with the log's key.
//
// Lifecycle: `nueva` for the first epoch; spends; `sellar` (any number of
// times, each a snapshot); then the next epoch is a new counter made by
// `reanudar_tras` with the same seed, epoch + 1, the sealed total and the
// seal's hash() (or `reanudar`, without anchor). The key is that of
// BLAKE3(seed), as Escritor::desde_garuna_con_raiz derives it.
//
// Nothing fails: the running total saturates at the largest 64-bit value,
// while reconstruir_gasto, which recomputes a total from a log, refuses a sum
// that does not fit. One owner; the free functions are pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/tipos/sello_epoca.hpp"
#include "tembra_log/escritor.hpp"
#include "tembra_log/log_firmado.hpp"

namespace tembra_log {

// BLAKE3 of: tag etiquetas::RAIZ_CUENTA (35 bytes), version 1 (u16 LE), epoca
// (u64 LE), base (u64 LE), ancla (32 bytes): 85 bytes.
[[nodiscard]] Hash raiz_cuenta(std::uint64_t epoca, std::uint64_t base,
                               std::span<const std::uint8_t, 32> ancla) noexcept;

// One spend, as a log payload of exactly 48 bytes:
//   offset 0 epoca (u64 LE), 8 cantidad (u64 LE), 16 referencia (32 bytes).
struct Avance {
  static constexpr std::size_t CARGA_BYTES = 48;

  std::uint64_t epoca = 0;
  std::uint64_t cantidad = 0;
  Hash referencia{};  // what was paid for; zeros when the spend names nothing

  [[nodiscard]] std::vector<std::uint8_t> a_carga() const;

  // None unless the payload is exactly 48 bytes long.
  [[nodiscard]] static std::optional<Avance> de_carga(std::span<const std::uint8_t> carga) noexcept;

  friend bool operator==(const Avance&, const Avance&) = default;
};

class CuentaSoberana {
 public:
  // First epoch: empty log, gastado = base = 0, zero ancla.
  [[nodiscard]] static CuentaSoberana nueva(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca);

  // A new epoch carrying `total` over, without anchor.
  [[nodiscard]] static CuentaSoberana reanudar(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca,
                                               std::uint64_t total);

  // A new epoch carrying `total` over, anchored to the previous seal's hash().
  [[nodiscard]] static CuentaSoberana reanudar_tras(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca,
                                                    std::uint64_t total, std::span<const std::uint8_t, 32> ancla);

  // Appends a spend that names nothing / names `referencia`.
  void gastar(std::uint64_t cantidad);
  void gastar_por(std::span<const std::uint8_t, 32> referencia, std::uint64_t cantidad);

  // The signed seal of the present state; the counter is not changed.
  [[nodiscard]] format::tipos::SelloEpoca sellar() const;

  [[nodiscard]] const Escritor& escritor() const noexcept { return escritor_; }
  [[nodiscard]] std::uint64_t gastado() const noexcept { return gastado_; }
  [[nodiscard]] std::uint64_t epoca() const noexcept { return epoca_; }
  [[nodiscard]] std::uint64_t base() const noexcept { return base_; }
  [[nodiscard]] const Hash& ancla() const noexcept { return ancla_; }

 private:
  CuentaSoberana(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca, std::uint64_t base, const Hash& ancla);

  Escritor escritor_;
  std::uint64_t gastado_;
  std::uint64_t epoca_;
  std::uint64_t base_;
  Hash ancla_;
};

// The epoch's total recomputed from its log: none unless the log verifies
// from raiz_cuenta(epoca, base, ancla) under its own clave (comparing that
// key with the expected one is the caller's business), every payload is a
// 48-byte Avance of this epoch, and base plus every amount fits in 64 bits.
// References are not examined. An empty log gives base.
[[nodiscard]] std::optional<std::uint64_t> reconstruir_gasto(const LogFirmado& log, std::uint64_t epoca,
                                                             std::uint64_t base,
                                                             std::span<const std::uint8_t, 32> ancla);

}  // namespace tembra_log
