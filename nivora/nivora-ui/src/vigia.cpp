#include "nivora_ui/eventloop/vigia.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>


namespace nivora_ui::eventloop::vigia {
namespace {

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

double parse_umbral(std::optional<std::string_view> text, double fallback) {
  if (!text || text->empty()) return fallback;
  std::string_view digits = *text;
  // from_chars takes a leading minus but not a plus.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return fallback;
  }
  // Only decimal notation: "inf", "nan" and hexadecimal floats are refused.
  for (const char c : digits)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return fallback;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return fallback;
  return value;
}

double umbral_ms() {
  static const double value = parse_umbral(variable("NIVORA_UI_SLOW_MS"), 100.0);
  return value;
}

double umbral_view_ms() {
  static const double value = parse_umbral(variable("NIVORA_UI_SLOW_VIEW_MS"), 1000.0 / 60.0);
  return value;
}

}  // namespace nivora_ui::eventloop::vigia
