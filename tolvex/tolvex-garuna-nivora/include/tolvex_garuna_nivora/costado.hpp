// The side rail (three tabs) and the side panel beside the board: the panel
// container `costado`, the first tab "la jugada" (the run's data, the seed
// box, the buttons, the seed line, the starting-level field and the figure of
// the last floor won), and the seed box's parsing. The other two tabs are
// ayuda_vista.hpp and mundos_vista.hpp. Everything is rebuilt from the model;
// controls only emit messages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_select/item.hpp"
#include "plat/scene/recording.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace tolvex_garuna_nivora {

// The tab labels, in index order (also each rail tile's accessible label).
inline constexpr std::array<std::string_view, 3> DIENTES{"la jugada", "como se juega", "los mundos que intentaste"};

// The level names in level order.
inline constexpr std::array<std::string_view, 5> NIVELES{"llano", "cuesta", "ladera", "filo", "hondo"};

inline constexpr float ANCHO_RIEL = 26.0f;
inline constexpr float ANCHO_COSTADO = 340.0f;

// The seed box read as a seed: empty, a number, or not a seed.
struct GarunaEscrita {
  struct Vacia {
    friend constexpr bool operator==(Vacia, Vacia) = default;
  };
  struct Invalida {
    friend constexpr bool operator==(Invalida, Invalida) = default;
  };
  std::variant<Vacia, std::uint64_t, Invalida> valor;
  friend constexpr bool operator==(const GarunaEscrita&, const GarunaEscrita&) = default;
};
// Trims Unicode white space at both ends; "+" or "-" alone is invalid; one
// leading "+" is skipped; then ASCII digits only, at most 2^64 − 1.
[[nodiscard]] GarunaEscrita leer_garuna(std::string_view texto) noexcept;
[[nodiscard]] GarunaEscrita garuna_escrita(const Modelo& modelo) noexcept;

// The five level options of the starting-level field and of its list.
[[nodiscard]] const std::array<nivora_widget_select::SelectItem, 5>& opciones_de_nivel();
// The index of the level option of a seed: its top three bits v, less 5 when v ≥ 5.
[[nodiscard]] std::size_t indice_de_nivel(std::uint64_t garuna) noexcept;

// Paints the glyph of tab `diente` into (x, y, w, h); an index above 2 paints nothing.
void pintar_glifo_diente(plat::scene::Scene& scene, std::uint8_t diente, const Color& color, float x, float y,
                         float ancho, float alto);
// A size × size box painting the glyph.
[[nodiscard]] nivora_compositor::view::View<Msg> glifo_diente(std::uint8_t diente, float tamano, const Color& color);

// The rail's drop handler: a drop on the rail means nothing.
[[nodiscard]] std::optional<Msg> dientes_costado(std::uint64_t payload) noexcept;

// The side rail, ANCHO_RIEL wide.
[[nodiscard]] nivora_compositor::view::View<Msg> riel(const Modelo& modelo);

// The "la corrida" data rows: (label, value, value tone).
struct Dato {
  std::string_view etiqueta;
  std::string valor;
  std::size_t tono = 9;
};
[[nodiscard]] std::array<Dato, 6> datos_de_corrida(const Modelo& modelo);

// The seed line under the buttons: its text and tone.
struct LineaGaruna {
  std::string texto;
  std::size_t tono = 10;
};
[[nodiscard]] LineaGaruna linea_garuna(const Modelo& modelo);

// The side panel (shown while `costado_abierto`): the selected tab's content.
[[nodiscard]] nivora_compositor::view::View<Msg> costado(const Modelo& modelo);

}  // namespace tolvex_garuna_nivora
