// The game's pop-up layer, drawn above the main view and hit-tested first:
// the open list of the starting-level field, or the seed box's edit menu. At
// most one shows; the level list wins when both are open. Each is a
// full-window backdrop whose click closes it; Escape closes it too.
#pragma once

#include <optional>

#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_select/item.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace tolvex_garuna_nivora {

// The select palette of the level field and its list, in the suit's tones.
[[nodiscard]] nivora_widget_select::SelectPalette paleta_select(const Traje& traje) noexcept;

// The pop-up for a window of ancho × alto, or none.
[[nodiscard]] std::optional<nivora_compositor::view::View<Msg>> overlay(const Modelo& modelo, float ancho, float alto);

// The message that closes the pop-up on show, the one a click on its backdrop
// gives, or none when no pop-up shows.
[[nodiscard]] std::optional<Msg> cierre_del_overlay(const Modelo& modelo);

}  // namespace tolvex_garuna_nivora
