// Big-endian reads and writes of the wire module. Callers check the lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace format::cable::detalle {

template <class U>
void poner_be(std::span<std::uint8_t> destino, std::size_t offset, U valor) noexcept {
  for (std::size_t i = 0; i < sizeof(U); ++i)
    destino[offset + i] = static_cast<std::uint8_t>(valor >> (8 * (sizeof(U) - 1 - i)));
}

template <class U>
[[nodiscard]] U leer_be(std::span<const std::uint8_t> entrada, std::size_t offset) noexcept {
  U valor = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i) valor = static_cast<U>((valor << 8) | entrada[offset + i]);
  return valor;
}

}  // namespace format::cable::detalle
