#include "ejemplo.hpp"

namespace ejemplo {

std::string describir(const Msg& m) {
  return std::visit(
      []<class T>(const T& value) -> std::string {
        if constexpr (std::is_same_v<T, msg::Tick>) return "tick";
        else if constexpr (std::is_same_v<T, msg::Incrementar>) return "incrementar";
        else if constexpr (std::is_same_v<T, msg::Salir>) return "salir";
        else return "tecla " + value.descripcion;
      },
      m);
}

nivora_ui::View<Msg> App::view(const Model& model) {
  using nivora_compositor::view::Color;
  using nivora_compositor::view::SemanticRole;
  using nivora_text::TextAlign;
  using plat::flexgrid::px;
  using V = nivora_ui::View<Msg>;
  const Color fondo = Color::from_rgba8(0x1e, 0x22, 0x2a, 0xff);
  const Color claro = Color::from_rgba8(0xf2, 0xf2, 0xf2, 0xff);
  const Color boton = Color::from_rgba8(0x3a, 0x7b, 0xd5, 0xff);
  return V{}
      .column()
      .size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
      .padding(32)
      .gap(16, 16)
      .background(fondo)
      .children(V{}.text_aligned("contador: " + std::to_string(model.contador), 32, claro, TextAlign::Start),
                V{}.size(px(160), px(48))
                    .background(boton)
                    .radius(8)
                    .padding(12)
                    .role(SemanticRole::Button)
                    .aria_label("Sumar")
                    .focus_id(1)
                    .on_click(Msg(msg::Incrementar{}))
                    .child(V{}.text_aligned("Sumar", 20, claro, TextAlign::Center)),
                // Drawn above everything else, in its own pass.
                V{}.absolute(600, 24)
                    .size(px(168), px(40))
                    .background(Color::from_rgba8(0xe0, 0x8a, 0x2e, 0xff))
                    .radius(20)
                    .padding(10)
                    .over_layer()
                    .child(V{}.text_aligned("sobre capa", 18, claro, TextAlign::Start)));
}

}  // namespace ejemplo
