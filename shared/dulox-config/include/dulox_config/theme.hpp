// Canonical names of the known visual themes.
#pragma once

#include <optional>
#include <string_view>

namespace dulox_config {

// "Dark", "Light", "Aurora", "Sunset" or "Velka" when `text`, with ASCII
// capitals folded (nothing else changed, no trimming), is one of those names;
// nullopt otherwise. The result views a constant.
[[nodiscard]] std::optional<std::string_view> canonical_theme_name(std::string_view text);

}  // namespace dulox_config
