/*
 * Settles, once per process, the wheel policy that nivora_entrada holds: one flag for the mouse
 * and one for the touchpad. When an entry of XDG_CURRENT_DESKTOP names the desktop that already
 * applies the wheel settings, both flags are set to false and the configuration is not read.
 * Otherwise the flags come from the loaded configuration, and a watcher sets them again with each
 * configuration it delivers. The text helpers serve the desktop test, which splits the variable at
 * colons, trims each entry and compares it without regard to ASCII case.
 */
#include "nivora_ui/rueda.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "dulox_config/watcher.hpp"
#include "nivora_entrada/rueda.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_ui::rueda {
namespace {

// The Unicode White_Space property.
bool es_espacio(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `text` (valid UTF-8) without white space at either end.
std::string_view recortar(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto d = plat::base::decode_utf8(text, start);
    if (!es_espacio(d.code_point)) break;
    start += d.length;
  }
  std::size_t end = text.size();
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a multi-byte space
  // such as U+3000 is decoded whole and removed as one unit.
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    if (!es_espacio(plat::base::decode_utf8(text, begin).code_point)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

// Folds ASCII capitals only and needs the same length: "Bresca" matches, "bresca2" does not.
bool es_bresca(std::string_view entry) {
  static constexpr std::string_view kNombre = "bresca";
  if (entry.size() != kNombre.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    char c = entry[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kNombre[i]) return false;
  }
  return true;
}

// The watcher lives until the process ends: it is never destroyed, so its
// debounce thread cannot race the destruction of statics at exit.
dulox_config::ConfigWatcher* WATCHER = nullptr;

}  // namespace

std::pair<bool, bool> de_config(const dulox_config::DuloxConfig& config) {
  return {config.entrada.raton_natural(), config.entrada.touchpad_natural()};
}

bool escritorio_aplica_la_rueda(std::optional<std::string_view> value) {
  if (!value || !plat::base::is_valid_utf8(*value)) return false;
  std::string_view rest = *value;
  while (true) {
    const std::size_t colon = rest.find(':');
    // With no colon left, `colon` is npos and substr takes the whole rest, so the last entry is
    // tested before the loop gives up. "x: Bresca" tests "x", then " Bresca", which matches once
    // trimmed.
    if (es_bresca(recortar(rest.substr(0, colon)))) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool la_sesion_ya_aplica_la_rueda() {
  const char* value = std::getenv("XDG_CURRENT_DESKTOP");
  return escritorio_aplica_la_rueda(value ? std::optional<std::string_view>(value) : std::nullopt);
}

void sembrar_politica_rueda() {
  static std::once_flag UNA_VEZ;
  std::call_once(UNA_VEZ, [] {
    if (la_sesion_ya_aplica_la_rueda()) {
      nivora_entrada::fijar_politica_rueda(false, false);
      return;
    }
    {
      // The loaded values are applied before the watcher starts, so a policy is in place without
      // waiting for a change to the configuration.
      const auto [raton, touchpad] = de_config(dulox_config::DuloxConfig::load());
      nivora_entrada::fijar_politica_rueda(raton, touchpad);
    }
    auto watcher = dulox_config::ConfigWatcher::spawn([](dulox_config::DuloxConfig config) {
      const auto [raton, touchpad] = de_config(config);
      nivora_entrada::fijar_politica_rueda(raton, touchpad);
    });
    // If spawn yields no watcher, the policy stays at the values loaded above.
    if (watcher && WATCHER == nullptr) WATCHER = new dulox_config::ConfigWatcher(std::move(*watcher));
  });
}

}  // namespace nivora_ui::rueda
