// Moving a file aside instead of overwriting it.
#pragma once

#include <filesystem>
#include <string_view>

namespace tolvex_garuna_cli::detail {

// Renames `archivo` to "<archivo><sufijo>" (or "<archivo><sufijo>-2", "-3", ...
// when that name is taken), never replacing an existing file. Returns 0, or the
// errno value of the failure.
[[nodiscard]] int apartar(const std::filesystem::path& archivo, std::string_view sufijo) noexcept;

}  // namespace tolvex_garuna_cli::detail
