// Text helpers shared by the configuration modules.
#pragma once

#include <string_view>

namespace dulox_config::detail {

// `text` without leading and trailing characters of the Unicode White_Space
// property. Trimming stops at bytes that are not valid UTF-8.
[[nodiscard]] std::string_view recortar(std::string_view text) noexcept;

}  // namespace dulox_config::detail
