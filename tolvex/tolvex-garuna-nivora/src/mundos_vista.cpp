#include "tolvex_garuna_nivora/mundos_vista.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plat/geom/rect.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/textos_panel.hpp"
#include "vistas_interno.hpp"

namespace tolvex_garuna_nivora::mundos {

using namespace vistas;
using plat::geom::Affine;
using plat::geom::Rect;
using plat::geom::RoundedRect;
using plat::scene::FillRule;

namespace {

constexpr Color JUGADOR = Color::from_rgba8(158, 52, 44);

bool bit(std::uint64_t mascara, std::size_t i) noexcept { return ((mascara >> i) & 1u) != 0; }

void rellenar(plat::scene::Scene& scene, const Color& color, const Rect& r) {
  scene.fill(FillRule::NonZero, Affine::identity(), color, std::nullopt, r);
}
void rellenar(plat::scene::Scene& scene, const Color& color, const RoundedRect& r) {
  scene.fill(FillRule::NonZero, Affine::identity(), color, std::nullopt, r);
}

}  // namespace

ColoresMiniatura colores_miniatura(const Traje& traje) noexcept {
  return {tono(traje, 0), tono(traje, 11), tono(traje, 13), tono(traje, 9), JUGADOR};
}

void pintar_miniatura(plat::scene::Scene& scene, const Miniatura& m, const ColoresMiniatura& c, float x, float y,
                      float ancho, float alto) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(ancho) || !std::isfinite(alto)) return;
  const double f = std::min(ancho, alto) / static_cast<double>(LADO);
  if (!(f > 0.0)) return;
  const double lado = static_cast<double>(LADO) * f;
  rellenar(scene, c.fondo, RoundedRect::uniform(Rect{x, y, x + lado, y + lado}, std::min(3.0, lado / 2.0)));
  const Color figura = c.figura.with_alpha(0.3f);
  const Color vacia = c.vacia.with_alpha(0.18f);
  for (std::size_t r = 0; r < LADO; ++r) {
    for (std::size_t col = 0; col < LADO; ++col) {
      const std::size_t i = r * LADO + col;
      const Rect celda{x + col * f + 0.5, y + r * f + 0.5, x + (col + 1) * f - 0.5, y + (r + 1) * f - 0.5};
      rellenar(scene, bit(m.figura, i) ? figura : vacia, celda);
      if (bit(m.enemigos, i)) {
        const double e = 0.22 * f;
        rellenar(scene, c.enemigo, Rect{celda.x0 + e, celda.y0 + e, celda.x1 - e, celda.y1 - e});
      }
      if (i == m.jugador) {
        const double e = 0.18 * f;
        const Rect marca{celda.x0 + e, celda.y0 + e, celda.x1 - e, celda.y1 - e};
        const double menor = std::min(marca.width(), marca.height());
        rellenar(scene, c.jugador, RoundedRect::uniform(marca, std::min(1.5, std::max(0.0, menor / 2.0))));
      }
    }
  }
}

V miniatura_view(const Miniatura& miniatura, const Traje& traje) {
  return caja().size(fg::px(44), fg::px(44)).paint_with(
      [m = miniatura, c = colores_miniatura(traje)](plat::scene::Scene& scene, nivora_text::Typesetter&, float x,
                                                    float y, float w, float h) {
        pintar_miniatura(scene, m, c, x, y, w, h);
      });
}

std::string texto_pisos(std::uint32_t n) {
  if (n == 0) return "sin sacar";
  return fmt::format("{} piso{}", n, n == 1 ? "" : "s");
}

std::string texto_fecha(std::uint32_t fecha, std::uint32_t reintentos) {
  return fmt::format("{:02}/{:02} · {} reintento{}", fecha % 100, fecha / 100 % 100, reintentos,
                     reintentos == 1 ? "" : "s");
}

V fila_mundo(const Intento& intento, bool actual, const Traje& traje) {
  const auto& nivel = tolvex_garuna_core::juego::generador::nivel_de(nivel_inicial(intento.garuna));
  const std::string primera = fmt::format("{} · {}", nivel.nombre, texto_pisos(intento.ganados));
  V columna = resto(caja().column().height(fg::percent(100)).justify_content(fg::AlignContent::Center))
                  .children(texto(fg::percent(100), fg::px(16), primera, 11.5f,
                                  tono(traje, intento.ganados > 0 ? 15 : 10), TextAlign::Start)
                                .ellipsis(1),
                            texto(fg::percent(100), fg::px(15), texto_fecha(intento.ultima, intento.reintentos), 11,
                                  tono(traje, 11), TextAlign::Start)
                                .ellipsis(1),
                            texto(fg::percent(100), fg::px(14), std::to_string(intento.garuna), 10, tono(traje, 11),
                                  TextAlign::Start)
                                .ellipsis(1));
  V fila = caja()
               .row()
               .size(fg::percent(100), fg::px(52))
               .padding(0, 6, 0, 6)
               .gap(8, 0)
               .align_items(fg::AlignItems::Center)
               .radius(4)
               .hover_background(tono(traje, 8))
               .on_click(Msg::ElegirMundo{intento.garuna})
               .children(miniatura_view(intento.miniatura, traje), std::move(columna));
  if (actual) fila = std::move(fila).background(tono(traje, 8)).border(1, tono(traje, 15));
  return fila;
}

void pestana_mundos(const Modelo& modelo, std::vector<V>& hijos) {
  const Traje& traje = traje_de(modelo.traje);
  const auto& intentos = modelo.historial.intentos;
  hijos.push_back(titulo("los mundos que intentaste", traje));
  if (intentos.empty()) {
    hijos.push_back(parrafo_corto(
        "todavia ninguno. cada tablero que generes queda anotado aca, con su fecha, cuantas veces lo reiniciaste y si "
        "lo sacaste.",
        traje));
    return;
  }
  hijos.push_back(
      parrafo_corto("clickea una fila para volver a ese mundo. la garuna lleva adentro su dificultad.", traje));
  const std::size_t filas = std::min(intentos.size(), MAXIMO_FILAS);
  const std::uint64_t actual = modelo.sesion.garuna;
  for (std::size_t i = 0; i < filas; ++i)
    hijos.push_back(fila_mundo(intentos[i], intentos[i].garuna == actual, traje));
}

}  // namespace tolvex_garuna_nivora::mundos
