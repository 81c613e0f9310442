// Defaults, module switches and the wheel-direction predicates.
#include "dulox_config/config.hpp"
#include "texto.hpp"

namespace dulox_config {

std::string default_theme_variant() { return "aurora"; }
std::string default_accent() { return "morvak"; }
std::string default_lang() { return "es-PE"; }

ModuleMap default_modules() {
  ModuleMap modules;
  for (const char* name : {"bresca", "lurvi", "pelvo", "durnim", "soltra", "tembra"}) modules.emplace(name, true);
  return modules;
}

// A module missing from the map counts as enabled, so a newly introduced name works without being
// listed; only an explicit false disables it.
bool DuloxConfig::module_enabled(std::string_view module) const {
  const auto it = modules.find(module);
  return it == modules.end() || it->second;
}

void DuloxConfig::toggle_module(std::string_view module) {
  const auto it = modules.find(module);
  if (it != modules.end()) {
    it->second = !it->second;
  } else {
    modules.emplace(module, false);  // unlisted means on, so the first toggle turns it off
  }
}

// Surrounding white space is ignored but letter case is not: " natural " matches, "Natural" does
// not. Any other text, including an empty one, means not natural.
bool EntradaConfig::raton_natural() const { return detail::recortar(rueda_raton) == "natural"; }
bool EntradaConfig::touchpad_natural() const { return detail::recortar(rueda_touchpad) == "natural"; }

}  // namespace dulox_config
