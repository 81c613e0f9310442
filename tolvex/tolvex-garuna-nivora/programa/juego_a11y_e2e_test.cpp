// The game as a screen reader drives it, under Xvfb: programa/lector_juego.py
// reads the window's accessibility tree through the platform's client library
// (cache on) on a private session bus, gives the seed box the keys and types
// into it, switches tabs and plays a move through the actions it sees
// (plat::testing::run_screen_reader).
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

// The seed box takes the keys the way it offers, its Click action, as a
// mouse click gives them, and refuses to grab a focus it does not offer, so
// the reader is never told of a focus the keys do not follow: "7" and a space
// are typed into it (no move played), Escape takes the keys back without
// ending the game, and after a mouse click and Escape the box does not report
// the focus. Then, after a tab switch, the reader presses the arrow it sees
// and the match file holds that one move and nothing else.
TEST_F(JuegoA11y, TheSeedBoxTakesTheKeysByItsClickActionAndGivesThemBackOnEscapeAndAnArrowPlaysOneMove) {
  REQUIRE_OR_SKIP(plat::testing::screen_reader_missing().empty(), plat::testing::screen_reader_missing());
  REQUIRE_OR_SKIP(plat::testing::have_tool("xdotool"), "needs xdotool (scripts/setup)");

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
  const std::string caja = "entry \"\" [editable enabled sensitive showing single-line visible] {click}";
  EXPECT_NE(r.out.find("caja: " + caja + "\ncaja: no toma el foco que no ofrece\ncaja: valor "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\ncaja: sin las teclas, el juego sigue (accion)\ncaja: con las teclas (raton)\n"
                       "caja: sin las teclas, el juego sigue (raton)\n"),
            std::string::npos)
      << r.out;
  // The box holds the day's seed with "7 " typed in where the click put the caret.
  const std::string seed = m.garuna();
  const std::string valor_dicho = "caja: valor " + seed + " -> ";
  const auto valor_en = r.out.find(valor_dicho);
  ASSERT_NE(valor_en, std::string::npos) << r.out;
  const std::size_t desde = valor_en + valor_dicho.size();
  const std::string valor = r.out.substr(desde, r.out.find('\n', desde) - desde);
  const auto escrito = valor.find("7 ");
  ASSERT_NE(escrito, std::string::npos) << valor;
  EXPECT_EQ(valor.substr(0, escrito) + valor.substr(escrito + 2), seed) << valor;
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
