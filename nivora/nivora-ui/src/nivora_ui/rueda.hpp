// The wheel-direction policy of the process: seeded once at start-up from
// the layered configuration, unless the desktop applies the user's scrolling
// direction itself, and kept current by one configuration watcher that lives
// for the rest of the process.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "dulox_config/config.hpp"

namespace nivora_ui::rueda {

// Seeds the mouse and touchpad wheel directions once for the process (later
// calls, from any thread, do nothing): classic for both when the desktop
// applies the direction itself; otherwise the configuration's settings, and
// the watcher that updates them when the files change. A watcher that cannot
// start is dropped silently.
void sembrar_politica_rueda();

// (mouse natural, touchpad natural) of a configuration's input section.
[[nodiscard]] std::pair<bool, bool> de_config(const dulox_config::DuloxConfig& config);

// Whether the desktop named by XDG_CURRENT_DESKTOP applies the scrolling
// direction itself.
[[nodiscard]] bool la_sesion_ya_aplica_la_rueda();
// The same rule on a given value (none = unset or not valid Unicode): true
// when one ':'-separated entry, trimmed of white space, is "bresca" in any
// ASCII letter case.
[[nodiscard]] bool escritorio_aplica_la_rueda(std::optional<std::string_view> xdg_current_desktop);

}  // namespace nivora_ui::rueda
