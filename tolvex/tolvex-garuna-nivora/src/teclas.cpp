#include "tolvex_garuna_nivora/teclas.hpp"

#include "tolvex_garuna_nivora/camara.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"

namespace tolvex_garuna_nivora {

namespace {

using nivora_entrada::TeclaNombrada;

// Screen directions as iso::jugada_de_camara numbers them.
constexpr std::uint8_t ARRIBA = 0;
constexpr std::uint8_t ABAJO = 1;
constexpr std::uint8_t IZQUIERDA = 2;
constexpr std::uint8_t DERECHA = 3;

std::optional<Msg> con_foco(const KeyEvent& evento) {
  if (evento.key == TeclaNombrada::Escape) return Msg::Foco{false};
  if (evento.key == TeclaNombrada::Enter) return Msg::Generar{};
  // Every other key edits the seed box.
  KeyEvent copia = evento;
  copia.released = false;
  return Msg::Caja{nivora_widget_text_input::event::Key{std::move(copia)}};
}

std::optional<Msg> de_letra(char letra, const Camara& referencia, bool vista_iso) {
  const auto hacia = [&](std::uint8_t k) -> Msg { return Msg::Jugar{iso::jugada_de_camara(referencia, k)}; };
  switch (letra) {
    case ' ':
    case '.': return Msg::Jugar{Jugada::Esperar};
    case 'r': return Msg::Jugar{Jugada::Reiniciar};
    case 'w':
    case 'k': return hacia(ARRIBA);
    case 's':
    case 'j': return hacia(ABAJO);
    case 'a':
    case 'h': return hacia(IZQUIERDA);
    case 'd':
    case 'l': return hacia(DERECHA);
    case 't': return Msg::Traje{};
    case 'i': return Msg::Vista{};
    case 'q': return Msg::Salir{};
    case 'g': return vista_iso ? std::optional<Msg>(Msg::Girar{true}) : std::nullopt;
    case 'G': return vista_iso ? std::optional<Msg>(Msg::Girar{false}) : std::nullopt;
    case '0': return vista_iso ? std::optional<Msg>(Msg::Centrar{}) : std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Msg> on_key(const Modelo& modelo, const KeyEvent& evento) {
  if (evento.released) return std::nullopt;
  // A pop-up on show takes Escape before the seed box does: closing it is
  // all that key does then.
  if (evento.key == TeclaNombrada::Escape) {
    if (auto cierre = cierre_del_overlay(modelo)) return cierre;
  }
  if (modelo.foco) return con_foco(evento);

  const Camara referencia = modelo.vista_iso ? modelo.camara : Camara{};
  if (const auto nombrada = evento.key.nombrada()) {
    switch (*nombrada) {
      case TeclaNombrada::Escape: return Msg::Salir{};
      case TeclaNombrada::Space: return Msg::Jugar{Jugada::Esperar};
      case TeclaNombrada::ArrowUp: return Msg::Jugar{iso::jugada_de_camara(referencia, ARRIBA)};
      case TeclaNombrada::ArrowDown: return Msg::Jugar{iso::jugada_de_camara(referencia, ABAJO)};
      case TeclaNombrada::ArrowLeft: return Msg::Jugar{iso::jugada_de_camara(referencia, IZQUIERDA)};
      case TeclaNombrada::ArrowRight: return Msg::Jugar{iso::jugada_de_camara(referencia, DERECHA)};
      default: break;  // other named keys are read by their text, like characters
    }
  }
  if (!evento.text || evento.text->empty()) return std::nullopt;
  // Only the first character counts; every key the table knows is ASCII, so
  // a text that starts with a longer UTF-8 sequence means nothing here.
  const char primero = evento.text->front();
  if (static_cast<unsigned char>(primero) >= 0x80) return std::nullopt;
  return de_letra(primero, referencia, modelo.vista_iso);
}

std::optional<Msg> on_ime(const Modelo& modelo, const ImeEvent& evento) {
  if (!modelo.foco) return std::nullopt;
  return Msg::Caja{nivora_widget_text_input::event::Ime{evento}};
}

}  // namespace tolvex_garuna_nivora
