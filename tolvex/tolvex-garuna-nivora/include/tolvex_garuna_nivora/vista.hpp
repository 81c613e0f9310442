// The main view: the whole window content, rebuilt from the model on every
// invalidation. A full-window column holding the body row (the board area,
// the side rail and, while open, the side panel), at most one notice banner,
// and the footer with the key hints and the signing identity. The board area
// shows the isometric board or the flat board.
//
// Layout rule of every game view: a node keeps the size it states; only the
// nodes said to shrink have flex shrink 1 (every other game node has 0), and
// a fixed height smaller than its content stays as it is, its content
// overflowing past the box's end (only the side panel clips).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_banner/banner.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"

namespace tolvex_garuna_nivora {

// The banner of the window, if any: the end of the match first, then the
// floor's first warning, then the status line.
struct AvisoDeVentana {
  nivora_widget_banner::BannerKind tipo;
  std::string texto;
};
[[nodiscard]] std::optional<AvisoDeVentana> aviso_de_ventana(const Modelo& modelo);

// The footer's two lines.
[[nodiscard]] std::string_view ayuda_de_teclas(bool vista_iso) noexcept;
[[nodiscard]] std::string linea_de_identidad(const Modelo& modelo);

// The move a flat-board cell (x, y) plays: toward it when it is next to the
// player at (px, py), none otherwise.
[[nodiscard]] std::optional<Jugada> jugada_de_celda(std::uint8_t x, std::uint8_t y, std::uint8_t px,
                                                    std::uint8_t py) noexcept;

// The banner slot: 100 % × 44 px, padded 24 left and right and 6 below.
[[nodiscard]] nivora_compositor::view::View<Msg> envolver(nivora_compositor::view::View<Msg> contenido);

// The flat board: the column clues, then six rows of a row clue and six cells.
[[nodiscard]] nivora_compositor::view::View<Msg> tablero_plano(const Modelo& modelo);

// The window content.
[[nodiscard]] nivora_compositor::view::View<Msg> view(const Modelo& modelo);

}  // namespace tolvex_garuna_nivora
