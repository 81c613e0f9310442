// The isometric board: the depth order of the faces for the four quarter
// cameras, the projection the picking inverts, the labels over the board,
// the node's pointer handlers, bad rectangles and animations that do not
// match the floor, and offscreen renders through the compositor's painter and
// the rasteriser compared with PNG goldens and probed at tile centres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/base/numeric.hpp"
#include "plat/testing/testing.hpp"
#include "tolvex_garuna_nivora/figuras.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/tablero_iso.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"
#include "apoyo.hpp"

namespace tolvex_garuna_nivora::iso {
namespace {

// Text is measured and drawn with the embedded faces only.
const bool SIN_FUENTES_DEL_SISTEMA = (plat::testing::use_no_system_fonts(), true);

constexpr double NAN_D = plat::testing::kNaN;
constexpr double INF_D = plat::testing::kInf;
constexpr double PI = std::numbers::pi;
constexpr float ANCHO = 618;
constexpr float ALTO = 706;

using tolvex_garuna_core::juego::piso::Jugada;
using tolvex_garuna_core::juego::piso::Piso;
using tolvex_garuna_core::juego::piso::Pos;

Camara con_yaw(double yaw) {
  Camara c;
  c.yaw = yaw;
  return c;
}

// The day's first floor, with enemies 0 and 1 frozen where they stand and the
// resonance of those blocks.
Tablero de_dia(std::uint8_t traje = 0, std::size_t helados = 2) {
  const Garuna motor = Garuna::nuevo(garuna_del_dia(prueba::FECHA));
  Tablero t = Tablero::del_motor(motor, traje);
  for (std::size_t j = 0; j < std::min(helados, t.enemigos.size()); ++j) t.enemigos[j].congelado = true;
  Piso helado = motor.actual;
  helado.enemigos = t.enemigos;
  t.resonancia = tolvex_garuna_core::juego::nonograma::filas_que_resuenan(t.pistas, helado.celdas_congeladas());
  return t;
}

// The cell whose tile a face is (tiles are the only outlined faces).
Pos celda_de(const Cara& c, const Camara& camara, double ancho, double alto) {
  double x = 0, y = 0;
  for (const auto& p : c.puntos) {
    x += p.x / 4;
    y += p.y / 4;
  }
  const auto celda = celda_en(camara, x, y, ancho, alto);
  EXPECT_TRUE(celda);
  return celda.value_or(Pos{99, 99});
}

std::vector<std::pair<Pos, double>> baldosas_en_orden(const Tablero& t) {
  Caras caras;
  caras_del_tablero(caras, t, 0, 0, ANCHO, ALTO);
  std::vector<std::pair<Pos, double>> orden;
  for (const Cara& c : caras) {
    if (c.contorno) orden.emplace_back(celda_de(c, t.camara, ANCHO, ALTO), c.profundidad);
  }
  return orden;
}

TEST(OrdenDeProfundidad, TilesFromFarToNearForTheQuarterCameras) {
  struct Caso {
    const char* camara;
    double yaw;
    int (*clave)(int c, int r);  // far to near; ties in row order
  };
  const Caso casos[] = {
      {"yaw 0", 0.0, [](int, int r) { return r; }},
      {"yaw π/4", PI / 4, [](int c, int r) { return r - c; }},
      {"yaw π/2", PI / 2, [](int c, int) { return -c; }},
      {"yaw 7π/4", Camara::YAW_INICIAL, [](int c, int r) { return r + c; }},
  };
  for (const Caso& caso : casos) {
    Tablero t = Tablero::del_motor(Garuna::nuevo(1));
    t.camara = con_yaw(caso.yaw);
    const auto orden = baldosas_en_orden(t);
    ASSERT_EQ(orden.size(), 36u) << caso.camara;
    for (std::size_t i = 1; i < orden.size(); ++i) {
      const auto [a, da] = orden[i - 1];
      const auto [b, db] = orden[i];
      EXPECT_LE(da, db) << caso.camara;
      EXPECT_LE(caso.clave(a.x, a.y), caso.clave(b.x, b.y)) << caso.camara << " at " << i;
      // Exactly equal depths keep the order the tiles were added in: rows,
      // then columns.
      if (da == db) {
        EXPECT_LT(a.celda(), b.celda()) << caso.camara << " at " << i;
      }
    }
  }
}

TEST(OrdenDeProfundidad, ExactTiesKeepTheirInsertionOrder) {
  // Straight on (yaw 0) a whole row of tiles lies at one depth, and from the
  // side (yaw π/2) the column at x = −2.5: painted in the order added.
  Tablero t = Tablero::del_motor(Garuna::nuevo(1));
  t.camara = con_yaw(0.0);
  auto orden = baldosas_en_orden(t);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(orden[i].first.celda(), i);
  for (std::size_t r = 0; r < 6; ++r) {
    for (std::size_t c = 1; c < 6; ++c) EXPECT_EQ(orden[r * 6 + c].second, orden[r * 6].second);
  }
  t.camara = con_yaw(PI / 2);
  orden = baldosas_en_orden(t);
  for (std::size_t r = 0; r < 6; ++r) {
    EXPECT_EQ(orden[30 + r].first, (Pos{0, static_cast<std::uint8_t>(r)}));
    EXPECT_EQ(orden[30 + r].second, orden[30].second);
  }
}

TEST(Proyeccion, PickingInvertsThePainterProjectionOverEveryCellAndCameraLimit) {
  const double yaws[] = {0.0, PI / 4, PI / 2, 3.0, Camara::YAW_INICIAL, std::nextafter(2 * PI, 0.0)};
  const double pitches[] = {Camara::PITCH_MIN, Camara::PITCH_INICIAL, Camara::PITCH_MAX};
  const double zooms[] = {Camara::ZOOM_MIN, 1.0, Camara::ZOOM_MAX};
  struct Nodo {
    double x, y, w, h;
  };
  const Nodo nodos[] = {{0, 0, ANCHO, ALTO}, {37, 11, ANCHO, ALTO}, {300, 40, 100, 100}, {0, 0, 1920, 1080}};
  const double desvios[] = {0.0, -0.45, 0.45};
  for (const double yaw : yaws)
    for (const double pitch : pitches)
      for (const double zoom : zooms)
        for (const Nodo& n : nodos) {
          const Camara camara{yaw, pitch, zoom, 62.0};
          const auto e = encuadre_del_nodo(camara, n.x, n.y, n.w, n.h);
          ASSERT_TRUE(e);
          for (std::uint8_t r = 0; r < 6; ++r)
            for (std::uint8_t c = 0; c < 6; ++c)
              for (const double du : desvios)
                for (const double dv : desvios) {
                  const Proyectado p = proyectar(*e, c - 2.5 + du, r - 2.5 + dv, 0.0);
                  const auto celda = celda_en(camara, p.x - n.x, p.y - n.y, n.w, n.h);
                  ASSERT_TRUE(celda) << yaw << " " << pitch << " " << zoom << " " << int{c} << "," << int{r};
                  EXPECT_EQ(*celda, (Pos{c, r})) << yaw << " " << pitch << " " << zoom;
                }
          // The clue plates and the arrows lie off the floor: no cell there.
          const Proyectado placa = proyectar(*e, -3.95, 0.5, 0.0);
          EXPECT_FALSE(celda_en(camara, placa.x - n.x, placa.y - n.y, n.w, n.h));
        }
}

TEST(Rotulos, ClueNumbersArrowsAndBanners) {
  Tablero t = Tablero::del_motor(Garuna::nuevo(1));
  t.pistas.filas = {{{1, 2}, {}, {3}, {}, {1, 1, 1}, {6}}};
  t.pistas.columnas = {{{}, {2}, {}, {}, {}, {4}}};
  t.resonancia.filas = {true, false, false, false, false, false};
  t.resonancia.columnas = {false, false, false, false, false, true};
  const Encuadre e = *encuadre_del_nodo(t.camara, 0, 0, ANCHO, ALTO);
  Encima encima = encima_del_tablero(t, e, 0, ALTO);
  // Plate order: row i, then column i; lines with no runs draw no number.
  std::vector<std::string> textos;
  for (const auto& r : encima.rotulos) textos.push_back(r.texto);
  EXPECT_EQ(textos, (std::vector<std::string>{"1 2", "2", "3", "1 1 1", "6", "4", "↑", "↓", "←", "→"}));
  const auto& tonos = t.tema.tonos;
  EXPECT_EQ(encima.rotulos[0].color, tonos[15]);
  EXPECT_EQ(encima.rotulos[1].color, tonos[10]);
  EXPECT_EQ(encima.rotulos[5].color, tonos[15]);
  EXPECT_EQ(encima.rotulos[0].tamano, 14.0f);
  EXPECT_EQ(encima.rotulos[6].tamano, 22.0f);
  EXPECT_EQ(encima.rotulos[6].color, tonos[11]);
  const Proyectado placa = proyectar(e, -3.95, -2.5, 0.0);
  EXPECT_DOUBLE_EQ(encima.rotulos[0].x, placa.x);
  EXPECT_DOUBLE_EQ(encima.rotulos[0].y, placa.y);
  const Proyectado arriba = proyectar(e, 0, -5, 0);
  EXPECT_DOUBLE_EQ(encima.rotulos[6].y, arriba.y);
  EXPECT_FALSE(encima.velo);

  // Celebration and end of match together: the banner, then the veil, then
  // the end text over it.
  t.festejo = 0.8f;
  t.desde_fin = 0.6f;
  encima = encima_del_tablero(t, e, 10, ALTO);
  ASSERT_EQ(encima.rotulos.size(), 12u);
  const Rotulo& festejo = encima.rotulos[10];
  const Rotulo& fin = encima.rotulos[11];
  EXPECT_EQ(festejo.texto, "¡piso ganado!");
  EXPECT_EQ(festejo.tamano, 34.0f);
  EXPECT_FLOAT_EQ(festejo.color.a, 0.5f);
  EXPECT_FALSE(festejo.sobre_velo);
  EXPECT_DOUBLE_EQ(festejo.x, ANCHO / 2);
  EXPECT_DOUBLE_EQ(festejo.y, 10 + 0.3 * ALTO);
  EXPECT_EQ(fin.texto, "se acabaron los turnos");
  EXPECT_EQ(fin.tamano, 28.0f);
  EXPECT_FLOAT_EQ(fin.color.a, 0.5f);
  EXPECT_TRUE(fin.sobre_velo);
  EXPECT_DOUBLE_EQ(fin.y, 10 + ALTO / 2);
  ASSERT_TRUE(encima.velo);
  EXPECT_FLOAT_EQ(encima.velo->a, 0.31f);
  // The veil fades in over 1.2 s to 62 %, and stays there.
  for (const auto& [desde_fin, alfa] : {std::pair{1.2f, 0.62f}, {5.0f, 0.62f}, {0.3f, 0.155f}}) {
    t.desde_fin = desde_fin;
    EXPECT_FLOAT_EQ(encima_del_tablero(t, e, 0, ALTO).velo->a, alfa) << desde_fin;
  }
}

TEST(Flechas, FollowTheCamera) {
  EXPECT_EQ(flechas(Camara{}), (std::array<std::string_view, 4>{"↑", "↓", "←", "→"}));
  Camara girada;
  girada.orbitar(PI / 2, 0);  // Msg::Girar with true
  EXPECT_EQ(flechas(girada)[0], "←");
  for (double yaw = 0; yaw < 2 * PI; yaw += 0.1) {
    const Camara c = con_yaw(yaw);
    for (std::uint8_t m = 0; m < 4; ++m) EXPECT_EQ(flechas(c)[m], tecla_hacia(c, Jugada{m})) << yaw;
  }
}

TEST(Lugares, AnimationsThatDoNotMatchTheFloorShowEnemiesWhereTheyStand) {
  Tablero t = Tablero::del_motor(Garuna::nuevo(1));
  t.enemigos = {{{0, 0}, false}, {{5, 0}, false}, {{0, 5}, true}};
  Piso corto = Piso::sembrado(2, 2, {{{1, 1}, false}});
  Piso largo = Piso::sembrado(2, 2, {{{1, 1}, false}, {{4, 4}, false}, {{3, 3}, false}, {{1, 4}, false}, {{4, 1}, false}});
  for (const auto& [antes, despues] : {std::pair{corto, largo}, {largo, corto}, {corto, corto}}) {
    for (const float reloj : {0.0f, 0.1f, 0.2f}) {
      t.turno = Turno{antes, antes, despues, reloj};
      for (std::size_t j = 0; j < 3; ++j) {
        const Ubicacion u = lugar_del_enemigo(t, j);
        if (!t.turno->enemigo(j)) {
          EXPECT_EQ(u.x, t.enemigos[j].pos.x - 2.5);
          EXPECT_EQ(u.y, t.enemigos[j].pos.y - 2.5);
          EXPECT_EQ(u.helada, t.enemigos[j].congelado ? 1.0 : 0.0);
        }
      }
      // Only the floor's own three enemies are drawn.
      Caras caras;
      caras_del_tablero(caras, t, 0, 0, ANCHO, ALTO);
      std::size_t cajas = 16;
      for (std::size_t j = 0; j < 3; ++j) cajas += lugar_del_enemigo(t, j).helada > 0 ? 6 : 7;
      EXPECT_EQ(caras.size(), 36 + 12 + 6 * cajas);
    }
  }
}

TEST(Lugares, APushedEnemyFreezesWithAnOvershoot) {
  // The player at (4, 0) pushes the enemy at (5, 0) into the border: it freezes.
  const Piso antes = Piso::sembrado(4, 0, {{{5, 0}, false}});
  Piso medio = antes;
  ASSERT_EQ(medio.aplicar_jugador(Jugada::Derecha), tolvex_garuna_core::juego::piso::Efecto::Congelo);
  Piso despues = medio;
  despues.mover_enemigos();
  Tablero t = Tablero::del_motor(Garuna::nuevo(1));
  t.enemigos = despues.enemigos;
  double mayor = 0;
  double previa = -1;
  for (float reloj = 0; reloj < 0.15f; reloj += 0.005f) {
    t.turno = Turno{antes, medio, despues, reloj};
    const double k = lugar_del_enemigo(t, 0).helada;
    if (reloj < 0.03f) {
      EXPECT_GE(k, previa);  // it grows from the floor
    }
    previa = k;
    mayor = std::max(mayor, k);
    const auto cajas = cajas_de_vellon(2.5, -2.5, k, t.tema.lana);
    EXPECT_NEAR(cajas[0].caja.alto, 0.17 * k, 1e-12);
  }
  EXPECT_GT(mayor, 1.02);
  t.turno = Turno{antes, medio, despues, 0.15f};
  EXPECT_EQ(lugar_del_enemigo(t, 0).helada, 1.0);
}

TEST(Jugador, StandsOnTheStrollTheMoveOrItsRestCell) {
  Tablero t = Tablero::del_motor(Garuna::nuevo(1));
  t.descanso = {4, 1};
  EXPECT_EQ(lugar_del_jugador(t).x, 1.5);
  EXPECT_EQ(lugar_del_jugador(t).y, -1.5);
  t.turno = Turno{Piso::sembrado(0, 0, {}), Piso::sembrado(1, 0, {}), Piso::sembrado(1, 0, {}), 0.15f};
  EXPECT_EQ(lugar_del_jugador(t).x, -1.5);
  t.paseo = Paseo{0.76f, {2, 2}, {3, 2}};
  EXPECT_EQ(lugar_del_jugador(t).x, 0.5);
  EXPECT_EQ(lugar_del_jugador(t).y, -0.5);
}

TEST(Bestias, LookTowardThePlayerAlongTheLongerAxis) {
  struct Caso {
    double ex, ey, jx, jy;
    Mirada mirada;
  };
  const Caso casos[] = {
      {0, 0, 0, 0, {0, 1}},   {0, 0, 2, 1, {1, 0}},     {0, 0, -2, 1, {-1, 0}}, {0, 0, 1, -2, {0, -1}},
      {0, 0, 1, 1, {1, 0}},   {0, 0, -1, -1, {-1, 0}},  {1, 1, 1, 3, {0, 1}},   {0.5, 0, 0.2, 0, {-1, 0}},
  };
  for (const Caso& c : casos) EXPECT_EQ(mirada(c.ex, c.ey, c.jx, c.jy), c.mirada) << c.jx << "," << c.jy;
}

TEST(Jugador, HopsWhenIdleUnlessSitting) {
  EXPECT_EQ(salto(0.0f, 0.0f), 0.0);
  EXPECT_NEAR(salto(0.4f, 0.0f), std::pow(std::sin(3.4 * 0.4f), 2) * 0.16, 1e-12);
  EXPECT_EQ(salto(0.4f, 0.5f), 0.0);
  EXPECT_EQ(salto(1.0f, 0.0f), 0.0);  // sin 3.4 < 0: on the ground
  EXPECT_EQ(salto(static_cast<float>(NAN_D), 0.0f), 0.0);
  for (float a = 0; a < 5; a += 0.01f) {
    EXPECT_GE(salto(a, 0), 0.0);
    EXPECT_LE(salto(a, 0), 0.16);
  }
}

TEST(Nodo, BadRectanglesDrawNothing) {
  const Tablero t = de_dia();
  auto& ts = nivora_widget_testing::typesetter();
  struct Caso {
    double x, y, w, h;
  };
  const Caso casos[] = {{NAN_D, 0, ANCHO, ALTO}, {0, INF_D, ANCHO, ALTO}, {0, 0, NAN_D, ALTO},
                        {0, 0, ANCHO, INF_D},    {0, 0, -INF_D, ALTO},    {NAN_D, NAN_D, NAN_D, NAN_D}};
  for (const Caso& c : casos) {
    plat::scene::Scene scene;
    Caras caras;
    pintar_tablero(scene, ts, t, c.x, c.y, c.w, c.h, caras);
    EXPECT_TRUE(scene.is_empty()) << c.x << " " << c.y << " " << c.w << " " << c.h;
    EXPECT_TRUE(caras.empty());
  }
}

TEST(Nodo, SmallNodesDrawAtTheMinimumCellSize) {
  const Tablero t = de_dia();
  auto& ts = nivora_widget_testing::typesetter();
  for (const auto& [w, h] : {std::pair{0.0, 0.0}, {100.0, 100.0}, {-50.0, -50.0}}) {
    const auto e = encuadre_del_nodo(t.camara, 0, 0, w, h);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->celda(), 22.0) << w << "×" << h;
    plat::scene::Scene scene;
    Caras caras;
    pintar_tablero(scene, ts, t, 0, 0, w, h, caras);
    EXPECT_FALSE(scene.is_empty());
    // The board reaches beyond the node's sides.
    double izquierda = 1e9, derecha = -1e9;
    for (const Cara& c : caras)
      for (const auto& p : c.puntos) {
        izquierda = std::min(izquierda, p.x);
        derecha = std::max(derecha, p.x);
      }
    EXPECT_LT(izquierda, 0.0);
    EXPECT_GT(derecha, std::max(w, 0.0));
  }
  // Up to 52 + 22 × 10.567 pixels wide the cell stays at its minimum; wider, it grows.
  EXPECT_EQ(encuadre_del_nodo(t.camara, 0, 0, 284, 2000)->celda(), 22.0);
  EXPECT_GT(encuadre_del_nodo(t.camara, 0, 0, 300, 2000)->celda(), 22.0);
}

TEST(Nodo, PointerInputBecomesCameraAndMoveMessages) {
  const Tablero t = de_dia();
  const Pos jugador{static_cast<std::uint8_t>(t.descanso.x), static_cast<std::uint8_t>(t.descanso.y)};
  nivora_widget_testing::Montaje m(tablero_iso(t), ANCHO, ALTO);
  // A press and release on the cell beside the player plays the move toward it.
  const Encuadre e = *encuadre_del_nodo(t.camara, 0, 0, ANCHO, ALTO);
  const int lado = jugador.x < 5 ? 1 : -1;
  const Proyectado p = proyectar(e, jugador.x + lado - 2.5, jugador.y - 2.5, 0);
  const auto clic = m.click(static_cast<float>(p.x), static_cast<float>(p.y));
  ASSERT_TRUE(clic);
  const Msg tocar = clic->as<Msg>();
  ASSERT_TRUE(tocar.es<Msg::Tocar>());
  const auto* toque = tocar.como<Msg::Tocar>();
  EXPECT_FLOAT_EQ(toque->x, static_cast<float>(p.x));
  EXPECT_EQ(toque->ancho, ANCHO);
  EXPECT_EQ(toque->alto, ALTO);
  EXPECT_EQ(iso::tocar(t.camara, jugador, toque->x, toque->y, toque->ancho, toque->alto),
            lado > 0 ? Jugada::Derecha : Jugada::Izquierda);
  // The canvas is also a drag source: the runtime holds the press's message
  // until the release and drops it once the pointer has moved more than its
  // click tolerance, so a drag that starts on that cell only turns the camera.
  EXPECT_EQ(m.drag_payload(static_cast<float>(p.x), static_cast<float>(p.y)), 1u);
  const auto orbita = m.drag_start(static_cast<float>(p.x), static_cast<float>(p.y));
  ASSERT_TRUE(orbita);
  EXPECT_TRUE(orbita->as<Msg>().es<Msg::Orbitar>());

  EXPECT_EQ(m.drag_payload(300, 300), 1u);
  const auto arrastre = m.drag_start(300, 300);
  ASSERT_TRUE(arrastre);
  EXPECT_EQ(arrastre->as<Msg>(), (Msg{Msg::Orbitar{1, 0}}));
  const auto lienzo = m.click_target(300, 300);
  ASSERT_TRUE(lienzo);
  const auto& nodo = m.node(*lienzo);
  EXPECT_FALSE(nodo.rare->draggable_at(true, 0, 0, 5, 5));  // the drag's end says nothing
  const auto rueda = nodo.rare->on_scroll(0, -3);
  ASSERT_TRUE(rueda);
  EXPECT_EQ(rueda->as<Msg>(), (Msg{Msg::Acercar{-3}}));
  // The canvas fills the container, which fills the window.
  EXPECT_EQ(m.rect(*lienzo).w, ANCHO);
  EXPECT_EQ(m.rect(*lienzo).h, ALTO);
}

class DelModelo : public prueba::EnCarpeta {};

TEST_F(DelModelo, TheSnapshotHoldsWhatThePainterReads) {
  Modelo m = del_dia();
  m.traje = 2;
  m.reposo = 7.5f;
  m.festejo = 0.4f;
  m.desde_fin = 0.2f;
  m.sentado = 0.5f;
  m.camara.orbitar(1.0, 0.1);
  const Garuna& motor = m.motor();
  Tablero t = Tablero::del_modelo(m);
  EXPECT_EQ(t.enemigos, motor.actual.enemigos);
  EXPECT_EQ(t.pistas, motor.actual.pistas);
  EXPECT_EQ(t.resonancia, motor.resonancia());
  EXPECT_EQ(t.dibujo, mosaico::Dibujo::del_mundo(motor.garuna, nivel_inicial(motor.garuna) + motor.piso, motor.piso));
  EXPECT_EQ(t.camara, m.camara);
  EXPECT_EQ(t.tema.nombre, "Sunset");
  EXPECT_EQ(t.espera, 2.5f);
  EXPECT_EQ(t.festejo, 0.4f);
  EXPECT_EQ(t.desde_fin, 0.2f);
  EXPECT_EQ(t.sentado, 0.5f);
  EXPECT_EQ(t.descanso, (Celda{static_cast<std::int8_t>(motor.actual.jugador.x),
                               static_cast<std::int8_t>(motor.actual.jugador.y)}));
  EXPECT_FALSE(t.turno);
  m.descanso = Celda{1, 2};
  m.reposo = 3.0f;
  t = Tablero::del_modelo(m);
  EXPECT_EQ(t.descanso, (Celda{1, 2}));
  EXPECT_EQ(t.espera, 0.0f);
  // The board node of a model mounts and paints.
  nivora_widget_testing::Montaje montaje(tablero_iso(m), ANCHO, ALTO);
  EXPECT_EQ(montaje.size(), 2u);
}

// ---- offscreen renders ---------------------------------------------------

const std::filesystem::path GOLDENS = plat::testing::library_source_dir() / "tests" / "golden";

plat::raster::RgbaImage render(const Tablero& t) {
  nivora_widget_testing::Montaje m(tablero_iso(t), ANCHO, ALTO);
  return m.render(static_cast<std::uint32_t>(ANCHO), static_cast<std::uint32_t>(ALTO), t.tema.tonos[3]);
}

std::array<std::uint8_t, 4> pixel(const plat::raster::RgbaImage& img, double x, double y) {
  const auto px = plat::base::saturate_cast<std::uint32_t>(x);
  const auto py = plat::base::saturate_cast<std::uint32_t>(y);
  const std::size_t i = (std::size_t{py} * img.width + px) * 4;
  return {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]};
}

void espera_color(const plat::raster::RgbaImage& img, double x, double y, const Color& c, const char* que) {
  const auto p = pixel(img, x, y);
  const float canales[] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], canales[k] * 255.0f, 2.0f) << que << " channel " << k;
  EXPECT_EQ(p[3], 255) << que;
}

struct Vista {
  const char* nombre;
  Tablero tablero;
};

TEST(Render, BoardsMatchTheirGoldens) {
  std::vector<Vista> vistas;
  vistas.push_back({"tablero_defecto", de_dia()});
  Tablero cerca = de_dia();
  cerca.camara.zoom = Camara::ZOOM_MAX;
  cerca.camara.pitch = Camara::PITCH_MAX;
  vistas.push_back({"tablero_cerca", std::move(cerca)});
  Tablero lejos = de_dia();
  lejos.camara.zoom = Camara::ZOOM_MIN;
  lejos.camara.pitch = Camara::PITCH_MIN;
  vistas.push_back({"tablero_lejos", std::move(lejos)});
  Tablero vacio = de_dia(1);
  vacio.enemigos.clear();
  vistas.push_back({"tablero_sin_enemigos", std::move(vacio)});
  Tablero helado = de_dia(2, SIZE_MAX);
  vistas.push_back({"tablero_helado", std::move(helado)});
  for (const Vista& v : vistas) {
    const auto imagen = render(v.tablero);
    EXPECT_EQ(nivora_widget_testing::check_png_golden(GOLDENS, v.nombre, imagen), "") << v.nombre;
  }
}

TEST(Render, TileCentresShowTheirMosaicColour) {
  Tablero t = de_dia(1);
  t.enemigos.clear();
  t.descanso = {5, 5};
  const auto imagen = render(t);
  const Encuadre e = *encuadre_del_nodo(t.camara, 0, 0, ANCHO, ALTO);
  for (const auto& [c, r] : {std::pair{0, 0}, {2, 1}, {0, 4}, {3, 3}, {4, 0}, {1, 2}}) {
    const Proyectado p = proyectar(e, c - 2.5, r - 2.5, 0);
    const Color tono = t.dibujo.tono(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r), t.tema.tonos[2]);
    espera_color(imagen, p.x, p.y, tono, ("tile " + std::to_string(c) + "," + std::to_string(r)).c_str());
  }
  // Past the end of the match the veil darkens every tile by 62 %.
  t.desde_fin = 1.2f;
  const auto velada = render(t);
  const Proyectado p = proyectar(e, -2.5, -2.5, 0);
  const Color tono = t.dibujo.tono(0, 0, t.tema.tonos[2]);
  espera_color(velada, p.x, p.y, mezcla(tono, t.tema.tonos[0], 0.62), "veiled tile");
  // While celebrating the tiles lean toward the accent.
  t.desde_fin = 0;
  t.festejo = 1.6f;
  const auto festiva = render(t);
  espera_color(festiva, p.x, p.y, mezcla(tono, t.tema.tonos[15], 0.32), "celebrating tile");
}

TEST(Render, CelebrationUnderTheEndVeil) {
  // Both fades running at once, with a move animation whose boards hold fewer
  // enemies than the floor: the veil covers the banner and nothing breaks.
  Tablero t = de_dia();
  t.festejo = 1.6f;
  t.desde_fin = 1.2f;
  t.turno = Turno{Piso::sembrado(0, 0, {}), Piso::sembrado(1, 0, {}), Piso::sembrado(1, 0, {}), 0.1f};
  const auto imagen = render(t);
  Tablero solo = t;
  solo.desde_fin = 0;
  const auto sin_velo = render(solo);
  // The banner's brightest pixel on its middle row: under the veil only 38 %
  // of it shows through.
  std::uint8_t con = 0, sin = 0;
  const auto fila = static_cast<std::uint32_t>(0.3 * ALTO);
  for (std::uint32_t x = 0; x < imagen.width; ++x) {
    con = std::max(con, pixel(imagen, x, fila)[1]);
    sin = std::max(sin, pixel(sin_velo, x, fila)[1]);
  }
  EXPECT_GT(sin, 200);
  EXPECT_LT(con, sin * 0.5);
}

}  // namespace
}  // namespace tolvex_garuna_nivora::iso
