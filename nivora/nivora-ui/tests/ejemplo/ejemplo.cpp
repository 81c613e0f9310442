/*
 * Builds the example's page from its model and words the messages and keys for the log. A key
 * press is put into words by `describir_tecla`, travels as a message to `update`, and is printed
 * there through `describir`. `view` keeps no state: the counter and the choice to show the input
 * area both come from the model. The slow drop is created on request, shared through the model,
 * and does its waiting in its destructor.
 */
#include "ejemplo.hpp"

#include <thread>

namespace ejemplo {

// The last branch stands for `Tecla`. A new message type without a `descripcion` member fails to
// compile there, but one that has it would be logged as a key unless it gets its own branch.
std::string describir(const Msg& m) {
  return std::visit(
      []<class T>(const T& value) -> std::string {
        if constexpr (std::is_same_v<T, msg::Tick>) return "tick";
        else if constexpr (std::is_same_v<T, msg::Incrementar>) return "incrementar";
        else if constexpr (std::is_same_v<T, msg::Salir>) return "salir";
        else if constexpr (std::is_same_v<T, msg::Evento>) return "evento " + value.descripcion;
        else if constexpr (std::is_same_v<T, msg::AbrirVentana>)
          return "abrir ventana " + std::to_string(value.ancho) + "x" + std::to_string(value.alto);
        else if constexpr (std::is_same_v<T, msg::CerrarVentana>) return "cerrar ventana";
        else return "tecla " + value.descripcion;
      },
      m);
}

// Unset gives null and an immediate, silent drop. Text that is not a number parses as 0, which
// still creates the object, so both lines are written without a wait.
std::shared_ptr<const SoltarLento> soltar_lento_pedido() {
  const char* ms = std::getenv("EJEMPLO_SOLTAR_MS");
  if (ms == nullptr) return nullptr;
  return std::make_shared<const SoltarLento>(std::chrono::milliseconds(std::strtol(ms, nullptr, 10)));
}

// Copies of the model share one object, so the wait happens once, when the last copy goes.
SoltarLento::~SoltarLento() {
  std::puts("ejemplo: soltando el modelo");
  // Flushed before the sleep, so that a reader of the output sees the start of the drop while it
  // is still going on.
  std::fflush(stdout);
  std::this_thread::sleep_for(espera);
  std::puts("ejemplo: modelo soltado");
  std::fflush(stdout);
}

// A key without a character is taken to have a name, which is dereferenced unchecked. Shift comes
// before ctrl whatever the order of pressing; other modifiers are not written.
std::string App::describir_tecla(const nivora_ui::KeyEvent& key) {
  std::string out = key.key.caracter() ? std::string(*key.key.caracter())
                                       : "named " + std::to_string(nivora_entrada::numero(*key.key.nombrada()));
  if (key.modifiers.shift) out += " shift";
  if (key.modifiers.ctrl) out += " ctrl";
  return out;
}

namespace {

Msg evento(std::string descripcion) { return Msg(msg::Evento{std::move(descripcion)}); }

// The input area, below the counter: every box at a fixed place.
std::vector<nivora_ui::View<Msg>> area_de_entrada() {
  using nivora_compositor::view::Color;
  using nivora_text::TextAlign;
  using plat::flexgrid::px;
  using V = nivora_ui::View<Msg>;
  const Color claro = Color::from_rgba8(0xf2, 0xf2, 0xf2, 0xff);
  const Color caja = Color::from_rgba8(0x4a, 0x50, 0x5c, 0xff);
  // Coordinates are fixed so that a test can aim at a box without asking the layout.
  const auto en = [&](float x, float y, float w, float h) { return V{}.absolute(x, y).size(px(w), px(h)).background(caja); };
  std::vector<V> out;
  out.push_back(en(40, 300, 100, 40).focus_id(1));
  out.push_back(en(160, 300, 100, 40).focus_id(2));
  out.push_back(V{}.absolute(40, 380).size(px(600), px(40)).selectable(1).text_aligned("texto para copiar", 24, claro,
                                                                                         TextAlign::Start));
  out.push_back(en(40, 450, 150, 60).on_click(evento("clic")));
  // The two gestures carry different texts, so the log tells which one was recognised.
  out.push_back(en(220, 450, 150, 60).on_double_tap(evento("doble")).double_tap_exclusive().on_click(evento("clic doble")));
  out.push_back(en(400, 450, 150, 60).on_long_press(evento("largo")));
  // Movements give no message, so a drag leaves one line however many moves it was made of.
  out.push_back(en(580, 450, 150, 60).on_drag([](bool end, float, float) -> std::optional<Msg> {
    if (!end) return std::nullopt;
    return evento("arrastre fin");
  }));
  // The cast cuts the deltas towards zero: -1.5 is logged as -1 and 0.6 as 0.
  out.push_back(en(40, 540, 600, 150).on_scroll([](float dx, float dy) -> std::optional<Msg> {
    return evento("rueda " + std::to_string(static_cast<int>(dx)) + " " + std::to_string(static_cast<int>(dy)));
  }));
  return out;
}

}  // namespace

nivora_ui::View<Msg> App::view(const Model& model) {
  using nivora_compositor::view::Color;
  using nivora_compositor::view::SemanticRole;
  using nivora_text::TextAlign;
  using plat::flexgrid::px;
  using V = nivora_ui::View<Msg>;
  const Color fondo = Color::from_rgba8(0x1e, 0x22, 0x2a, 0xff);
  const Color claro = Color::from_rgba8(0xf2, 0xf2, 0xf2, 0xff);
  const Color boton = Color::from_rgba8(0x3a, 0x7b, 0xd5, 0xff);
  auto pagina = V{}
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
  // The boxes come after the three fixed children, so showing them does not change the position of
  // those in the tree.
  if (model.entrada)
    for (auto& v : area_de_entrada()) pagina = std::move(pagina).child(std::move(v));
  return pagina;
}

}  // namespace ejemplo
