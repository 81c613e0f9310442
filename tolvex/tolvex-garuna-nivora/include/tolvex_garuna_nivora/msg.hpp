// Every message of the game: what inputs, views and the tick produce, and
// what the message handler (update) consumes.
//
// A Msg holds exactly one of the variants below, in this order (the order is
// the variant's index and means nothing outside the program). Messages are
// plain values: a copy copies the payload. A mapping with nothing to report
// returns an absent std::optional<Msg>; there is no empty variant.
//
// Moves are bytes: 0 up, 1 down, 2 left, 3 right, 4 wait, 5 restart.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "nivora_widget_edit_menu/action.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_nivora {

using tolvex_garuna_core::juego::piso::Jugada;

struct Msg {
  struct Jugar {  // play a move
    Jugada jugada = Jugada::Arriba;
    friend constexpr bool operator==(const Jugar&, const Jugar&) = default;
  };
  struct Traje {  // next suit
    friend constexpr bool operator==(const Traje&, const Traje&) = default;
  };
  struct Vista {  // isometric or flat board
    friend constexpr bool operator==(const Vista&, const Vista&) = default;
  };
  struct Girar {  // quarter turn of the camera: true +π/2, false −π/2
    bool positivo = true;
    friend constexpr bool operator==(const Girar&, const Girar&) = default;
  };
  struct Orbitar {  // drag delta over the board, pixels
    float dx = 0.0f;
    float dy = 0.0f;
    friend constexpr bool operator==(const Orbitar&, const Orbitar&) = default;
  };
  struct Tocar {  // click on the board: point relative to the board node, and its size
    float x = 0.0f;
    float y = 0.0f;
    float ancho = 0.0f;
    float alto = 0.0f;
    friend constexpr bool operator==(const Tocar&, const Tocar&) = default;
  };
  struct Acercar {  // wheel delta over the board
    float delta = 0.0f;
    friend constexpr bool operator==(const Acercar&, const Acercar&) = default;
  };
  struct Tick {  // one animation step of 1/30 s
    friend constexpr bool operator==(const Tick&, const Tick&) = default;
  };
  struct Foco {  // set or clear the seed box focus
    bool activo = false;
    friend constexpr bool operator==(const Foco&, const Foco&) = default;
  };
  struct Caja {  // an event for the seed box
    nivora_widget_text_input::TextInputEvent evento;
    friend bool operator==(const Caja& a, const Caja& b);
  };
  struct MenuEdicion {  // an entry of the seed box's edit menu was chosen
    nivora_widget_edit_menu::EditAction accion = nivora_widget_edit_menu::EditAction::Undo;
    friend constexpr bool operator==(const MenuEdicion&, const MenuEdicion&) = default;
  };
  struct CerrarMenu {  // close the seed box's edit menu
    friend constexpr bool operator==(const CerrarMenu&, const CerrarMenu&) = default;
  };
  struct Niveles {  // toggle the level list, anchored below its trigger (window pixels)
    float x = 0.0f;
    float y = 0.0f;
    float ancho = 0.0f;
    friend constexpr bool operator==(const Niveles&, const Niveles&) = default;
  };
  struct ElegirNivel {  // starting level by its index in the list
    std::uint32_t nivel = 0;
    friend constexpr bool operator==(const ElegirNivel&, const ElegirNivel&) = default;
  };
  struct CerrarNiveles {
    friend constexpr bool operator==(const CerrarNiveles&, const CerrarNiveles&) = default;
  };
  struct Diente {  // a tab of the side rail
    std::uint8_t diente = 0;
    friend constexpr bool operator==(const Diente&, const Diente&) = default;
  };
  struct ElegirMundo {  // open a world of the history
    std::uint64_t garuna = 0;
    friend constexpr bool operator==(const ElegirMundo&, const ElegirMundo&) = default;
  };
  struct Costado {  // open or close the side panel
    friend constexpr bool operator==(const Costado&, const Costado&) = default;
  };
  struct Generar {  // open the world written in the seed box
    friend constexpr bool operator==(const Generar&, const Generar&) = default;
  };
  struct Siguiente {  // open the next world
    friend constexpr bool operator==(const Siguiente&, const Siguiente&) = default;
  };
  struct Deshacer {  // take back the last move
    friend constexpr bool operator==(const Deshacer&, const Deshacer&) = default;
  };
  struct Centrar {  // reset the camera
    friend constexpr bool operator==(const Centrar&, const Centrar&) = default;
  };
  struct Salir {  // save and quit
    friend constexpr bool operator==(const Salir&, const Salir&) = default;
  };

  using Variante = std::variant<Jugar, Traje, Vista, Girar, Orbitar, Tocar, Acercar, Tick, Foco, Caja, MenuEdicion,
                                CerrarMenu, Niveles, ElegirNivel, CerrarNiveles, Diente, ElegirMundo, Costado, Generar,
                                Siguiente, Deshacer, Centrar, Salir>;

  Variante valor;

  // Any variant converts to a Msg: update(modelo, Msg::Tick{}, salir).
  template <class T>
    requires std::is_constructible_v<Variante, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, Msg>)
  constexpr Msg(T&& variante) : valor(std::forward<T>(variante)) {}  // NOLINT: implicit on purpose

  template <class T>
  [[nodiscard]] constexpr bool es() const noexcept {
    return std::holds_alternative<T>(valor);
  }
  template <class T>
  [[nodiscard]] constexpr const T* como() const noexcept {
    return std::get_if<T>(&valor);
  }

  friend bool operator==(const Msg&, const Msg&) = default;
};

}  // namespace tolvex_garuna_nivora
