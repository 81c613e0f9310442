// JSON text in and out, with the limits the configuration files need.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace dulox_config::detail {

// Deeper nesting than this is refused: merging and diffing recurse, and a
// crafted file must not be able to exhaust the stack.
inline constexpr int kProfundidadMaxima = 128;

enum class Duplicadas : bool {
  UltimaGana,  // a key named twice in one object keeps its last value
  Rechazar,    // a key named twice in one object is an error
};

// Parses exactly one JSON value: UTF-8 only, no comments, nothing but white
// space after the value. The error is the parser's own text.
[[nodiscard]] std::expected<nlohmann::json, std::string> parsear(std::string_view texto, Duplicadas duplicadas);

// Two-space indentation, members in byte order, non-ASCII written as UTF-8, no
// final newline. Fails only for strings that are not valid UTF-8.
[[nodiscard]] std::expected<std::string, std::string> bonito(const nlohmann::json& valor);

}  // namespace dulox_config::detail
