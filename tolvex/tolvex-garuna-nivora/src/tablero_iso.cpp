#include "tolvex_garuna_nivora/tablero_iso.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "nivora_text/draw.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/flexgrid/style.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "tolvex_garuna_nivora/figuras.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"

namespace tolvex_garuna_nivora::iso {

namespace {

using plat::geom::Affine;

constexpr std::size_t CARAS_POR_CUADRO = 512;
constexpr double MEDIO_LADO_BALDOSA = 0.47;
constexpr double MEDIO_LADO_PLACA = 0.44;
constexpr double PLACA = -3.95;  // the clue plates' row and column, beyond the floor
constexpr double FLECHA = 5.0;   // distance of the arrows from the floor's centre
constexpr float DURACION_FESTEJO = 1.6f;
constexpr float DURACION_FIN = 1.2f;
constexpr double VELO_MAXIMO = 0.62;

constexpr std::string_view PISO_GANADO = "¡piso ganado!";
constexpr std::string_view SIN_TURNOS = "se acabaron los turnos";

const Color& tono(const Tablero& t, std::size_t k) { return t.tema.tonos[k]; }

double centrada(double v) { return v - 2.5; }

// The clue's numbers joined by single spaces ("" for a line with no runs).
std::string texto_de_pista(const std::vector<std::uint8_t>& pista) {
  std::string s;
  for (const auto n : pista) {
    if (!s.empty()) s += ' ';
    s += std::to_string(n);
  }
  return s;
}

double signo(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// The plate of clue line i: rows beyond the left edge, columns beyond the top.
Punto centro_de_placa(std::size_t i, bool columna) {
  const double a = static_cast<double>(i) - 2.5;
  return columna ? Punto{a, PLACA, 0.0} : Punto{PLACA, a, 0.0};
}

void cuadrado(Caras& caras, const Encuadre& e, double cx, double cy, double medio, const Color& relleno,
              std::optional<Color> contorno) {
  cara(caras, e,
       {{{cx - medio, cy - medio, 0.0}, {cx + medio, cy - medio, 0.0}, {cx + medio, cy + medio, 0.0},
         {cx - medio, cy + medio, 0.0}}},
       relleno, contorno);
}

}  // namespace

Tablero Tablero::del_motor(const Garuna& motor, std::uint8_t traje) {
  Tablero t;
  t.enemigos = motor.actual.enemigos;
  t.pistas = motor.actual.pistas;
  t.resonancia = motor.resonancia();
  t.dibujo = mosaico::Dibujo::del_mundo(motor.garuna, std::uint64_t{nivel_inicial(motor.garuna)} + motor.piso,
                                        motor.piso);
  t.tema = traje_de(traje).tema;
  t.descanso = {static_cast<std::int8_t>(motor.actual.jugador.x), static_cast<std::int8_t>(motor.actual.jugador.y)};
  return t;
}

Tablero Tablero::del_modelo(const Modelo& modelo) {
  Tablero t = del_motor(modelo.motor(), modelo.traje);
  t.turno = modelo.turno;
  t.camara = modelo.camara;
  t.paseo = modelo.paseo;
  t.festejo = modelo.festejo;
  t.espera = std::fmax(0.0f, modelo.reposo - 5.0f);
  t.sentado = modelo.sentado;
  t.desde_fin = modelo.desde_fin;
  if (modelo.descanso) t.descanso = *modelo.descanso;
  return t;
}

Ubicacion lugar_del_jugador(const Tablero& t) noexcept {
  Lugar l{static_cast<float>(t.descanso.x), static_cast<float>(t.descanso.y)};
  if (t.paseo) {
    l = t.paseo->donde();
  } else if (t.turno) {
    l = t.turno->jugador();
  }
  return {centrada(l.x), centrada(l.y), 0.0};
}

Ubicacion lugar_del_enemigo(const Tablero& t, std::size_t j) noexcept {
  if (t.turno) {
    if (const auto animado = t.turno->enemigo(j)) {
      return {centrada(animado->lugar.x), centrada(animado->lugar.y), animado->helada};
    }
  }
  if (j >= t.enemigos.size()) return {};
  const Enemigo& e = t.enemigos[j];
  return {centrada(e.pos.x), centrada(e.pos.y), e.congelado ? 1.0 : 0.0};
}

std::optional<Encuadre> encuadre_del_nodo(const Camara& camara, double x, double y, double ancho,
                                          double alto) noexcept {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(ancho) || !std::isfinite(alto)) return std::nullopt;
  Encuadre e = encajar(camara, ancho, alto);
  e.centro_x += x;
  e.centro_y += y;
  if (!std::isfinite(e.centro_x) || !std::isfinite(e.centro_y) || !std::isfinite(e.celda())) return std::nullopt;
  return e;
}

Mirada mirada(double ex, double ey, double jx, double jy) noexcept {
  const double dx = jx - ex;
  const double dy = jy - ey;
  if (dx == 0.0 && dy == 0.0) return {0.0, 1.0};
  if (std::fabs(dx) >= std::fabs(dy)) return {signo(dx), 0.0};
  return {0.0, signo(dy)};
}

double salto(float espera, float sentado) noexcept {
  if (!(espera > 0.0f) || sentado > 0.0f) return 0.0;
  const double s = std::fmax(0.0, std::sin(3.4 * espera));
  return s * s * 0.16;
}

void caras_del_tablero(Caras& caras, const Tablero& t, double x, double y, double ancho, double alto) {
  caras.clear();
  const auto encuadre = encuadre_del_nodo(t.camara, x, y, ancho, alto);
  if (!encuadre) return;
  const Encuadre& e = *encuadre;
  const Color& sombra = tono(t, 0);
  const Color& acento = tono(t, 15);

  // Floor tiles, row by row.
  const double brillo = 0.32 * std::clamp(t.festejo / DURACION_FESTEJO, 0.0f, 1.0f);
  for (std::uint8_t r = 0; r < LADO; ++r) {
    for (std::uint8_t c = 0; c < LADO; ++c) {
      Color color = t.dibujo.tono(c, r, tono(t, 2));
      if (t.festejo > 0.0f) color = mezcla(color, acento, brillo);
      cuadrado(caras, e, centrada(c), centrada(r), MEDIO_LADO_BALDOSA, color, tono(t, 13));
    }
  }

  // Clue plates: row i, then column i.
  Color cumplida = mezcla(sombra, acento, 0.28);
  cumplida.a = acento.a;
  const Color pendiente = mezcla(tono(t, 1), tono(t, 9), 0.06);
  for (std::size_t i = 0; i < LADO; ++i) {
    for (const bool columna : {false, true}) {
      const Punto p = centro_de_placa(i, columna);
      const bool resuena = columna ? t.resonancia.columnas[i] : t.resonancia.filas[i];
      cuadrado(caras, e, p.x, p.y, MEDIO_LADO_PLACA, resuena ? cumplida : pendiente, std::nullopt);
    }
  }

  const Ubicacion jugador = lugar_del_jugador(t);

  for (std::size_t j = 0; j < t.enemigos.size(); ++j) {
    const Ubicacion en = lugar_del_enemigo(t, j);
    if (en.helada > 0.0) {
      vellon(caras, e, en.x, en.y, en.helada, t.tema.lana, sombra);
      continue;
    }
    const Mirada m = mirada(en.x, en.y, jugador.x, jugador.y);
    bestia(caras, e, en.x, en.y, m.x, m.y, j, sombra);
  }

  persona(caras, e, jugador.x, jugador.y, salto(t.espera, t.sentado), t.sentado, acento, sombra);

  std::stable_sort(caras.begin(), caras.end(),
                   [](const Cara& a, const Cara& b) { return a.profundidad < b.profundidad; });
}

void pintar_caras(plat::scene::Scene& scene, const Caras& caras) {
  const plat::scene::Stroke linea{.width = 1.0, .join = plat::scene::Join::Round, .miter_limit = 4.0,
                                  .start_cap = plat::scene::Cap::Round, .end_cap = plat::scene::Cap::Round};
  plat::geom::BezPath camino;
  camino.reserve(5);
  for (const Cara& c : caras) {
    camino.clear();
    camino.move_to(c.puntos[0]).line_to(c.puntos[1]).line_to(c.puntos[2]).line_to(c.puntos[3]).close_path();
    scene.fill(plat::scene::FillRule::NonZero, Affine::identity(), c.relleno, std::nullopt, camino);
    if (c.contorno) scene.stroke(linea, Affine::identity(), *c.contorno, std::nullopt, camino);
  }
}

void rotulo(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, std::string_view texto, float tamano,
            const Color& color, double cx, double cy) {
  const auto layout = typesetter.layout(texto, tamano, std::nullopt, nivora_text::TextAlign::Start, 1.0f, false,
                                        std::nullopt, 400.0f, false, false, 0.0f, 0.0f);
  nivora_text::draw_layout(scene, layout, color, cx - layout.width / 2.0, cy - layout.height / 2.0);
}

void letrero(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, std::string_view texto, float tamano,
             const Color& color, double x, double y, double ancho, double alto, double a) {
  rotulo(scene, typesetter, texto, tamano, color, x + ancho / 2.0, y + alto * (0.5 + a));
}

std::array<std::string_view, 4> flechas(const Camara& camara) noexcept {
  constexpr std::array<std::string_view, 4> HACIA{"→", "↓", "←", "↑"};  // screen right, down, left, up
  std::array<std::string_view, 4> glifos{"·", "·", "·", "·"};
  const auto orden = orden_de_pantalla(camara);
  for (std::size_t k = 0; k < orden.size(); ++k) {
    const auto jugada = static_cast<std::size_t>(orden[k]);
    if (jugada < glifos.size()) glifos[jugada] = HACIA[k];
  }
  return glifos;
}

Encima encima_del_tablero(const Tablero& t, const Encuadre& e, double y, double alto) {
  Encima encima;
  auto& rotulos = encima.rotulos;
  rotulos.reserve(18);
  for (std::size_t i = 0; i < LADO; ++i) {
    for (const bool columna : {false, true}) {
      std::string texto = texto_de_pista(columna ? t.pistas.columnas[i] : t.pistas.filas[i]);
      if (texto.empty()) continue;
      const bool resuena = columna ? t.resonancia.columnas[i] : t.resonancia.filas[i];
      const Punto p = centro_de_placa(i, columna);
      const Proyectado q = proyectar(e, p.x, p.y, 0.0);
      rotulos.push_back({std::move(texto), 14.0f, resuena ? tono(t, 15) : tono(t, 10), q.x, q.y});
    }
  }

  // Beyond the top, bottom, left and right side: the moves up, down, left, right.
  constexpr std::array<Punto, 4> LADOS{{{0, -FLECHA, 0}, {0, FLECHA, 0}, {-FLECHA, 0, 0}, {FLECHA, 0, 0}}};
  const auto glifos = flechas(t.camara);
  for (std::size_t jugada = 0; jugada < LADOS.size(); ++jugada) {
    const Proyectado q = proyectar(e, LADOS[jugada].x, LADOS[jugada].y, 0.0);
    rotulos.push_back({std::string(glifos[jugada]), 22.0f, tono(t, 11), q.x, q.y});
  }

  if (t.festejo > 0.0f) {
    rotulos.push_back({std::string(PISO_GANADO), 34.0f, con_alfa(tono(t, 15), t.festejo / DURACION_FESTEJO),
                       e.centro_x, y + 0.3 * alto});
  }
  if (t.desde_fin > 0.0f) {
    const double avance = std::fmin(1.0, t.desde_fin / DURACION_FIN);
    encima.velo = con_alfa(tono(t, 0), VELO_MAXIMO * avance);
    rotulos.push_back({std::string(SIN_TURNOS), 28.0f, con_alfa(tono(t, 9), avance), e.centro_x, y + alto / 2.0, true});
  }
  return encima;
}

void pintar_tablero(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, const Tablero& t, double x,
                    double y, double ancho, double alto, Caras& caras) {
  const auto encuadre = encuadre_del_nodo(t.camara, x, y, ancho, alto);
  if (!encuadre) return;
  caras_del_tablero(caras, t, x, y, ancho, alto);
  pintar_caras(scene, caras);
  const Encima encima = encima_del_tablero(t, *encuadre, y, alto);
  for (const bool sobre_velo : {false, true}) {
    if (sobre_velo && encima.velo) {
      scene.fill(plat::scene::FillRule::NonZero, Affine::identity(), *encima.velo, std::nullopt,
                 plat::geom::Rect{x, y, x + ancho, y + alto});
    }
    for (const Rotulo& r : encima.rotulos) {
      if (r.sobre_velo == sobre_velo) rotulo(scene, typesetter, r.texto, r.tamano, r.color, r.x, r.y);
    }
  }
}

nivora_compositor::view::View<Msg> tablero_iso(Tablero tablero) {
  using nivora_compositor::view::View;
  using plat::flexgrid::percent;
  auto lienzo =
      View<Msg>{}
          .size(percent(100), percent(100))
          .paint_with([t = std::move(tablero)](plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, float x,
                                               float y, float w, float h) {
            Caras caras;
            caras.reserve(CARAS_POR_CUADRO);
            pintar_tablero(scene, typesetter, t, x, y, w, h, caras);
          })
          .draggable_at([](bool fin, float dx, float dy, float, float) -> std::optional<Msg> {
            if (fin) return std::nullopt;
            return Msg{Msg::Orbitar{dx, dy}};
          })
          .drag_payload(1)
          .on_click_at([](float x, float y, float w, float h) -> std::optional<Msg> {
            return Msg{Msg::Tocar{x, y, w, h}};
          })
          .on_scroll([](float, float dy) -> std::optional<Msg> { return Msg{Msg::Acercar{dy}}; });
  return View<Msg>{}.size(percent(100), percent(100)).grow(1.0f).children(std::move(lienzo));
}

nivora_compositor::view::View<Msg> tablero_iso(const Modelo& modelo) { return tablero_iso(Tablero::del_modelo(modelo)); }

}  // namespace tolvex_garuna_nivora::iso
