// The three font files held in the program: whole TrueType/OpenType files
// embedded at build time from the installed Debian packages. The bytes live for
// the whole process and are never copied.
#pragma once
#include <cstdint>
#include <span>

namespace plat::fonts::embedded {

[[nodiscard]] std::span<const std::uint8_t> inter_regular() noexcept;    // Inter, 400
[[nodiscard]] std::span<const std::uint8_t> dejavu_sans() noexcept;      // DejaVu Sans Book, 400
[[nodiscard]] std::span<const std::uint8_t> liberation_mono() noexcept;  // Liberation Mono, 400

}  // namespace plat::fonts::embedded
