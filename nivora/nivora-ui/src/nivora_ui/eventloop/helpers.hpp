// Key helpers of the runtime: the toolkit key of a platform key event, the
// character test of the copy shortcut, and the key probe (NIVORA_DEBUG_KEY).
#pragma once

#include <string_view>

#include "nivora_entrada/ime_event.hpp"
#include "nivora_entrada/modifiers.hpp"
#include "nivora_entrada/tecla.hpp"
#include "nivora_text/typesetter.hpp"
#include "nivora_ui/app_table.hpp"
#include "nivora_ui/model_box.hpp"
#include "plat/window/event.hpp"

namespace nivora_ui {

// Named platform keys of the same name give the toolkit's named key; every
// other named key, dead and unidentified keys give Other; a character key
// gives a Character with a copy of its text.
[[nodiscard]] nivora_entrada::Tecla tecla_de_ventana(const plat::window::ev::KeyboardInput& event);

}  // namespace nivora_ui

namespace nivora_ui::eventloop {

// The toolkit's form of a platform input-method event, form for form.
[[nodiscard]] nivora_entrada::ImeEvent ime_de_ventana(const plat::window::ev::ImeKind& kind);

}  // namespace nivora_ui::eventloop

namespace nivora_ui::eventloop::helpers {

// Whether `key` is a Character whose first character is `c`, with ASCII
// letters compared without regard to case. Named keys and empty texts: false.
[[nodiscard]] bool key_is_char(const nivora_entrada::Tecla& key, char32_t c);

// Whether the key probe is on (read once per process).
[[nodiscard]] bool sonda_teclas_activa();
// One probe line for a key event of the primary window, when the probe is on.
void depurar_tecla(const plat::window::ev::KeyboardInput& event, const nivora_entrada::Modifiers& modifiers);

// Puts `text` on the system clipboard; failures are ignored.
void copy_to_clipboard(std::string_view text);

// The main view for a frame of width × height: the application's `view`
// through the slow-call guard, its layout builders expanded.
[[nodiscard]] NodePtr resolve_layout_builders(const AppCalls& app, const ModelBox& model, float width, float height,
                                              nivora_text::Typesetter& typesetter);

}  // namespace nivora_ui::eventloop::helpers
