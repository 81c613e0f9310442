// The wheel-direction policy of the process.
#pragma once

namespace nivora_ui::rueda {

// Seeds the mouse and touchpad wheel directions once for the process (later
// calls do nothing); may start the configuration watcher.
void sembrar_politica_rueda();

}  // namespace nivora_ui::rueda
