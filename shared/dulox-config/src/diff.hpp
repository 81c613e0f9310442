// Sparse differences and secret extraction for saving a layer.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace dulox_config::detail {

// Same JSON type and value, where 1 and 1.0 differ (nlohmann's == equates them)
// and so do non-negative and negative integers.
[[nodiscard]] bool iguales(const nlohmann::json& a, const nlohmann::json& b);

// What `completo` holds that `base` does not already give: objects member by
// member (members only the base has are not mentioned), anything else whole
// when it differs. An empty object means "nothing differs".
[[nodiscard]] nlohmann::json diff_sparse(const nlohmann::json& base, const nlohmann::json& completo);

// Whether a member name marks a secret ("api_key", "token", "password", "passphrase", "secret").
[[nodiscard]] bool es_clave_secreta(std::string_view nombre);

// Moves every secret-named member out of `valor` (entering objects, not
// arrays) into the returned object, nested under the same names; objects left
// without members are removed.
[[nodiscard]] nlohmann::json extraer_secretos(nlohmann::json& valor);

}  // namespace dulox_config::detail
