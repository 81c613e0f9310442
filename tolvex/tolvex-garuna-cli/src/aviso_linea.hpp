// One notice line on standard error.
#pragma once

#include <string_view>

namespace tolvex_garuna_cli::detail {

// Writes `linea` and a line feed to standard error in a single write, so lines
// of concurrent processes do not interleave.
void avisar(std::string_view linea) noexcept;

}  // namespace tolvex_garuna_cli::detail
