// The three suits of the game: each row of TRAJES selects the texts of the
// legend and the colours of the whole window.
//
// `tonos` are numbered 0 to 15 and every view refers to them by number ("tone
// k" is TRAJES[traje].tema.tonos[k]); the board painter reads 0, 1, 2, 9, 10,
// 11, 13 and 15. `lana` shapes the frozen fleece blocks. The table is constant
// for the life of the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nivora_widget_edit_menu/tema.hpp"
#include "plat/scene/color.hpp"

namespace tolvex_garuna_nivora {

using plat::scene::Color;

// The colour theme record is the toolkit's, shared with the edit menu.
using nivora_widget_edit_menu::Tema;

struct Traje {
  std::string_view clave;               // "kay", "hanan", "uku"
  std::string_view titulo;
  std::array<std::string_view, 3> leyenda;  // the player, the enemies, the frozen blocks
  Tema tema;
};

inline constexpr std::size_t CANTIDAD_TRAJES = 3;

namespace detalle {
[[nodiscard]] constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color::from_rgba8(r, g, b); }
}  // namespace detalle

inline constexpr std::array<Traje, CANTIDAD_TRAJES> TRAJES{{
    {"kay",
     "kay pacha · el mundo del medio",
     {"vos — solo empujas, no golpeas", "la tropa — te sigue, y se arrea",
      "vellon — la lana que se aquieta, pared para siempre"},
     {"Velka",
      {detalle::rgb(20, 19, 17), detalle::rgb(30, 28, 26), detalle::rgb(25, 24, 22), detalle::rgb(24, 23, 21),
       detalle::rgb(32, 30, 28), detalle::rgb(42, 40, 37), detalle::rgb(56, 53, 49), detalle::rgb(26, 74, 64),
       detalle::rgb(40, 38, 35), detalle::rgb(232, 230, 224), detalle::rgb(160, 154, 144), detalle::rgb(112, 107, 99),
       detalle::rgb(232, 116, 97), detalle::rgb(54, 51, 47), detalle::rgb(43, 217, 166), detalle::rgb(43, 217, 166)},
      2.0f}},
    {"hanan",
     "hanan pacha · lo alto",
     {"vos — solo empujas, no golpeas", "la bandada — te sigue, y se arrea",
      "vellon — se apila donde cae y ya no se mueve"},
     {"Aurora",
      {detalle::rgb(8, 18, 22), detalle::rgb(14, 28, 34), detalle::rgb(12, 24, 30), detalle::rgb(10, 22, 28),
       detalle::rgb(14, 30, 38), detalle::rgb(20, 44, 52), detalle::rgb(30, 66, 78), detalle::rgb(30, 90, 100),
       detalle::rgb(20, 46, 56), detalle::rgb(214, 232, 232), detalle::rgb(130, 168, 168), detalle::rgb(90, 120, 120),
       detalle::rgb(220, 110, 110), detalle::rgb(38, 70, 78), detalle::rgb(80, 200, 200), detalle::rgb(80, 200, 200)},
      6.0f}},
    {"uku",
     "uku pacha · lo de abajo",
     {"vos — solo empujas, no golpeas", "lo que repta — te sigue, y se arrea", "vellon — queda hundido donde cayo"},
     {"Sunset",
      {detalle::rgb(22, 14, 14), detalle::rgb(34, 22, 22), detalle::rgb(28, 18, 18), detalle::rgb(28, 18, 18),
       detalle::rgb(36, 24, 22), detalle::rgb(54, 34, 28), detalle::rgb(78, 50, 38), detalle::rgb(120, 64, 38),
       detalle::rgb(56, 36, 28), detalle::rgb(238, 220, 200), detalle::rgb(174, 142, 120), detalle::rgb(120, 96, 80),
       detalle::rgb(220, 100, 100), detalle::rgb(70, 46, 36), detalle::rgb(232, 140, 70), detalle::rgb(232, 140, 70)},
      1.0f}},
}};

// The suit of `traje`; an index of 3 or more (never held by a model) stops
// the program.
[[nodiscard]] const Traje& traje_de(std::size_t traje) noexcept;

}  // namespace tolvex_garuna_nivora
