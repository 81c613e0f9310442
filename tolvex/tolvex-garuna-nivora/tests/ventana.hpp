// Test support for the window views: the window at 1080 × 760 rendered as the
// runtime paints it (main view, then the overlay), a click on a labelled node
// turned into the game's message, and model states that take many moves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/vista.hpp"
#include "apoyo.hpp"

namespace tolvex_garuna_nivora::prueba {

inline constexpr float VENTANA_ANCHO = 1080;
inline constexpr float VENTANA_ALTO = 760;

inline plat::raster::RgbaImage ventana(const Modelo& m) {
  nivora_widget_testing::Montaje principal(view(m), VENTANA_ANCHO, VENTANA_ALTO);
  auto imagen = principal.render(VENTANA_ANCHO, VENTANA_ALTO, Color{0, 0, 0, 1});
  if (auto capa = overlay(m, VENTANA_ANCHO, VENTANA_ALTO)) {
    nivora_widget_testing::Montaje encima(std::move(*capa), VENTANA_ANCHO, VENTANA_ALTO);
    const auto sobre = encima.render(VENTANA_ANCHO, VENTANA_ALTO, Color{0, 0, 0, 0});
    // Straight-alpha "over" of the overlay onto the opaque window.
    for (std::size_t i = 0; i + 3 < imagen.pixels.size(); i += 4) {
      const float a = sobre.pixels[i + 3] / 255.0f;
      for (std::size_t c = 0; c < 3; ++c)
        imagen.pixels[i + c] =
            static_cast<std::uint8_t>(sobre.pixels[i + c] * a + imagen.pixels[i + c] * (1.0f - a) + 0.5f);
    }
  }
  return imagen;
}

// Where the window's scenes (the main view over opaque black, the overlay
// over transparent) drawn whole in 2, 3 and 4 bands of rows differ from what
// one thread draws: empty when nowhere.
inline std::string franjas_distintas(const Modelo& m) {
  const auto ancho = static_cast<std::uint32_t>(VENTANA_ANCHO), alto = static_cast<std::uint32_t>(VENTANA_ALTO);
  std::vector<std::pair<plat::scene::Scene, Color>> escenas;
  escenas.emplace_back(nivora_widget_testing::Montaje(view(m), VENTANA_ANCHO, VENTANA_ALTO).scene(), Color{0, 0, 0, 1});
  if (auto capa = overlay(m, VENTANA_ANCHO, VENTANA_ALTO))
    escenas.emplace_back(nivora_widget_testing::Montaje(std::move(*capa), VENTANA_ANCHO, VENTANA_ALTO).scene(),
                         Color{0, 0, 0, 0});
  std::string distintas;
  for (std::size_t k = 0; k < escenas.size(); ++k) {
    const auto& [escena, base] = escenas[k];
    plat::raster::Rasterizer uno(1);
    const auto quiero = uno.render_image(escena, ancho, alto, base).value();
    for (const std::uint32_t franjas : {2u, 3u, 4u}) {
      plat::raster::Rasterizer varias(franjas);
      plat::raster::RgbaImage tengo{ancho, alto, std::vector<std::uint8_t>(quiero.pixels.size())};
      const auto dibujado = varias.render_changed(escena, tengo.view(), base);
      if (!dibujado || tengo.pixels != quiero.pixels)
        distintas += std::string(k == 0 ? "la vista" : "el overlay") + " en " + std::to_string(franjas) + " franjas; ";
    }
  }
  return distintas;
}

// The message of a click at the centre of the node labelled `etiqueta`.
inline Msg clic(const Modelo& m, std::string_view etiqueta) {
  nivora_widget_testing::Montaje montaje(view(m), VENTANA_ANCHO, VENTANA_ALTO);
  const auto i = montaje.with_label(etiqueta);
  EXPECT_TRUE(i) << etiqueta;
  if (!i) return Msg::Tick{};
  const auto r = montaje.rect(*i);
  const auto msg = montaje.click(r.x + r.w / 2, r.y + r.h / 2);
  EXPECT_TRUE(msg) << etiqueta;
  return msg ? msg->as<Msg>() : Msg{Msg::Tick{}};
}

// Waits (then restarts) until the turns run out, then lets the end settle.
inline Modelo terminar(Modelo m) {
  for (int i = 0; i < 400 && !m.motor().terminado; ++i) m = enviar(std::move(m), Msg::Jugar{Jugada::Esperar});
  for (int i = 0; i < 40 && !m.motor().terminado; ++i) m = enviar(std::move(m), Msg::Jugar{Jugada::Reiniciar});
  for (int i = 0; i < 60; ++i) m = enviar(std::move(m), Msg::Tick{});
  return m;
}

// A move the rules refuse: the first of up, down, left, right that sets the
// status line (an accepted one is taken back).
inline Modelo rechazar(Modelo m) {
  for (std::uint8_t j = 0; j < 4 && !m.mensaje; ++j) {
    m = enviar(std::move(m), Msg::Jugar{Jugada{j}});
    if (!m.mensaje && !m.jugadas.empty()) m = enviar(std::move(m), Msg::Deshacer{});
  }
  return m;
}

// `n` worlds in the history, the current one among them, with varied counts.
inline void historial_de_muestra(Modelo& m, std::size_t n) {
  std::uint64_t g = m.sesion.garuna;
  for (std::size_t i = 0; i < n; ++i) {
    const auto motor = Garuna::nuevo(g);
    m.historial.empezar(g, 20250101 + static_cast<std::uint32_t>(i % 28), motor.actual);
    for (std::size_t r = 0; r < i % 3; ++r) m.historial.reintento(g);
    m.historial.ganados(g, static_cast<std::uint32_t>(i % 4));
    g = garuna_siguiente(g);
  }
  m.historial.empezar(m.sesion.garuna, 20250307, m.motor().actual);
}

}  // namespace tolvex_garuna_nivora::prueba
