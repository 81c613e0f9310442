// Bytes as lowercase hexadecimal text and back: digests in logs and file
// names, keys in test vectors. parse_hex accepts either case and refuses an
// odd length or a non-hex digit (absent).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::base {

[[nodiscard]] std::string to_hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);
// Writes exactly out.size() bytes from 2 × out.size() digits; false (and
// `out` unspecified) when the text is not that.
[[nodiscard]] bool parse_hex_into(std::string_view text, std::span<std::uint8_t> out);

}  // namespace plat::base
