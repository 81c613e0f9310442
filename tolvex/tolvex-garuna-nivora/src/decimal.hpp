// Unsigned decimal numbers as the game reads them from its users.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace tolvex_garuna_nivora::detalle {

// One optional leading "+", then ASCII digits only (no blanks, no other
// sign); none for an empty number or one that does not fit in T.
template <std::unsigned_integral T>
[[nodiscard]] std::optional<T> decimal(std::string_view texto) noexcept {
  if (texto.starts_with('+')) texto.remove_prefix(1);
  if (texto.empty()) return std::nullopt;
  for (const char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T valor = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor, 10);
  if (error != std::errc{} || fin != texto.data() + texto.size()) return std::nullopt;
  return valor;
}

}  // namespace tolvex_garuna_nivora::detalle
