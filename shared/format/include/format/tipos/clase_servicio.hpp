// Service classes: a set of them is a 32-bit value, one bit per class. Five
// bits have names; both lookups are exact (no case folding, no trimming) and
// name a single bit only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace format::tipos {

[[nodiscard]] std::optional<std::string_view> nombre_de_clase_servicio(std::uint32_t clases) noexcept;
[[nodiscard]] std::optional<std::uint32_t> clase_servicio_desde_nombre(std::string_view nombre) noexcept;

}  // namespace format::tipos
