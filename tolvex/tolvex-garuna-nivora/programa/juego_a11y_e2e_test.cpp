// The game as a screen reader drives it, under Xvfb: programa/lector_juego.py
// reads the window's accessibility tree through the platform's client library
// (cache on) on a private session bus, switches tabs and plays a move through
// the actions it sees (plat::testing::run_screen_reader).
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apoyo.hpp"
#include "plat/testing/testing.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "ventana.hpp"

extern char** environ;

namespace tolvex_garuna_nivora {
namespace {

namespace fs = std::filesystem;
using plat::testing::ScopedEnv;

const std::string ARCHIVO_DEL_DIA = "tolvex-garuna-20250101.obj";

// The game plays in a folder of its own; the test's model, beside it, in the
// active folder of EnCarpeta.
class JuegoA11y : public prueba::EnCarpeta {
 protected:
  void SetUp() override {
    prueba::EnCarpeta::SetUp();
    for (const fs::path& f : {juego(), casa(), datos()}) fs::create_directories(f);
    // No switch of the toolkit's own (NIVORA_*) reaches the game.
    std::vector<std::string> de_nivora;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entrada = *e;
      if (entrada.starts_with("NIVORA_")) de_nivora.emplace_back(entrada.substr(0, entrada.find('=')));
    }
    for (const std::string& nombre : de_nivora) entorno_.emplace_back(nombre, std::nullopt);
    const std::vector<std::pair<std::string, std::optional<std::string>>> cambios{
        {"HOME", casa().string()},
        {"XDG_DATA_HOME", datos().string()},
        {"XDG_CONFIG_HOME", std::nullopt},
        {"TOLVEX_ID", plat::testing::hex(prueba::SECRETO_RFC8032)},
        {"TEMBRA_ID", std::nullopt},
        {"TEMBRA_PASSPHRASE", std::nullopt},
        // Mesa's rasteriser threads outlive the program's exit, where
        // LeakSanitizer's check trips over them: one thread draws alike.
        {"LP_NUM_THREADS", "0"},
    };
    for (const auto& [nombre, valor] : cambios) entorno_.emplace_back(nombre, valor);
  }
  void TearDown() override {
    entorno_.clear();
    prueba::EnCarpeta::TearDown();
  }

  [[nodiscard]] fs::path juego() const { return raiz_.path() / "juego"; }
  [[nodiscard]] fs::path casa() const { return raiz_.path() / "casa"; }
  [[nodiscard]] fs::path datos() const { return raiz_.path() / "datos"; }

 private:
  plat::testing::TempDir raiz_{"juego-a11y"};
  std::deque<ScopedEnv> entorno_;
};

TEST_F(JuegoA11y, AfterATabSwitchAScreenReaderPressesTheArrowItSeesAndPlaysOneMove) {
  REQUIRE_OR_SKIP(plat::testing::screen_reader_missing().empty(), plat::testing::screen_reader_missing());

  // The one move the arrow plays on the day's world, signed as the game signs it.
  Modelo m = del_dia(ARCHIVO_DEL_DIA);
  m = prueba::enviar(std::move(m), Msg::Diente{1});
  m = prueba::enviar(std::move(m), prueba::clic(m, "↑"));
  ASSERT_EQ(m.jugadas.size(), 1u) << "the day's world takes the arrow's move";
  using tolvex_garuna_core::partida::PartidaFirmada;
  const auto firmada = PartidaFirmada::desde_log(m.sesion.dia, m.sesion.garuna, m.sesion.escritor.log()).bytes();

  const auto r = plat::testing::run_screen_reader(
      plat::testing::library_source_dir() / "programa" / "lector_juego.py",
      {juego().string(), ARCHIVO_DEL_DIA, plat::testing::beside_test_binary(JUEGO_BIN).string(), "--date", "20250101"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("caja: entry \"\" [editable enabled focusable sensitive showing single-line visible] "
                       "{click focus}\ncaja: con el foco\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("flecha: push button \"↑\" [enabled sensitive showing visible] {click}\npartida: escrita\n"),
            std::string::npos)
      << r.out;

  EXPECT_EQ(prueba::leer(juego() / ARCHIVO_DEL_DIA), firmada);
  const auto verificado = plat::testing::run_tool(
      {plat::testing::beside_test_binary(VERIFY_BIN).string(), (juego() / ARCHIVO_DEL_DIA).string()});
  EXPECT_EQ(verificado.exit_code, 0) << verificado.err;
  EXPECT_NE(verificado.out.find("jugadas 1\n"), std::string::npos) << verificado.out;
}

}  // namespace
}  // namespace tolvex_garuna_nivora
