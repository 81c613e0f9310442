// The local identity file "garuna.id": reading it, and creating it safely.
#pragma once

#include <filesystem>
#include <optional>

#include "tolvex_garuna_cli/hex.hpp"

namespace tolvex_garuna_cli::detail {

inline constexpr const char* ARCHIVO_IDENTIDAD = "garuna.id";

// The seed of "garuna.id" in `carpeta`: read when it holds one; written anew
// from `nueva()` when it is missing, or after moving aside a file that does not
// hold a seed. When another process publishes its file first, that file's seed
// is the result. Nothing when the file cannot be read or written.
[[nodiscard]] std::optional<Semilla> identidad_local(const std::filesystem::path& carpeta, Semilla (*nueva)());

}  // namespace tolvex_garuna_cli::detail
