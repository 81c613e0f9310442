// Whole-window renders of the game through the compositor's painter and the
// rasteriser, at 1080 × 760, compared with PNG goldens, and drawn in 2, 3 and
// 4 bands of rows against one thread: the start of the day in each suit, a
// won floor, the end of the match, the other side-panel tabs, the flat board,
// the level list open, a refusal banner and the edit menu.
#include <gtest/gtest.h>

#include <string>

#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"
#include "tolvex_garuna_nivora/costado.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/vista.hpp"
#include "apoyo.hpp"
#include "ventana.hpp"

namespace tolvex_garuna_nivora {
namespace {

const bool SIN_FUENTES_DEL_SISTEMA = (plat::testing::use_no_system_fonts(), true);

const std::filesystem::path GOLDENS = plat::testing::library_source_dir() / "tests" / "golden";

using prueba::enviar;

class VentanaRender : public prueba::EnCarpeta {
 protected:
  // Against the golden, and drawn in bands against one thread byte for byte.
  void comparar(const Modelo& m, const std::string& nombre) {
    EXPECT_EQ(nivora_widget_testing::check_png_golden(GOLDENS, nombre, prueba::ventana(m)), "") << nombre;
    EXPECT_EQ(prueba::franjas_distintas(m), "") << nombre;
  }
};

TEST_F(VentanaRender, DiaEnCadaTraje) {
  Modelo m = del_dia();
  for (const char* nombre : {"ventana_kay", "ventana_hanan", "ventana_uku"}) {
    comparar(m, nombre);
    m = enviar(std::move(m), Msg::Traje{});
  }
}

TEST_F(VentanaRender, PisoGanadoYFinDeLaPartida) {
  Modelo m = del_dia();
  for (const auto j : prueba::jugadas_que_ganan(m.sesion.garuna, 0)) m = enviar(std::move(m), Msg::Jugar{j});
  ASSERT_TRUE(m.piso_ganado);
  comparar(m, "ventana_piso_ganado");

  m = prueba::terminar(std::move(m));
  ASSERT_TRUE(m.motor().terminado);
  comparar(m, "ventana_fin");
}

TEST_F(VentanaRender, PestanasDelCostado) {
  Modelo m = del_dia();
  m = enviar(std::move(m), Msg::Diente{1});
  comparar(m, "ventana_ayuda");

  m = enviar(std::move(m), Msg::Diente{2});
  prueba::historial_de_muestra(m, 7);
  comparar(m, "ventana_mundos");

  m = enviar(std::move(m), Msg::Diente{2});  // the open tab closes the panel
  ASSERT_FALSE(m.costado_abierto);
  m = enviar(std::move(m), Msg::Vista{});
  comparar(m, "ventana_plano_sin_costado");
}

TEST_F(VentanaRender, ListaDeNivelesYRechazo) {
  Modelo m = del_dia();
  m = enviar(std::move(m), prueba::clic(m, "llano"));
  ASSERT_TRUE(m.niveles_abierto);
  comparar(m, "ventana_niveles");

  m = enviar(std::move(m), Msg::CerrarNiveles{});
  m = prueba::rechazar(std::move(m));
  ASSERT_TRUE(m.mensaje);
  comparar(m, "ventana_rechazo");
}

TEST_F(VentanaRender, MenuDeEdicionDeLaCaja) {
  Modelo m = del_dia();
  nivora_widget_testing::Montaje montaje(view(m), prueba::VENTANA_ANCHO, prueba::VENTANA_ALTO);
  const auto caja = montaje.find([](const auto& n) {
    return n.semantics && n.semantics->role == nivora_compositor::view::SemanticRole::TextInput;
  });
  ASSERT_EQ(caja.size(), 1u);
  const auto r = montaje.rect(caja.front());
  const auto clic = montaje.click(r.x + 60, r.y + r.h / 2);
  ASSERT_TRUE(clic);
  m = enviar(std::move(m), clic->as<Msg>());
  ASSERT_TRUE(m.foco);
  const auto derecho = montaje.right_click(r.x + 120, r.y + r.h / 2);
  ASSERT_TRUE(derecho);
  m = enviar(std::move(m), derecho->as<Msg>());
  ASSERT_TRUE(m.menu_abierto);
  EXPECT_FLOAT_EQ(m.ancla_menu.x, r.x + 120);
  comparar(m, "ventana_menu_edicion");
}

}  // namespace
}  // namespace tolvex_garuna_nivora
