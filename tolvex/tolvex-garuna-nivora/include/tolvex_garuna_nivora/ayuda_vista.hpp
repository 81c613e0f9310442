// The side panel's second tab, "como se juega": a pad of four arrow buttons
// that play moves by screen direction, the legend of the three pieces in the
// suit's words, a paragraph on winning and three worked clue examples.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "nivora_compositor/view/view.hpp"
#include "tolvex_garuna_nivora/camara.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace tolvex_garuna_nivora::ayuda {

// Screen directions of the arrow buttons.
enum class Direccion : std::uint8_t { Arriba = 0, Abajo = 1, Izquierda = 2, Derecha = 3 };

// The move an arrow of screen direction `d` plays under `camara`.
[[nodiscard]] Jugada jugada_de_flecha(const Camara& camara, Direccion d) noexcept;

// One 46 × 34 arrow button; a click plays jugada_de_flecha.
[[nodiscard]] nivora_compositor::view::View<Msg> flechas_view(const Traje& traje, const Camara& camara,
                                                              std::string_view flecha, Direccion d);
// One legend row: a 22 × 22 badge with the glyph, then the line.
[[nodiscard]] nivora_compositor::view::View<Msg> leyenda(const Traje& traje, std::string_view glifo,
                                                         std::string_view linea);
// One worked clue: the clue, six cells (true filled), the caption.
[[nodiscard]] nivora_compositor::view::View<Msg> ejemplo_pista(std::string_view pista,
                                                               const std::array<bool, LADO>& celdas,
                                                               std::string_view leyenda, const Traje& traje);

// The camera the arrows follow: the model's in the isometric view, the
// default one on the flat board.
[[nodiscard]] Camara camara_de_flechas(const Modelo& modelo) noexcept;

// The tab's children, in order, appended to `hijos`.
void pestana_ayuda(const Modelo& modelo, std::vector<nivora_compositor::view::View<Msg>>& hijos);

}  // namespace tolvex_garuna_nivora::ayuda
