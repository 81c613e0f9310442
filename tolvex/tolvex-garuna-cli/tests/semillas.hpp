// Seeds have no == (nor printing) on purpose; tests compare their bytes.
#pragma once

#include <algorithm>
#include <optional>

#include "tolvex_garuna_cli/hex.hpp"

namespace tolvex_garuna_cli {

inline bool misma(const Semilla& a, const Semilla& b) { return std::ranges::equal(a.bytes(), b.bytes()); }
inline bool misma(const std::optional<Semilla>& a, const Semilla& b) { return a && misma(*a, b); }

}  // namespace tolvex_garuna_cli
