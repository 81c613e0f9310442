// A colour theme record: a name, sixteen RGBA tones numbered 0 to 15 and one
// number `lana`. Applications keep static tables of themes (the name is a
// static text, so a table of themes can be constexpr); the edit menu derives
// its palette from the tones and ignores `lana`.
#pragma once

#include <array>
#include <string_view>

#include "plat/scene/color.hpp"

namespace nivora_widget_edit_menu {

struct Tema {
  std::string_view nombre;  // a static text; the record does not own it
  std::array<plat::scene::Color, 16> tonos{};
  float lana = 0.0f;
};

}  // namespace nivora_widget_edit_menu
