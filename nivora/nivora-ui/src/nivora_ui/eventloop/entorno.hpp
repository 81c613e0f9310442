// The rules by which the runtime's switches read the environment.
#pragma once

namespace nivora_ui::eventloop {

// Set to any valid UTF-8 value, the empty one included.
[[nodiscard]] bool variable_puesta(const char* name);
// On unless set to exactly "0", "no" or "off" (unset or not UTF-8: on).
[[nodiscard]] bool activa_salvo_apagada(const char* name);

}  // namespace nivora_ui::eventloop
