#include "tolvex_garuna_nivora/msg.hpp"

namespace tolvex_garuna_nivora {

namespace {

namespace ev = nivora_widget_text_input::event;

// The text input's events carry no comparison of their own.
bool igual(const ev::Key& a, const ev::Key& b) { return a.key == b.key; }
bool igual(const ev::Ime& a, const ev::Ime& b) { return a.ime == b.ime; }
bool igual(const ev::Click& a, const ev::Click& b) { return a.x == b.x; }
bool igual(const ev::Drag& a, const ev::Drag& b) { return a.x == b.x && a.dx == b.dx; }
bool igual(const ev::DragEnd&, const ev::DragEnd&) { return true; }
bool igual(const ev::RightClick& a, const ev::RightClick& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

bool operator==(const Msg::Caja& a, const Msg::Caja& b) {
  if (a.evento.index() != b.evento.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        return igual(x, std::get<T>(b.evento));
      },
      a.evento);
}

}  // namespace tolvex_garuna_nivora
