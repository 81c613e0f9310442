#include "tolvex_garuna_nivora/actualizar.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "modelo_interno.hpp"
#include "piso_siguiente.hpp"
#include "pisos_adelantados.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace tolvex_garuna_nivora {

namespace {

using tolvex_garuna_core::juego::piso::Efecto;
using tolvex_garuna_core::partida::Resultado;

constexpr float FESTEJO = 1.6f;
constexpr float FIN_MAXIMO = 1.2f;
constexpr float SENTARSE = 1.0f / 9.0f;
constexpr float LEVANTARSE = 1.0f / 6.0f;
constexpr double GIRO_POR_PIXEL = 0.0075;
constexpr double INCLINACION_POR_PIXEL = -0.0055;
constexpr double ACERCAR = 1.12;
constexpr double ALEJAR = 0.8928571428571428;  // 1 / 1.12

// The player's settings, which survive a world switch and an undo.
void conservar_ajustes(Modelo& nuevo, const Modelo& viejo) {
  nuevo.camara = viejo.camara;
  nuevo.traje = viejo.traje;
  nuevo.vista_iso = viejo.vista_iso;
  nuevo.identidad_local = viejo.identidad_local;
  nuevo.diente = viejo.diente;
  nuevo.costado_abierto = viejo.costado_abierto;
}

// The new model writes through the old one's writer, after its writes; the
// lines those leave belong to the old model and are not shown.
void seguir_escrituras(Modelo& nuevo, const Modelo& viejo) {
  nuevo.escrituras = viejo.escrituras;
  nuevo.tanda = viejo.tanda + 1;
}

// A model for world `garuna` that keeps the player's settings and the
// history in memory; everything else starts fresh.
Modelo abrir_mundo(Modelo viejo, std::uint64_t garuna) {
  auto sesion = SesionGaruna::con_garuna(viejo.fecha, viejo.identidad.bytes(), garuna);
  Modelo m = detalle::armar(std::move(sesion), viejo.fecha, std::move(viejo.identidad),
                            archivo_del_mundo(viejo.fecha, garuna), std::move(viejo.historial),
                            std::move(viejo.ruta_historial), std::move(viejo.portapapeles));
  conservar_ajustes(m, viejo);
  seguir_escrituras(m, viejo);
  m.historial.empezar(garuna, m.fecha, m.motor().actual);
  m.anotar_mundos();
  return m;
}

void jugar(Modelo& m, Jugada jugada) {
  const Piso antes = m.motor().actual;
  const std::uint32_t piso = m.motor().piso;
  // A won floor's successor was generated ahead (see PisoSiguiente).
  const auto siguiente = [&m](std::uint32_t k) {
    return m.piso_siguiente ? m.piso_siguiente->piso(m.sesion.garuna, k) : Garuna::piso_de(m.sesion.garuna, k);
  };
  switch (m.sesion.jugar(jugada, siguiente)) {
    case Resultado::Ilegal: m.mensaje = NO_SE_PUEDE; return;
    case Resultado::Terminada: m.mensaje = YA_TERMINO; return;
    case Resultado::SinRegistro: m.mensaje = SIN_REGISTRO; return;
    case Resultado::Aceptada: break;
  }
  const std::uint64_t garuna = m.sesion.garuna;
  if (jugada == Jugada::Reiniciar) {
    m.historial.reintento(garuna);
    m.anotar_mundos();
  }
  m.jugadas.push_back(jugada);
  if (m.motor().piso != piso) m.piso_siguiente = detalle::PisoSiguiente::empezar(garuna, m.motor().piso + 1);
  if (m.motor().ganados > m.mejor) {
    m.mejor = m.motor().ganados;
    m.historial.ganados(garuna, m.mejor);
    m.anotar_mundos();
    m.piso_ganado = PisoGanado{antes.figura, m.mejor};
    m.festejo = FESTEJO;
  }
  m.turno.reset();
  if (jugada != Jugada::Reiniciar && m.motor().piso == piso) {
    Piso medio = antes;
    if (medio.aplicar_jugador(jugada) != Efecto::Ilegal) {
      m.turno = Turno{antes, std::move(medio), m.motor().actual, 0.0f};
    }
  }
  m.guardar();
}

// After the match is over a direction walks the figure one cell over the
// final board; nothing is played, signed or saved.
void pasear(Modelo& m, Jugada jugada) {
  if (jugada > Jugada::Derecha || m.paseo) return;
  const auto& jugador = m.motor().actual.jugador;
  const Celda desde = m.descanso.value_or(Celda{static_cast<std::int8_t>(jugador.x), static_cast<std::int8_t>(jugador.y)});
  int x = desde.x;
  int y = desde.y;
  switch (jugada) {
    case Jugada::Arriba: --y; break;
    case Jugada::Abajo: ++y; break;
    case Jugada::Izquierda: --x; break;
    default: ++x; break;
  }
  // A step off the left or top edge wraps to 255, outside like any other.
  const Pos destino{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
  const bool libre = destino.dentro() && !m.motor().actual.ocupada(destino.x, destino.y);
  const Celda hasta = libre ? Celda{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y)} : desde;
  m.paseo = Paseo{0.0f, desde, hasta};
}

void avanzar(Modelo& m) {
  if (m.turno) {
    m.turno->t += PASO;
    if (m.turno->t >= Turno::DURACION) m.turno.reset();
  }
  m.reposo += PASO;
  m.festejo = std::max(0.0f, m.festejo - PASO);
  bool perdido = true;
  if (m.motor().terminado) {
    m.desde_fin = std::min(FIN_MAXIMO, m.desde_fin + PASO);
    if (m.paseo) {
      m.paseo->t += PASO;
      m.sentado = m.paseo->sentado();
      if (m.paseo->t >= Paseo::DURACION) {
        m.descanso = m.paseo->hasta;
        m.paseo.reset();
        m.sentado = 1.0f;
      }
      return;
    }
  } else {
    m.desde_fin = 0.0f;
    m.paseo.reset();
    perdido = !m.motor().avisos().empty();
  }
  if (perdido && !m.turno) {
    m.sentado = std::min(1.0f, m.sentado + SENTARSE);
  } else {
    m.sentado = std::max(0.0f, m.sentado - LEVANTARSE);
  }
}

Modelo generar(Modelo m) {
  const auto garuna = garuna_pedida(texto_de_caja(m), m.sesion.garuna);
  if (!garuna) return m;
  return abrir_mundo(std::move(m), *garuna);
}

Modelo deshacer(Modelo viejo) {
  if (viejo.jugadas.empty()) {
    viejo.mensaje = NADA_QUE_DESHACER;
    return viejo;
  }
  // The replay reaches at most the floor the match is on; those floors are
  // generated ahead while floor 0 is made and the moves are re-signed.
  detalle::PisosAdelantados pisos(viejo.sesion.garuna, viejo.motor().piso);
  const auto fuente = pisos.fuente();
  auto sesion = SesionGaruna::con_garuna(viejo.fecha, viejo.identidad.bytes(), viejo.sesion.garuna);
  // Every move but the last, each accepted once; one the replay refuses
  // leaves the model as it was, with the refusal in the status line.
  for (std::size_t i = 0; i + 1 < viejo.jugadas.size(); ++i) {
    if (sesion.jugar(viejo.jugadas[i], fuente) != Resultado::Aceptada) {
      viejo.mensaje = NO_SE_PUDO_DESHACER;
      return viejo;
    }
  }
  viejo.jugadas.pop_back();
  Modelo m = detalle::armar(std::move(sesion), viejo.fecha, std::move(viejo.identidad), std::move(viejo.salida),
                            std::move(viejo.historial), std::move(viejo.ruta_historial),
                            std::move(viejo.portapapeles));
  m.jugadas = std::move(viejo.jugadas);
  conservar_ajustes(m, viejo);
  seguir_escrituras(m, viejo);
  // The same match goes on: it rewrites the file it wrote.
  m.archivo = std::move(viejo.archivo);
  m.caja_garuna = std::move(viejo.caja_garuna);
  m.foco = viejo.foco;
  m.mejor = m.motor().ganados;
  return m;
}

struct Manejador {
  Modelo& m;
  bool& salir;

  Modelo operator()(const Msg::Jugar& j) {
    m.mensaje.reset();
    m.reposo = 0.0f;
    if (m.motor().terminado) {
      pasear(m, j.jugada);
    } else {
      jugar(m, j.jugada);
    }
    return std::move(m);
  }
  Modelo operator()(const Msg::Traje&) {
    m.traje = static_cast<std::uint8_t>((m.traje + 1) % CANTIDAD_TRAJES);
    return std::move(m);
  }
  Modelo operator()(const Msg::Vista&) {
    m.vista_iso = !m.vista_iso;
    return std::move(m);
  }
  Modelo operator()(const Msg::Girar& g) {
    m.camara.orbitar(g.positivo ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0, 0.0);
    return std::move(m);
  }
  Modelo operator()(const Msg::Orbitar& o) {
    m.camara.orbitar(o.dx * GIRO_POR_PIXEL, o.dy * INCLINACION_POR_PIXEL);
    return std::move(m);
  }
  Modelo operator()(const Msg::Tocar& t) {
    const auto jugada = iso::tocar(m.camara, m.motor().actual.jugador, t.x, t.y, t.ancho, t.alto);
    if (!jugada) return std::move(m);
    return (*this)(Msg::Jugar{*jugada});
  }
  Modelo operator()(const Msg::Acercar& a) {
    if (std::isfinite(a.delta)) m.camara.acercar(a.delta < 0.0f ? ACERCAR : ALEJAR);
    return std::move(m);
  }
  Modelo operator()(const Msg::Tick&) {
    avanzar(m);
    return std::move(m);
  }
  Modelo operator()(const Msg::Foco& f) {
    m.foco = f.activo;
    return std::move(m);
  }
  Modelo operator()(const Msg::Caja& c) {
    namespace ev = nivora_widget_text_input::event;
    if (const auto* derecho = std::get_if<ev::RightClick>(&c.evento)) {
      m.menu_abierto = true;
      m.ancla_menu = {derecho->x, derecho->y};
      return std::move(m);
    }
    if (std::holds_alternative<ev::Click>(c.evento)) m.foco = true;
    (void)m.caja_garuna.handle(c.evento, m.portapapeles);
    return std::move(m);
  }
  Modelo operator()(const Msg::MenuEdicion& e) {
    m.menu_abierto = false;
    (void)nivora_widget_edit_menu::apply(m.caja_garuna, e.accion, m.portapapeles);
    return std::move(m);
  }
  Modelo operator()(const Msg::CerrarMenu&) {
    m.menu_abierto = false;
    return std::move(m);
  }
  Modelo operator()(const Msg::Niveles& n) {
    m.niveles_abierto = !m.niveles_abierto;
    m.ancla_niveles = {n.x, n.y, n.ancho};
    return std::move(m);
  }
  Modelo operator()(const Msg::ElegirNivel& e) {
    m.niveles_abierto = false;
    poner_texto_de_caja(m, std::to_string(con_nivel(m.sesion.garuna, e.nivel)));
    return generar(std::move(m));
  }
  Modelo operator()(const Msg::CerrarNiveles&) {
    m.niveles_abierto = false;
    return std::move(m);
  }
  Modelo operator()(const Msg::Diente& d) {
    if (m.costado_abierto && m.diente == d.diente) {
      m.costado_abierto = false;
    } else {
      m.diente = d.diente;
      m.costado_abierto = true;
    }
    return std::move(m);
  }
  Modelo operator()(const Msg::ElegirMundo& e) {
    poner_texto_de_caja(m, std::to_string(e.garuna));
    return generar(std::move(m));
  }
  Modelo operator()(const Msg::Costado&) {
    m.costado_abierto = !m.costado_abierto;
    return std::move(m);
  }
  Modelo operator()(const Msg::Generar&) { return generar(std::move(m)); }
  Modelo operator()(const Msg::Siguiente&) {
    poner_texto_de_caja(m, std::to_string(garuna_siguiente(m.sesion.garuna)));
    return generar(std::move(m));
  }
  Modelo operator()(const Msg::Deshacer&) { return deshacer(std::move(m)); }
  Modelo operator()(const Msg::Centrar&) {
    m.camara = Camara{};
    return std::move(m);
  }
  Modelo operator()(const Msg::Salir&) {
    m.guardar();
    // The write under way, then at most one per file: this save and the history's.
    m.esperar_escrituras();
    m.saliendo = true;
    salir = true;
    return std::move(m);
  }
};

}  // namespace

Modelo update(Modelo modelo, const Msg& msg, bool& salir) {
  // Keys held or queued behind the quit still arrive until the runtime stops.
  if (modelo.saliendo) return modelo;
  // Every message (a tick at least every 33 ms) brings in the lines of the
  // writes finished since the last one.
  modelo.recoger_escrituras();
  return std::visit(Manejador{modelo, salir}, msg.valor);
}

}  // namespace tolvex_garuna_nivora
