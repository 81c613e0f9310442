// The two text builders of the side panel's tabs, so that every tab shares one
// type scale: a section title and a short paragraph. Both keep their fixed
// height whatever the text: a longer paragraph overflows its box (the panel
// clips what leaves the panel) instead of pushing the rest down.
#pragma once

#include <string_view>

#include "nivora_compositor/view/view.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace tolvex_garuna_nivora {

// 100 % × 22 px, no shrink, the text centred vertically at size 13 in tone 9.
[[nodiscard]] nivora_compositor::view::View<Msg> titulo(std::string_view texto, const Traje& traje);
// 100 % × 40 px, no shrink, the text at size 11 in tone 10, line height 1.4.
[[nodiscard]] nivora_compositor::view::View<Msg> parrafo_corto(std::string_view texto, const Traje& traje);

}  // namespace tolvex_garuna_nivora
