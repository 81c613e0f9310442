// World seeds as the frontend handles them: the seed of the day, the next
// world derived from the current one, the starting level written into a
// seed, the text of the seed box read as a seed, and the names of the match
// files.
//
// A seed's starting level is its top three bits (bits 61..63) modulo 5. All
// arithmetic wraps modulo 2^64. Every function is pure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex_garuna_nivora {

// The world of the day for a date number YYYYMMDD; it starts at level 0.
[[nodiscard]] std::uint64_t garuna_del_dia(std::uint32_t fecha) noexcept;

// The next world after `garuna`. Not masked: its starting level is whatever
// its top bits say.
[[nodiscard]] std::uint64_t garuna_siguiente(std::uint64_t garuna) noexcept;

// The starting level of a seed, 0..4.
[[nodiscard]] std::uint32_t nivel_inicial(std::uint64_t garuna) noexcept;

// `garuna` with its top three bits replaced by level (nivel mod 5): the same
// world family at another starting level.
[[nodiscard]] std::uint64_t con_nivel(std::uint64_t garuna, std::uint32_t nivel) noexcept;

// The world the seed box asks for, given its text and the current world:
// blanks (Unicode White_Space) around the text are ignored; an empty text asks
// for the next world; an unsigned 64-bit decimal number (one optional leading
// "+", ASCII digits only, no overflow) asks for that world; anything else
// asks for nothing.
[[nodiscard]] std::optional<std::uint64_t> garuna_pedida(std::string_view texto, std::uint64_t actual) noexcept;

// "tolvex-garuna-<fecha>.obj": the match file of the world opened at start-up
// when no path is given.
[[nodiscard]] std::filesystem::path archivo_del_dia(std::uint32_t fecha);

// "tolvex-garuna-<fecha>-<garuna>.obj" in the working directory: the match
// file of every world opened after start-up, the day's own included.
[[nodiscard]] std::filesystem::path archivo_del_mundo(std::uint32_t fecha, std::uint64_t garuna);

}  // namespace tolvex_garuna_nivora
