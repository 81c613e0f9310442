// Date numbers: year × 10000 + month × 100 + day, in the local time zone
// (13 December 2026 is 20261213).
#pragma once

#include <cstdint>

#include "tolvex_garuna_cli/entorno.hpp"

namespace tolvex_garuna_cli {

// Today's date number from the system clock.
[[nodiscard]] std::uint32_t hoy();
// The date number of the clock's current time, in the local time zone.
[[nodiscard]] std::uint32_t hoy(const Reloj& reloj);

}  // namespace tolvex_garuna_cli
