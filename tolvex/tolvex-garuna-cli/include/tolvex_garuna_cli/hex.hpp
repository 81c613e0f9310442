// Hexadecimal text of seeds and keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tembra_keystore/seed.hpp"

namespace tolvex_garuna_cli {

// The player's 32-byte Ed25519 seed; wiped when released, never printed.
using Semilla = tembra_keystore::Seed;

// Two lower-case hexadecimal digits per byte, in order ("" for no bytes).
[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);

// A seed written as 64 hexadecimal digits of either case, with any Unicode
// white space around them; nullopt for anything else.
[[nodiscard]] std::optional<Semilla> de_hex(std::string_view texto);

// `texto` without leading and trailing characters of the Unicode White_Space
// property. Invalid UTF-8 at an end stops the trimming there.
[[nodiscard]] std::string_view recortar(std::string_view texto) noexcept;

}  // namespace tolvex_garuna_cli
