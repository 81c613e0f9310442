/*
 * Maps a theme name, in any mix of ASCII upper and lower case, to its canonical spelling through a
 * small fixed table, or to nullopt when unknown. "AURORA" folds to "aurora" and yields "Aurora".
 */
#include "dulox_config/theme.hpp"

#include <array>
#include <string>
#include <utility>

namespace dulox_config {

std::optional<std::string_view> canonical_theme_name(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTemas{{
      {"dark", "Dark"},
      {"light", "Light"},
      {"aurora", "Aurora"},
      {"sunset", "Sunset"},
      {"velka", "Velka"},
  }};
  if (text.size() > 6) return std::nullopt;  // longer than every accepted name
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [accepted, canonical] : kTemas) {
    if (folded == accepted) return canonical;
  }
  return std::nullopt;
}

}  // namespace dulox_config
