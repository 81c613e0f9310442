// The example application as a program, under the real windowing platform:
// its window (xwininfo), its keys (xdotool), its exit codes and notices.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <thread>

#include "plat/testing/testing.hpp"
#include "support.hpp"
#include "tecla_prestada.hpp"

namespace {

using namespace std::chrono_literals;

// Quit keys are sent as a press alone: the example ends on the press, and a
// release sent after its window is gone fails (BadWindow).

const std::string kNoDisplayStart = "nivora-ui · no pude crear el event loop (";
const std::string kNoDisplayEnd = "): no hay compositor/display accesible. Salgo sin panichear.";

// The example's window (the one with its title), once it is mapped. Other
// tests may run examples on the same display at the same time.
std::string buscar_ventana(const prueba::Proceso& proceso) {
  for (int i = 0; i < 200; ++i) {
    const auto found = plat::testing::run_tool(
        {"xdotool", "search", "--all", "--pid", std::to_string(proceso.pid()), "--onlyvisible", "--name", "ejemplo"});
    if (found.exit_code == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// Waits until the program has written `text` to its standard output (a busy
// machine may take seconds).
bool esperar_salida(const prueba::Proceso& proceso, const std::string& text) {
  for (int i = 0; i < 800; ++i) {
    if (proceso.salida().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(25ms);
  }
  return false;
}

using Entorno = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The example with `args` and `env`. Mesa's software rasteriser keeps its
// worker threads until the process ends, and LeakSanitizer's exit-time check
// crashes on their thread-local blocks ("Tracer caught signal 11"): the
// example runs with the rasteriser on its own thread, which draws the same
// pixels.
Entorno con_rasterizador_sin_hilos(Entorno env) {
  env.emplace_back("LP_NUM_THREADS", "0");
  return env;
}

// Quit keys go as a press alone: the program ends on the press, and a release
// sent after it would find no window. The display itself still holds the key
// down then, and every later window would be told on focus that it is
// pressed: let it go there once the program has ended.
void soltar(const char* key) { (void)plat::testing::run_tool({"xdotool", "keyup", key}); }

void requerir_x11() {
  REQUIRE_OR_SKIP(prueba::have_display(), "needs an X display (run under xvfb-run)");
  REQUIRE_OR_SKIP(plat::testing::have_tool("xdotool") && plat::testing::have_tool("xwininfo"),
                         "needs xdotool and xwininfo (scripts/setup)");
}

TEST(Ejemplo, OpensItsTitledWindowAtItsSizeAndEndsWithZeroOnItsQuitKey) {
  requerir_x11();
  prueba::Proceso ejemplo({prueba::kEjemplo}, con_rasterizador_sin_hilos({{"NIVORA_TIMING", ""}}));
  const std::string window = buscar_ventana(ejemplo);
  ASSERT_FALSE(window.empty()) << "no window appeared";

  const auto info = plat::testing::run_tool({"xwininfo", "-id", window});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("\"nivora · ejemplo\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Width: 1080\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Height: 760\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Map State: IsViewable"), std::string::npos) << info.out;

  ASSERT_EQ(plat::testing::run_tool({"xdotool", "key", "--window", window, "Up"}).exit_code, 0);
  EXPECT_TRUE(esperar_salida(ejemplo, "msg: incrementar\n"));

  // It draws: the page's background and the button, read off the screen.
  // Windows of tests running beside this one may cover it: raise it, let the
  // next tick redraw it, and look again a few times.
  if (plat::testing::have_tool("import")) {
    const std::string png = "/tmp/nivora-ui-ejemplo-" + std::to_string(::getpid()) + ".png";
    std::string pixels;
    for (int attempt = 0; attempt < 20 && pixels != "srgb(30,34,42) srgb(58,123,213)"; ++attempt) {
      ASSERT_EQ(plat::testing::run_tool({"xdotool", "windowraise", window}).exit_code, 0);
      std::this_thread::sleep_for(150ms);
      ASSERT_EQ(plat::testing::run_tool({"import", "-window", window, png}).exit_code, 0);
      pixels = plat::testing::run_tool({"convert", png, "-format", "%[pixel:p{5,5}] %[pixel:p{40,120}]", "info:"}).out;
    }
    std::remove(png.c_str());
    EXPECT_EQ(pixels, "srgb(30,34,42) srgb(58,123,213)");
  }

  ASSERT_EQ(plat::testing::run_tool({"xdotool", "keydown", "--window", window, "q"}).exit_code, 0);
  const auto result = ejemplo.esperar(20s);
  soltar("q");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "msg: incrementar\nmsg: salir\nejemplo: contador=1\n");

  // Milestones with NIVORA_TIMING set to the empty string, in start-up order,
  // the first frame once.
  std::vector<std::string> labels;
  const std::string prefix = "[nivora-timing] ";
  for (std::size_t at = result.err.find(prefix); at != std::string::npos; at = result.err.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    const std::size_t space = result.err.find(" epoch_ms=", start);
    const std::size_t end = result.err.find('\n', start);
    ASSERT_NE(space, std::string::npos);
    ASSERT_LT(space, end);
    const std::string digits = result.err.substr(space + 10, end - space - 10);
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
    labels.push_back(result.err.substr(start, space - start));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"run:entrada", "resumed:entrada", "resumed:antes-de-Hal",
                                              "resumed:Hal-listo", "resumed:renderer-listo", "primer-present"}));
}

TEST(Ejemplo, WithoutADisplayEndsWithThreeAndTheNotice) {
  prueba::Proceso ejemplo({prueba::kEjemplo}, {{"DISPLAY", std::nullopt},
                                          {"WAYLAND_DISPLAY", std::nullopt},
                                          {"SDL_VIDEODRIVER", std::nullopt},
                                          {"NIVORA_TIMING", std::nullopt}});
  const auto result = ejemplo.esperar(20s);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "");
  const auto start = result.err.find(kNoDisplayStart);
  ASSERT_NE(start, std::string::npos) << result.err;
  const auto line_end = result.err.find('\n', start);
  const std::string line = result.err.substr(start, line_end - start);
  EXPECT_TRUE(line.ends_with(kNoDisplayEnd)) << line;
}

TEST(Ejemplo, RunCalledTwiceEndsWithThreeAndTheNotice) {
  requerir_x11();
  prueba::Proceso ejemplo({prueba::kEjemplo, "--dos-veces"}, con_rasterizador_sin_hilos({}));
  const std::string window = buscar_ventana(ejemplo);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(plat::testing::run_tool({"xdotool", "keydown", "--window", window, "Escape"}).exit_code, 0);
  const auto result = ejemplo.esperar(20s);
  soltar("Escape");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "msg: salir\nejemplo: contador=0\nejemplo: segunda vez\n");
  EXPECT_NE(result.err.find(kNoDisplayStart + "an event loop was already created in this process" + kNoDisplayEnd +
                            "\n"),
            std::string::npos)
      << result.err;
}

// However it is asked to end (SIGTERM, as a logout or a plain kill sends it;
// its quit key), the example ends with status 0 once its model is dropped,
// and its window is gone before that drop starts: a model that waits for its
// pending writes leaves nothing frozen on screen meanwhile.
TEST(Ejemplo, EndsWithZeroOnSigtermOrItsQuitKeyWithItsWindowGoneBeforeItsModel) {
  requerir_x11();
  struct Fin {
    const char* nombre;
    bool senal;          // SIGTERM, else the quit key
    std::string salida;  // what it writes before the drop
  };
  for (const Fin& fin : {Fin{"SIGTERM", true, ""}, Fin{"q", false, "msg: salir\nejemplo: contador=0\n"}}) {
    SCOPED_TRACE(fin.nombre);
    prueba::Proceso ejemplo({EJEMPLO_BIN}, con_rasterizador_sin_hilos({{"EJEMPLO_SOLTAR_MS", "2000"}}));
    const std::string window = buscar_ventana(ejemplo);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    if (fin.senal)
      ASSERT_EQ(::kill(ejemplo.pid(), SIGTERM), 0);
    else
      ASSERT_EQ(plat::testing::run_tool({"xdotool", "keydown", "--window", window, "q"}).exit_code, 0);
    const bool soltando = esperar_salida(ejemplo, "ejemplo: soltando el modelo\n");
    const auto info = plat::testing::run_tool({"xwininfo", "-id", window});
    const std::string salida_entonces = ejemplo.salida();
    const auto result = ejemplo.esperar(30s);
    if (!fin.senal) soltar("q");
    EXPECT_TRUE(soltando) << ejemplo.salida();
    EXPECT_NE(info.exit_code, 0) << "the window was still there while the model was dropped:\n" << info.out;
    EXPECT_EQ(salida_entonces.find("ejemplo: modelo soltado"), std::string::npos) << "looked after the drop";
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, fin.salida + "ejemplo: soltando el modelo\nejemplo: modelo soltado\n");
  }
}

TEST(Ejemplo, AnInitThatFailsEndsTheProcessWithItsOwnStatus) {
  requerir_x11();
  prueba::Proceso ejemplo({prueba::kEjemplo}, con_rasterizador_sin_hilos({{"EJEMPLO_INIT_FALLA", "1"}}));
  const auto result = ejemplo.esperar(20s);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("ejemplo: init falla\n"), std::string::npos) << result.err;
}

}  // namespace

namespace {

// A screenshot of the example's window, compared with its golden under
// tests/golden/ (NIVORA_UPDATE_GOLDEN=1 rewrites the golden instead).
// Windows of other tests may cover it for a moment: raise it and look again.
void comparar_con_golden(const std::string& window, const std::string& name) {
  const std::string golden = (plat::testing::library_source_dir() / "tests" / "golden" / name).string();
  const bool updating = std::getenv("NIVORA_UPDATE_GOLDEN") != nullptr;
  ASSERT_TRUE(updating || ::access(golden.c_str(), R_OK) == 0) << "no golden " << golden;
  const std::string shot = "/tmp/nivora-ui-" + std::to_string(::getpid()) + "-" + name;
  long differing = -1;
  for (int attempt = 0; attempt < 20; ++attempt) {
    ASSERT_EQ(plat::testing::run_tool({"xdotool", "windowraise", window}).exit_code, 0);
    std::this_thread::sleep_for(150ms);
    ASSERT_EQ(plat::testing::run_tool({"import", "-window", window, shot}).exit_code, 0);
    if (updating) {
      ASSERT_EQ(plat::testing::run_tool({"cp", shot, golden}).exit_code, 0);
      differing = 0;
      break;
    }
    // `compare` answers the number of pixels that differ by more than the fuzz.
    const auto compared = plat::testing::run_tool({"compare", "-metric", "AE", "-fuzz", "4%", golden, shot, "null:"});
    differing = std::strtol(compared.err.c_str(), nullptr, 10);
    if (compared.exit_code <= 1 && differing <= 40) break;
  }
  std::remove(shot.c_str());
  EXPECT_LE(differing, 40) << name;
  EXPECT_GE(differing, 0) << name;
}

TEST(Ejemplo, ItsFramesMatchTheirGoldensAtTwoSizes) {
  requerir_x11();
  REQUIRE_OR_SKIP(plat::testing::have_tool("import") && plat::testing::have_tool("compare"),
                  "needs ImageMagick's import and compare");
  prueba::Proceso ejemplo({prueba::kEjemplo}, con_rasterizador_sin_hilos({}));
  const std::string window = buscar_ventana(ejemplo);
  ASSERT_FALSE(window.empty());
  comparar_con_golden(window, "ejemplo_1080x760.png");
  ASSERT_EQ(plat::testing::run_tool({"xdotool", "windowsize", window, "800", "600"}).exit_code, 0);
  std::this_thread::sleep_for(300ms);
  comparar_con_golden(window, "ejemplo_800x600.png");
  // After a click on the button the counter reads 1.
  ASSERT_EQ(plat::testing::run_tool({"xdotool", "mousemove", "--window", window, "100", "110", "click", "1"}).exit_code, 0);
  std::this_thread::sleep_for(300ms);
  comparar_con_golden(window, "ejemplo_tras_clic.png");
  EXPECT_EQ(plat::testing::run_tool({"xdotool", "keydown", "--window", window, "q"}).exit_code, 0);
  const auto result = ejemplo.esperar(20s);
  soltar("q");
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

}  // namespace

namespace {

// xdotool with its arguments; a failing call fails the test.
void xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const auto result = plat::testing::run_tool(args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
}

// The clipboard's text once it is `expected`, or what it held last after
// ten seconds: the copy is made when the program gets to the key.
std::string esperar_portapapeles(const std::string& expected) {
  std::string last;
  for (int i = 0; i < 100; ++i) {
    last = plat::testing::run_tool({"xclip", "-o", "-selection", "clipboard"}).out;
    if (last == expected) break;
    std::this_thread::sleep_for(100ms);
  }
  return last;
}

// Keys, text selection and copy, clicks, a double click, a long press, a
// drag and the four wheel buttons, sent to the example's input area; the
// messages it logs must be these, in this order. Each gesture waits until the
// program has answered the one before: a busy program reads its input late,
// and what it does then must not depend on when it got to it.
TEST(Ejemplo, InputFromTheDisplayReachesItAsTheExpectedMessages) {
  requerir_x11();
  REQUIRE_OR_SKIP(plat::testing::have_tool("xclip"), "needs xclip (scripts/setup)");
  // ñ is not on the display's keymap: it gets a key of its own for the test.
  const prueba::TeclaPrestada ntilde("ntilde");
  ASSERT_TRUE(ntilde.lista()) << "no empty keycode on the display for ntilde";
  prueba::Proceso ejemplo({prueba::kEjemplo}, con_rasterizador_sin_hilos({{"EJEMPLO_ENTRADA", "1"}}));
  const std::string w = buscar_ventana(ejemplo);
  ASSERT_FALSE(w.empty());
  const auto esperar = [&](const std::string& line) {
    EXPECT_TRUE(esperar_salida(ejemplo, line)) << "never logged: " << line << ejemplo.salida();
  };
  std::this_thread::sleep_for(250ms);
  // The plain key is answered before Shift goes down: a program that takes
  // its focus late reads the modifiers held on the display at that moment.
  xdo({"key", "--window", w, "a"});
  esperar("msg: tecla a\n");
  xdo({"key", "--window", w, "shift+b"});
  esperar("msg: tecla B shift\n");
  xdo({"key", "--window", w, "ntilde"});
  esperar("msg: tecla ñ\n");
  // Tab and Shift+Tab move the focus between the two boxes: not logged.
  xdo({"key", "--window", w, "Tab"});
  xdo({"key", "--window", w, "shift+Tab"});
  xdo({"mousemove", "--window", w, "41", "400", "mousedown", "1", "sleep", "0.2", "mousemove", "--window", w, "300",
       "400", "sleep", "0.2", "mousemove", "--window", w, "620", "400", "sleep", "0.2", "mouseup", "1"});
  xdo({"key", "--window", w, "ctrl+c"});
  EXPECT_EQ(esperar_portapapeles("texto para copiar"), "texto para copiar");
  // The highlight behind the selected text: RGBA (86, 148, 246, 80) over the
  // page's (30, 34, 42), read off the screen above the glyphs.
  if (plat::testing::have_tool("import")) {
    const std::string png = "/tmp/nivora-ui-seleccion-" + std::to_string(::getpid()) + ".png";
    std::string pixel;
    for (int attempt = 0; attempt < 20 && pixel != "srgb(48,69,106)"; ++attempt) {
      xdo({"windowraise", w});
      std::this_thread::sleep_for(150ms);
      ASSERT_EQ(plat::testing::run_tool({"import", "-window", w, png}).exit_code, 0);
      pixel = plat::testing::run_tool({"convert", png, "-format", "%[pixel:p{45,382}]", "info:"}).out;
    }
    std::remove(png.c_str());
    EXPECT_EQ(pixel, "srgb(48,69,106)");
  }
  // The click is answered before the double click starts, and more than the
  // double-tap wait before it, so the two never make one double tap.
  xdo({"mousemove", "--window", w, "100", "480", "click", "1"});
  esperar("msg: evento clic\n");
  std::this_thread::sleep_for(600ms);
  xdo({"mousemove", "--window", w, "290", "480", "click", "--repeat", "2", "--delay", "100", "1"});
  esperar("msg: evento doble\n");
  // The press is let go once the long press has been answered.
  xdo({"mousemove", "--window", w, "470", "480", "mousedown", "1"});
  esperar("msg: evento largo\n");
  xdo({"mouseup", "1"});
  xdo({"mousemove", "--window", w, "650", "480", "mousedown", "1", "sleep", "0.1", "mousemove", "--window", w, "700",
       "500", "sleep", "0.1", "mouseup", "1"});
  esperar("msg: evento arrastre fin\n");
  // Wheel steps that reach the program before its next frame are summed:
  // each is sent once the one before has been answered.
  xdo({"mousemove", "--window", w, "300", "600"});
  for (const auto& [button, line] : std::vector<std::pair<std::string, std::string>>{
           {"4", "msg: evento rueda 0 -1\n"},
           {"5", "msg: evento rueda 0 1\n"},
           {"6", "msg: evento rueda 1 0\n"},
           {"7", "msg: evento rueda -1 0\n"}}) {
    xdo({"click", button});
    esperar(line);
  }
  xdo({"keydown", "--window", w, "q"});
  const auto result = ejemplo.esperar(20s);
  soltar("q");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "msg: tecla a\n"
            "msg: tecla B shift\n"
            "msg: tecla ñ\n"
            "msg: evento clic\n"
            "msg: evento doble\n"
            "msg: evento largo\n"
            "msg: evento arrastre fin\n"
            "msg: evento rueda 0 -1\n"
            "msg: evento rueda 0 1\n"
            "msg: evento rueda 1 0\n"
            "msg: evento rueda -1 0\n"
            "msg: salir\n"
            "ejemplo: contador=0\n");
}

// One press of each key gives one message, however its keys are let go
// (Shift before or after the key it shifts) and however long the program
// waits after it: keypad keys, a keysym the keymap lacks, characters typed
// with Shift. All the keys share one wait longer than the repeat delay.
TEST(Ejemplo, EveryKeyPressGivesOneMessageWhicheverWayItIsLetGo) {
  requerir_x11();
  const prueba::TeclaPrestada ntilde("ntilde");
  ASSERT_TRUE(ntilde.lista()) << "no empty keycode on the display for ntilde";
  prueba::Proceso ejemplo({prueba::kEjemplo}, con_rasterizador_sin_hilos({{"EJEMPLO_ENTRADA", "1"}}));
  const std::string w = buscar_ventana(ejemplo);
  ASSERT_FALSE(w.empty());
  std::this_thread::sleep_for(250ms);
  const auto pulsar = [&](std::vector<std::string> steps) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i < steps.size(); i += 2) args.insert(args.end(), {steps[i], "--window", w, steps[i + 1]});
    xdo(args);
  };
  pulsar({"keydown", "KP_Decimal", "keyup", "KP_Decimal"});
  pulsar({"keydown", "KP_1", "keyup", "KP_1"});
  pulsar({"keydown", "shift", "keydown", "slash", "keyup", "shift", "keyup", "slash"});
  pulsar({"keydown", "shift", "keydown", "slash", "keyup", "slash", "keyup", "shift"});
  pulsar({"keydown", "question", "keyup", "question"});
  pulsar({"keydown", "ntilde", "keyup", "ntilde"});
  pulsar({"keydown", "shift", "keydown", "g", "keyup", "shift", "keyup", "g"});
  pulsar({"keydown", "shift", "keydown", "g", "keyup", "g", "keyup", "shift"});
  pulsar({"keydown", "shift", "keydown", "equal", "keyup", "shift", "keyup", "equal"});  // "+"
  EXPECT_TRUE(esperar_salida(ejemplo, "msg: incrementar\n"));
  std::this_thread::sleep_for(2s);
  xdo({"keydown", "--window", w, "q"});
  const auto result = ejemplo.esperar(20s);
  soltar("q");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // xdotool turns Num Lock on and off around the keypad keys: those presses
  // are keys of their own.
  std::string out = result.out;
  for (std::size_t at; (at = out.find("msg: tecla named 32\n")) != std::string::npos;) out.erase(at, 20);
  EXPECT_EQ(out,
            "msg: tecla .\n"
            "msg: tecla 1\n"
            "msg: tecla ? shift\n"
            "msg: tecla ? shift\n"
            "msg: tecla ? shift\n"
            "msg: tecla ñ\n"
            "msg: tecla G shift\n"
            "msg: tecla G shift\n"
            "msg: incrementar\n"
            "msg: salir\n"
            "ejemplo: contador=1\n");
}

}  // namespace

namespace {

const std::string kReconstruido = "nivora-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+";

// Lines of the toolkit's notices ("nivora…" and "open_window: …") in `err`.
std::vector<std::string> avisos(const std::string& err) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = std::min(err.find('\n', start), err.size());
    const std::string line = err.substr(start, end - start);
    if (line.starts_with("nivora") || line.starts_with("open_window: ")) out.push_back(line);
    start = end + 1;
  }
  return out;
}

// The first visible window of `proceso` whose name matches `name`, looked
// for up to `tries` times 50 ms.
std::string buscar_ventana_llamada(const prueba::Proceso& proceso, const std::string& name, int tries = 200) {
  for (int i = 0; i < tries; ++i) {
    const auto found = plat::testing::run_tool(
        {"xdotool", "search", "--all", "--pid", std::to_string(proceso.pid()), "--onlyvisible", "--name", name});
    if (found.exit_code == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// A lost device every third frame: each loss is answered by one rebuild, and
// the frames drawn across them are the frames drawn without any.
TEST(Ejemplo, WithADeviceLossEveryThirdFrameItKeepsDrawingTheSameFrames) {
  requerir_x11();
  REQUIRE_OR_SKIP(plat::testing::have_tool("import") && plat::testing::have_tool("compare"),
                  "needs ImageMagick's import and compare");
  prueba::Proceso ejemplo({prueba::kEjemplo}, con_rasterizador_sin_hilos({{"NIVORA_SIMULATE_DEVICE_LOSS", "3"}}));
  const std::string window = buscar_ventana(ejemplo);
  ASSERT_FALSE(window.empty());
  comparar_con_golden(window, "ejemplo_1080x760.png");
  // At least five losses (some fifteen frames), however slowly a busy
  // machine draws them.
  for (int i = 0; i < 400 && avisos(ejemplo.errores()).size() < 5; ++i) std::this_thread::sleep_for(50ms);
  comparar_con_golden(window, "ejemplo_1080x760.png");
  xdo({"key", "--window", window, "Up"});
  EXPECT_TRUE(esperar_salida(ejemplo, "msg: incrementar\n"));
  std::this_thread::sleep_for(500ms);
  xdo({"keydown", "--window", window, "q"});
  const auto result = ejemplo.esperar(20s);
  soltar("q");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "msg: incrementar\nmsg: salir\nejemplo: contador=1\n");
  const auto lines = avisos(result.err);
  EXPECT_GE(lines.size(), 5u) << result.err;
  for (const auto& line : lines) EXPECT_EQ(line, kReconstruido + "0 secundaria/s).");
}

// Secondary windows opened and closed by the example's keys (which post the
// window commands): each shows the empty view, black; its keys reach the one
// model; it is counted in the rebuild notices while open; and a window wider
// than any texture is dropped with its notice (here the windowing library's
// own, whose limit is the software driver's largest texture).
TEST(Ejemplo, SecondaryWindowsShowBlackShareTheModelAndAreCountedInTheRebuild) {
  requerir_x11();
  REQUIRE_OR_SKIP(plat::testing::have_tool("import") && plat::testing::have_tool("compare"),
                  "needs ImageMagick's import and compare");
  prueba::Proceso ejemplo({prueba::kEjemplo}, con_rasterizador_sin_hilos({{"NIVORA_SIMULATE_DEVICE_LOSS", "3"}}));
  const std::string main_window = buscar_ventana(ejemplo);
  ASSERT_FALSE(main_window.empty());
  xdo({"key", "--window", main_window, "v"});
  const std::string secondary = buscar_ventana_llamada(ejemplo, "secundaria 1");
  ASSERT_FALSE(secondary.empty()) << "no secondary window appeared";
  const auto info = plat::testing::run_tool({"xwininfo", "-id", secondary});
  EXPECT_NE(info.out.find("Width: 320\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Height: 240\n"), std::string::npos) << info.out;
  comparar_con_golden(secondary, "secundaria_320x240.png");
  xdo({"key", "--window", secondary, "Up"});
  EXPECT_TRUE(esperar_salida(ejemplo, "msg: incrementar\n"));
  std::this_thread::sleep_for(1s);  // losses while it is open
  xdo({"key", "--window", main_window, "x"});
  EXPECT_TRUE(esperar_salida(ejemplo, "msg: cerrar ventana\n"));
  std::string still_open = "x";
  for (int i = 0; i < 40 && !still_open.empty(); ++i) still_open = buscar_ventana_llamada(ejemplo, "secundaria", 1);
  EXPECT_TRUE(still_open.empty());
  xdo({"key", "--window", main_window, "g"});
  EXPECT_TRUE(esperar_salida(ejemplo, "msg: abrir ventana 20000x50\n"));
  EXPECT_TRUE(buscar_ventana_llamada(ejemplo, "secundaria", 10).empty());
  xdo({"keydown", "--window", main_window, "q"});
  const auto result = ejemplo.esperar(20s);
  soltar("q");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "msg: abrir ventana 320x240\nmsg: incrementar\nmsg: cerrar ventana\nmsg: abrir ventana 20000x50\n"
            "msg: salir\nejemplo: contador=1\n");
  int with_one = 0;
  int too_wide = 0;
  for (const auto& line : avisos(result.err)) {
    if (line == kReconstruido + "1 secundaria/s).") ++with_one;
    else if (line == "open_window: no pude crear la ventana: SDL window: Window is too large.")
      ++too_wide;
    else EXPECT_EQ(line, kReconstruido + "0 secundaria/s).");
  }
  EXPECT_GE(with_one, 3) << result.err;
  EXPECT_EQ(too_wide, 1) << result.err;
}

}  // namespace
