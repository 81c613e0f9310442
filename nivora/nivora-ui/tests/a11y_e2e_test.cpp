// The example application's accessibility tree as a screen reader sees it,
// on a private session bus (dbus-run-session) with the accessibility bus and
// its registry: tests/a11y/lector.py plays the screen reader
// (plat::testing::run_screen_reader).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kLector = (plat::testing::library_source_dir() / "tests" / "a11y" / "lector.py").string();

void requerir_entorno() {
  REQUIRE_OR_SKIP(prueba::have_display(), "needs an X display (run under xvfb-run)");
  const std::string falta = plat::testing::screen_reader_missing();
  REQUIRE_OR_SKIP(falta.empty(), falta);
}

// The screen reader in `mode` against the example, on its own session bus.
plat::testing::ToolResult lector(const std::string& mode) {
  return plat::testing::run_screen_reader(kLector, {mode, "nivora · ejemplo", prueba::kEjemplo});
}

const std::string kResumenDeSupresiones = "-----------------------------------------------------\nSuppressions used:";

// `out` up to the leak checker's summary of its suppressions, if any: a
// sanitised example that ends normally (as it does on the reader's SIGTERM)
// writes it to standard error last, and it is no message of the example.
std::string sin_resumen_de_supresiones(const std::string& out) {
  return out.substr(0, out.find(kResumenDeSupresiones));
}

TEST(EjemploA11y, AScreenReaderReadsTheTreeClicksTheButtonAndMovesTheFocus) {
  requerir_entorno();
  const auto r = lector("activo");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string tree =
      "application \"nivora · ejemplo\"\n"
      "  frame \"Nivora\" [active enabled resizable sensitive showing visible]\n"
      "    panel \"\" [enabled sensitive showing visible]\n"
      "      panel \"contador: 0\" [enabled sensitive showing visible]\n"
      "      push button \"Sumar\" [enabled focusable sensitive showing visible] {click focus}\n"
      "        panel \"Sumar\" [enabled sensitive showing visible]\n";
  // The registry, started on demand, may say hello on the same stream first.
  EXPECT_NE(r.out.find(tree), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("click: contador: 0 -> contador: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("focus: Sumar focused\n"), std::string::npos) << r.out;
  // Keys that tests beside this one send on the same display may add lines
  // of their own; the click is there and nothing went to standard error.
  EXPECT_NE(r.out.find("--- salida\nmsg: incrementar\n"), std::string::npos) << r.out;
  EXPECT_TRUE(sin_resumen_de_supresiones(r.out).ends_with("--- errores\n")) << r.out;
}

TEST(EjemploA11y, WithAccessibilityOffTheApplicationNeverRegisters) {
  requerir_entorno();
  const auto r = lector("inactivo");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(sin_resumen_de_supresiones(r.out).ends_with("sin registro\n--- salida\n--- errores\n")) << r.out;
}

TEST(EjemploA11y, WithoutASessionBusTheApplicationRunsAndSaysNothing) {
  REQUIRE_OR_SKIP(prueba::have_display(), "needs an X display (run under xvfb-run)");
  REQUIRE_OR_SKIP(plat::testing::have_tool("xdotool"), "needs xdotool (scripts/setup)");
  plat::testing::TempDir runtime;
  prueba::Proceso ejemplo({prueba::kEjemplo},
                          {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", runtime.path().string()}});
  std::string window;
  for (int i = 0; i < 600 && window.empty(); ++i) {
    const auto found = plat::testing::run_tool(
        {"xdotool", "search", "--all", "--pid", std::to_string(ejemplo.pid()), "--onlyvisible", "--name", "ejemplo"});
    if (found.exit_code == 0) window = found.out.substr(0, found.out.find('\n'));
    else std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(window.empty()) << "no window appeared";
  ASSERT_EQ(plat::testing::run_tool({"xdotool", "key", "--window", window, "Up", "q"}).exit_code, 0);
  const auto result = ejemplo.esperar(20s);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "msg: incrementar\nmsg: salir\nejemplo: contador=1\n");
  // Nothing but the leak checker's summary of its suppressions, if any.
  EXPECT_EQ(sin_resumen_de_supresiones(result.err), "");
}

}  // namespace
