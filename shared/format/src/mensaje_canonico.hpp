// Builder of the fixed-layout canonical messages of the grants: a tag, then
// integers little-endian at full width and texts after their u32 length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace format::detalle {

class MensajeCanonico {
 public:
  explicit MensajeCanonico(std::size_t largo) { bytes_.reserve(largo); }

  MensajeCanonico& etiqueta(std::span<const std::uint8_t> tag) {
    bytes_.insert(bytes_.end(), tag.begin(), tag.end());
    return *this;
  }

  template <class U>
  MensajeCanonico& entero(U valor) {
    for (std::size_t i = 0; i < sizeof(U); ++i) bytes_.push_back(static_cast<std::uint8_t>(valor >> (8 * i)));
    return *this;
  }

  // Only the low 32 bits of a length of 4 GiB or more fit the format.
  MensajeCanonico& texto(std::string_view texto) {
    entero(static_cast<std::uint32_t>(texto.size()));
    bytes_.insert(bytes_.end(), texto.begin(), texto.end());
    return *this;
  }

  MensajeCanonico& opcional(std::optional<std::uint64_t> valor) {
    bytes_.push_back(valor ? 1 : 0);
    if (valor) entero(*valor);
    return *this;
  }

  [[nodiscard]] std::vector<std::uint8_t> terminar() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace format::detalle
