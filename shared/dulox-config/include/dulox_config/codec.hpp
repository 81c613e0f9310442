// DuloxConfig to and from a JSON value.
//
// Decoding is lenient about what is missing and strict about what is there:
// every key is optional and foreign members are ignored, but a value of the
// wrong JSON type, an integer out of range, a negative or fractional number
// for an unsigned key, a named connection that is not an object, or an array
// form longer than its record fails the whole decoding (kind Json, with the
// path of the offending value). Every record but a named connection may also
// be given as an array of its values by position.
//
// Encoding gives an object; empty lists and maps marked so, and absent
// optional switches, are left out. Include <nlohmann/json.hpp> to use these.
#pragma once

#include <expected>

#include <nlohmann/json_fwd.hpp>

#include "dulox_config/config.hpp"
#include "dulox_config/error.hpp"

namespace dulox_config {

[[nodiscard]] std::expected<DuloxConfig, ConfigError> decode(const nlohmann::json& value);
[[nodiscard]] nlohmann::json encode(const DuloxConfig& config);

}  // namespace dulox_config
