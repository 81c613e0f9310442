// The layer machinery behind load, load_layer, save_to and the watcher.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "dulox_config/config.hpp"

namespace dulox_config::detail {

inline constexpr std::string_view kLogTarget = "dulox_config";

// Deep merge: objects are merged member by member, anything else in the
// overlay replaces what the base holds (arrays whole, null included).
void merge_json(nlohmann::json& base, nlohmann::json&& overlay);

// The merged value of the defaults and every source below `hasta` (all of
// them when nullopt): defaults, user layer, credentials file, context layer.
// Unreadable or unparsable files are skipped with a warning event.
[[nodiscard]] nlohmann::json efectiva_hasta(std::optional<Capa> hasta);

// One layer or credentials file as a JSON value; nullopt when missing
// (silently) or unreadable or unparsable (with a warning event).
[[nodiscard]] std::optional<nlohmann::json> leer_json(const std::filesystem::path& archivo);

}  // namespace dulox_config::detail
