/*
 * Packs a clock reading's local calendar date into one decimal number, year first, so a later date
 * compares greater.
 */
#include "tolvex_garuna_cli/fecha.hpp"

#include <ctime>

#include "plat/base/invariant.hpp"

namespace tolvex_garuna_cli {

std::uint32_t hoy() { return hoy(reloj_del_sistema()); }

std::uint32_t hoy(const Reloj& reloj) {
  const std::time_t ahora = std::chrono::system_clock::to_time_t(reloj());
  std::tm local{};
  const bool convertida = ::localtime_r(&ahora, &local) != nullptr;
  INVARIANT(convertida, "the clock gave a time the C library cannot convert to a local date");
  // 5 March 2026 has tm_year 126, tm_mon 2 and tm_mday 5: 20260305.
  return static_cast<std::uint32_t>(local.tm_year + 1900) * 10000u + static_cast<std::uint32_t>(local.tm_mon + 1) * 100u +
         static_cast<std::uint32_t>(local.tm_mday);
}

}  // namespace tolvex_garuna_cli
