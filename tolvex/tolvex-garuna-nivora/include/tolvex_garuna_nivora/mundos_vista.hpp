// The side panel's third tab, "los mundos que intentaste": one clickable row
// per world of the history, newest first, each with a thumbnail painted from
// the masks of the world's first floor. A click reopens the world
// (Msg::ElegirMundo). The list does not scroll: the panel clips what does not
// fit. At most MAXIMO_FILAS rows are built, whatever the history holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "nivora_compositor/view/view.hpp"
#include "plat/scene/recording.hpp"
#include "tolvex_garuna_cli/historial.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace tolvex_garuna_nivora::mundos {

using tolvex_garuna_cli::historial::Intento;
using tolvex_garuna_cli::historial::Miniatura;

// The history format's own maximum.
inline constexpr std::size_t MAXIMO_FILAS = tolvex_garuna_cli::historial::MAXIMO_INTENTOS;

// The colours of a thumbnail: the grid, the figure tint, the empty-cell tint,
// the enemies and the player mark.
struct ColoresMiniatura {
  Color fondo;    // tone 0
  Color figura;   // tone 11, drawn at alpha 0.3
  Color vacia;    // tone 13, drawn at alpha 0.18
  Color enemigo;  // tone 9
  Color jugador;  // (158, 52, 44)
};
[[nodiscard]] ColoresMiniatura colores_miniatura(const Traje& traje) noexcept;

// Paints a thumbnail into the box (x, y, w, h): a square grid of side
// 6 × min(w, h) from the box's top-left corner. Non-finite or negative sizes
// paint nothing.
void pintar_miniatura(plat::scene::Scene& scene, const Miniatura& miniatura, const ColoresMiniatura& colores, float x,
                      float y, float ancho, float alto);

// The 44 × 44 thumbnail node.
[[nodiscard]] nivora_compositor::view::View<Msg> miniatura_view(const Miniatura& miniatura, const Traje& traje);

// "<n> piso(s)" or "sin sacar".
[[nodiscard]] std::string texto_pisos(std::uint32_t ganados);
// "<dd>/<mm> · <n> reintento(s)".
[[nodiscard]] std::string texto_fecha(std::uint32_t fecha, std::uint32_t reintentos);

// One row of the list; `actual` marks the world being played.
[[nodiscard]] nivora_compositor::view::View<Msg> fila_mundo(const Intento& intento, bool actual, const Traje& traje);

// The tab's children, in order, appended to `hijos`.
void pestana_mundos(const Modelo& modelo, std::vector<nivora_compositor::view::View<Msg>>& hijos);

}  // namespace tolvex_garuna_nivora::mundos
