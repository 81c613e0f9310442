// The dotted-name rule shared by fabric-grant patterns and signed messages.
#pragma once

#include <string_view>

namespace format::detalle {

// Split at its first "." (the only one examined), both sides are non-empty:
// a.b, a.b.c, a..b and a.b. qualify; ab, .a, a. and the empty name do not.
[[nodiscard]] inline bool nombre_punteado(std::string_view nombre) noexcept {
  const auto punto = nombre.find('.');
  return punto != std::string_view::npos && punto > 0 && punto + 1 < nombre.size();
}

}  // namespace format::detalle
