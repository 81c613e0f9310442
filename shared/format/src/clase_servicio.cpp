/*
 * Looks up service classes by bit or by name in one table, so a new row serves both directions.
 * Whole values are compared: 0x100 gives "dns", but 0x300, which holds two classes, gives nothing,
 * as does 0.
 */
#include "format/tipos/clase_servicio.hpp"

#include <array>
#include <utility>

namespace format::tipos {
namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 5> CLASES{{
    {1u << 8, "dns"},
    {1u << 9, "tls-certs"},
    {1u << 10, "random"},
    {1u << 11, "tz"},
    {1u << 12, "syslog"},
}};

}  // namespace

std::optional<std::string_view> nombre_de_clase_servicio(std::uint32_t clases) noexcept {
  for (const auto& [bit, nombre] : CLASES)
    if (clases == bit) return nombre;
  return std::nullopt;
}

std::optional<std::uint32_t> clase_servicio_desde_nombre(std::string_view nombre) noexcept {
  for (const auto& [bit, texto] : CLASES)
    if (nombre == texto) return bit;
  return std::nullopt;
}

}  // namespace format::tipos
