// The whole game as a player runs it, under Xvfb: the program with a private
// home and data folder, the RFC 8032 test-1 identity and the date 20250101,
// driven by xdotool, looked at through screenshots, its clipboard read with
// xclip, its match file checked by the verification tool and, separately, by
// b3sum and openssl.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "apoyo.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/base/hex.hpp"
#include "plat/compact/compact.hpp"
#include "plat/crash_testing/crash_testing.hpp"
#include "plat/fsnotify/fsnotify.hpp"
#include "plat/testing/testing.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_nivora/camara.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"
#include "tolvex_garuna_nivora/vista.hpp"
#include "ventana.hpp"
#include "verificador.hpp"

extern char** environ;

namespace tolvex_garuna_nivora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace prueba;
using plat::testing::run_tool;

const bool SIN_FUENTES_DEL_SISTEMA = (plat::testing::use_no_system_fonts(), true);

constexpr std::string_view ID_RFC8032 = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view CLAVE_RFC8032 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const std::string ARCHIVO_DEL_DIA = "tolvex-garuna-20250101.obj";

using Entorno = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where the program's standard output goes.
enum class Salida : std::uint8_t {
  Archivo = 0,    // a file the test reads
  Cerrada = 1,    // started without descriptor 1
  SinLector = 2,  // a pipe whose reading end is already closed
};

struct Fin {
  int estado = -1;  // exit status; 128 + signal when killed by one; -1 never ended
  std::string out;
  std::string err;
};

std::string leer_texto(const fs::path& archivo) {
  const auto bytes = leer(archivo);
  return {bytes.begin(), bytes.end()};
}

// Polls `listo` until it holds or `limite` has passed; whether it held. The
// game answers within a frame or two, but a loaded machine may hold it back
// for seconds: a test waits for what it counts on, never for a fixed time.
template <class F>
bool esperar_que(F&& listo, std::chrono::milliseconds limite = 30s) {
  const auto hasta = std::chrono::steady_clock::now() + limite;
  while (!listo()) {
    if (std::chrono::steady_clock::now() >= hasta) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Lets go of every key the display holds down; the names of those it let go.
// xdotool types into the focused window through XTEST: a press whose release
// never reached the display stays down there, repeating into every later
// window.
std::vector<std::string> soltar_teclas() {
  const auto r = run_tool({plat::testing::beside_test_binary(SOLTAR_TECLAS_BIN).string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> sueltas;
  std::istringstream lineas(r.out);
  for (std::string linea; std::getline(lineas, linea);) sueltas.push_back(linea);
  return sueltas;
}

// The game as a child process in `carpeta`, with every NIVORA_* switch unset
// and `cambios` applied to the environment.
class Programa {
 public:
  // `antes`: a program the game is started through (setpriv, to drop privileges).
  Programa(const fs::path& carpeta, std::vector<std::string> argumentos, const Entorno& cambios,
           Salida salida = Salida::Archivo, const std::vector<std::string>& antes = {})
      : out_(carpeta / (".salida-" + std::to_string(++lanzados_))),
        err_(carpeta / (".errores-" + std::to_string(lanzados_))) {
    Entorno entorno;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entrada = *e;
      const std::string_view nombre = entrada.substr(0, entrada.find('='));
      if (nombre.starts_with("NIVORA_")) entorno.emplace_back(std::string(nombre), std::nullopt);
    }
    entorno.insert(entorno.end(), cambios.begin(), cambios.end());
    argumentos.insert(argumentos.begin(), plat::testing::beside_test_binary(JUEGO_BIN).string());
    argumentos.insert(argumentos.begin(), antes.begin(), antes.end());

    int tubo[2] = {-1, -1};
    plat::testing::ChildStream out = plat::testing::ChildStream::to_file(out_);
    if (salida == Salida::Cerrada) out = plat::testing::ChildStream::closed();
    if (salida == Salida::SinLector) {
      EXPECT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
      out = plat::testing::ChildStream::to_descriptor(tubo[1]);
    }
    pid_ = plat::testing::spawn_with_environment({.argv = std::move(argumentos),
                                                  .environment = std::move(entorno),
                                                  .working_folder = carpeta,
                                                  .out = out,
                                                  .err = plat::testing::ChildStream::to_file(err_)})
               .value_or(-1);
    if (tubo[0] >= 0) {
      ::close(tubo[0]);
      ::close(tubo[1]);
    }
  }
  ~Programa() {
    if (pid_ > 0 && !terminado_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Programa(const Programa&) = delete;
  Programa& operator=(const Programa&) = delete;

  [[nodiscard]] int pid() const { return pid_; }
  [[nodiscard]] std::string salida() const { return leer_texto(out_); }
  // Whether the program is still running (an ended one is left to esperar).
  [[nodiscard]] bool en_marcha() const {
    if (pid_ <= 0 || terminado_) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  Fin esperar(std::chrono::milliseconds limite = 30s) {
    Fin fin;
    if (pid_ <= 0) return fin;
    const auto estado = plat::testing::wait_or_kill(pid_, limite);
    terminado_ = true;
    if (!estado) return fin;
    if (WIFEXITED(*estado)) fin.estado = WEXITSTATUS(*estado);
    if (WIFSIGNALED(*estado)) fin.estado = 128 + WTERMSIG(*estado);
    fin.out = leer_texto(out_);
    fin.err = leer_texto(err_);
    return fin;
  }

 private:
  // Streams of their own for each program, two of which may share a folder
  // (a shorter summary written over another's would leave its tail).
  static inline int lanzados_ = 0;
  fs::path out_;
  fs::path err_;
  pid_t pid_ = -1;
  bool terminado_ = false;
};

bool hay_pantalla() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

void requerir_pantalla() {
  REQUIRE_OR_SKIP(hay_pantalla(), "needs an X display (run under xvfb-run)");
  for (const char* herramienta : {"xdotool", "import", "xclip", "b3sum", "openssl"}) {
    REQUIRE_OR_SKIP(plat::testing::have_tool(herramienta), std::string("needs ") + herramienta + " (scripts/setup)");
  }
}

// An 8-bit colour as the screen shows it.
struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

Rgb rgb_de(const plat::scene::Color& c) {
  const auto canal = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {canal(c.r), canal(c.g), canal(c.b)};
}

bool parecido(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// The background of the window in suit `traje`.
Rgb fondo(std::size_t traje) { return rgb_de(TRAJES[traje].tema.tonos[0]); }

// Which suit has `color` for its background, for messages.
std::string de_que_traje(const Rgb& color) {
  for (std::size_t traje = 0; traje < TRAJES.size(); ++traje)
    if (parecido(color, fondo(traje))) return "suit " + std::to_string(traje);
  return "no suit";
}

// The running game's window and what a player does to it.
class Ventana {
 public:
  // The program's window, once its first frame is on the screen.
  Ventana(const Programa& programa, fs::path carpeta) : carpeta_(std::move(carpeta)) {
    for (int i = 0; i < 400 && id_.empty(); ++i) {
      const auto r = run_tool({"xdotool", "search", "--all", "--pid", std::to_string(programa.pid()), "--onlyvisible",
                               "--name", "garuna"});
      if (r.exit_code == 0 && !r.out.empty()) id_ = r.out.substr(0, r.out.find('\n'));
      else std::this_thread::sleep_for(50ms);
    }
    // The first frame: the window's corner in the first suit's background.
    lista_ = !id_.empty() && esperar_color(4, 4, fondo(0));
  }
  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] bool lista() const { return lista_; }

  // A screenshot, the window raised first (windows of tests running beside
  // this one may cover it).
  std::optional<plat::raster::RgbaImage> foto() const {
    const fs::path png = carpeta_ / ".foto.png";
    if (run_tool({"xdotool", "windowraise", id_}).exit_code != 0) return std::nullopt;
    std::this_thread::sleep_for(100ms);
    if (run_tool({"import", "-window", id_, "-depth", "8", "PNG32:" + png.string()}).exit_code != 0)
      return std::nullopt;
    auto imagen = nivora_widget_testing::read_png(png);
    if (!imagen) return std::nullopt;
    return std::move(*imagen);
  }

  static Rgb pixel(const plat::raster::RgbaImage& imagen, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * imagen.width + x) * 4;
    return {imagen.pixels[i], imagen.pixels[i + 1], imagen.pixels[i + 2]};
  }

  // Waits until the window shows `color` at (x, y).
  bool esperar_color(std::uint32_t x, std::uint32_t y, const Rgb& color, Rgb* visto = nullptr) const {
    for (int i = 0; i < 100; ++i) {
      if (const auto imagen = foto(); imagen && imagen->width > x && imagen->height > y) {
        const Rgb c = pixel(*imagen, x, y);
        if (visto) *visto = c;
        if (parecido(c, color)) return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // Waits until the window shows `esperada` within `caja`: at most one pixel
  // in 50 differs (the count of those that differ goes to `distintos`).
  bool esperar_imagen(const plat::raster::RgbaImage& esperada, const nivora_widget_testing::Rect& caja,
                      int* distintos = nullptr) const {
    const auto x0 = static_cast<std::uint32_t>(caja.x), y0 = static_cast<std::uint32_t>(caja.y);
    const auto x1 = static_cast<std::uint32_t>(caja.x + caja.w), y1 = static_cast<std::uint32_t>(caja.y + caja.h);
    int ultimo = static_cast<int>(caja.w * caja.h);
    const bool vista = esperar_que([&] {
      const auto imagen = foto();
      if (!imagen || imagen->width < x1 || imagen->height < y1) return false;
      ultimo = 0;
      for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) ultimo += parecido(pixel(*imagen, x, y), pixel(esperada, x, y)) ? 0 : 1;
      return ultimo <= static_cast<int>(caja.w * caja.h / 50);
    });
    if (distintos) *distintos = ultimo;
    return vista;
  }

  bool tecla(const std::string& nombre) const {
    return run_tool({"xdotool", "key", "--window", id_, nombre}).exit_code == 0;
  }
  // xdotool steps in pairs, each a command and its key ("keydown", "shift",
  // "keyup", "shift", ...), all sent to the window in one call.
  bool pulsar(const std::vector<std::string>& pasos) const {
    std::vector<std::string> args{"xdotool"};
    for (std::size_t i = 0; i + 1 < pasos.size(); i += 2)
      args.insert(args.end(), {pasos[i], "--window", id_, pasos[i + 1]});
    return run_tool(args).exit_code == 0;
  }
  // The key that ends the game, pressed after the steps `antes` in the same
  // call: the press must reach the window. The release goes to the window if
  // it is still there (a window closed by then is no failure), and to the
  // display itself in any case: a window that lost the focus on its way out
  // is sent the release as an event, which leaves the press down in the
  // display. The display drops the release of a key that is not down.
  bool tecla_que_cierra(const std::string& nombre, std::vector<std::string> antes = {}) const {
    antes.insert(antes.end(), {"keydown", nombre});
    const bool pulsada = pulsar(antes);
    (void)run_tool({"xdotool", "keyup", "--window", id_, nombre});
    EXPECT_EQ(run_tool({"xdotool", "keyup", nombre}).exit_code, 0);
    return pulsada;
  }
  bool clic(float x, float y, int boton = 1) const {
    if (run_tool({"xdotool", "windowraise", id_}).exit_code != 0) return false;
    return run_tool({"xdotool", "mousemove", "--window", id_, std::to_string(std::lround(x)),
                     std::to_string(std::lround(y)), "click", std::to_string(boton)})
               .exit_code == 0;
  }
  bool cerrar() const { return run_tool({plat::testing::beside_test_binary(CERRAR_VENTANA_BIN).string(), id_}).exit_code == 0; }

 private:
  fs::path carpeta_;
  std::string id_;
  bool lista_ = false;
};

// Quits with q and waits for the end.
Fin salir(Programa& juego, const Ventana& v) {
  EXPECT_TRUE(v.tecla_que_cierra("q"));
  return juego.esperar();
}

// A private home for each run: the data folder, the working folder.
class JuegoE2E : public testing::Test {
 protected:
  fs::path carpeta() const { return raiz_.path() / "juego"; }
  fs::path datos() const { return raiz_.path() / "datos"; }
  fs::path historial() const { return datos() / "tolvex" / "historial.obj"; }
  // Where the model a test plays beside the game keeps its history.
  fs::path historial_espejo() const { return raiz_.path() / "espejo" / "datos" / "tolvex" / "historial.obj"; }

  void SetUp() override {
    // No key is down when a test starts, whatever an earlier program left.
    if (hay_pantalla()) (void)soltar_teclas();
    fs::create_directories(carpeta());
    fs::create_directories(raiz_.path() / "casa");
    // The model a test plays beside the game saves its match under the same
    // relative name as the game does (the name shows on screen), and its
    // history: into a folder of its own, not the one the tests were started
    // from nor the person's own data folder.
    fs::create_directories(raiz_.path() / "espejo");
    espejo_.emplace(raiz_.path() / "espejo");
  }
  void TearDown() override {
    espejo_.reset();
    // Nor when it ends: every key it pressed has been let go.
    if (hay_pantalla()) {
      std::string sueltas;
      for (const auto& tecla : soltar_teclas()) sueltas += " " + tecla;
      EXPECT_EQ(sueltas, "") << "keys left down in the display";
    }
  }

  Entorno entorno(std::optional<std::string> id = std::string(ID_RFC8032)) const {
    return {{"HOME", (raiz_.path() / "casa").string()},
            {"XDG_DATA_HOME", datos().string()},
            {"XDG_CONFIG_HOME", std::nullopt},
            {"TOLVEX_ID", std::move(id)},
            {"TEMBRA_ID", std::nullopt},
            {"TEMBRA_PASSPHRASE", std::nullopt},
            // Mesa's rasteriser threads outlive the program's exit, where
            // LeakSanitizer's check trips over them: one thread draws alike.
            {"LP_NUM_THREADS", "0"}};
  }

  std::unique_ptr<Programa> lanzar(std::vector<std::string> mas = {}, Salida salida = Salida::Archivo) const {
    std::vector<std::string> argumentos{"--date", "20250101"};
    argumentos.insert(argumentos.end(), mas.begin(), mas.end());
    return std::make_unique<Programa>(carpeta(), std::move(argumentos), entorno(), salida);
  }

  // The model the game starts with, for finding things on its screen.
  Modelo del_dia() const { return Modelo::nuevo(FECHA, identidad(), ARCHIVO_DEL_DIA); }

  static std::string resumen(std::uint32_t ganados, std::uint64_t puntaje, const std::string& guardado,
                             const std::string& archivo) {
    return "pisos ganados " + std::to_string(ganados) + "   puntaje " + std::to_string(puntaje) + "\n" +
           "score firmado en " + guardado + "\n" + "verificalo con: tolvex-garuna-verify " + archivo + "\n";
  }

 private:
  plat::testing::TempDir raiz_{"juego-e2e"};
  std::optional<CarpetaActiva> espejo_;
};

// Where on the window a click plays move `jugada` on the flat board of `m`.
std::optional<std::pair<float, float>> punto_de_jugada(const Modelo& m, Jugada jugada) {
  nivora_widget_testing::Montaje montaje(view(m), 1080, 760);
  for (float y = 10; y < 730; y += 8) {
    for (float x = 10; x < 700; x += 8) {
      const auto msg = montaje.click(x, y);
      if (msg && msg->as<Msg>() == Msg(Msg::Jugar{jugada})) return std::pair{x, y};
    }
  }
  return std::nullopt;
}

// Where on the window a click yields a message `buscado` accepts on the view
// of `m`.
template <class F>
std::optional<std::pair<float, float>> punto_que(const Modelo& m, F&& buscado) {
  nivora_widget_testing::Montaje montaje(view(m), 1080, 760);
  for (float y = 4; y < 756; y += 8) {
    for (float x = 4; x < 1076; x += 8) {
      const auto dado = montaje.click(x, y);
      if (dado && buscado(dado->as<Msg>())) return std::pair{x, y};
    }
  }
  return std::nullopt;
}

// Where on the window a click yields `msg` on the view of `m`.
std::optional<std::pair<float, float>> punto_de(const Modelo& m, const Msg& msg) {
  return punto_que(m, [&](const Msg& dado) { return dado == msg; });
}

// The box of the text `texto` on the main view of `m`.
std::optional<nivora_widget_testing::Rect> caja_de_texto(const Modelo& m, std::string_view texto) {
  nivora_widget_testing::Montaje montaje(view(m), 1080, 760);
  const auto nodos = montaje.find([&](const auto& n) { return n.text && n.text->text == texto; });
  if (nodos.empty()) return std::nullopt;
  return montaje.rect(nodos.front());
}

// The box around the pop-up `m` shows: around every text in it.
std::optional<nivora_widget_testing::Rect> caja_de_la_capa(const Modelo& m) {
  auto capa = overlay(m, 1080, 760);
  if (!capa) return std::nullopt;
  nivora_widget_testing::Montaje montaje(std::move(*capa), 1080, 760);
  std::optional<nivora_widget_testing::Rect> caja;
  for (const std::size_t i : montaje.find([](const auto& n) { return n.text.has_value(); })) {
    const auto r = montaje.rect(i);
    if (!caja) caja = r;
    const float x1 = std::max(caja->x + caja->w, r.x + r.w), y1 = std::max(caja->y + caja->h, r.y + r.h);
    caja->x = std::min(caja->x, r.x);
    caja->y = std::min(caja->y, r.y);
    caja->w = x1 - caja->x;
    caja->h = y1 - caja->y;
  }
  return caja;
}

// The window's corner as `m` shows it: the background, darkened while a
// pop-up's backdrop covers the window.
Rgb esquina(const Modelo& m) { return Ventana::pixel(ventana(m), 4, 4); }

// Where on the window a click on the isometric board of `m` plays `jugada`.
std::optional<std::pair<float, float>> punto_del_tablero(const Modelo& m, Jugada jugada) {
  nivora_widget_testing::Montaje montaje(view(m), 1080, 760);
  for (float y = 10; y < 730; y += 4) {
    for (float x = 10; x < 660; x += 4) {
      const auto dado = montaje.click(x, y);
      if (!dado) continue;
      const Msg msg = dado->as<Msg>();
      const auto* toque = msg.como<Msg::Tocar>();
      if (toque &&
          iso::tocar(m.camara, m.motor().actual.jugador, toque->x, toque->y, toque->ancho, toque->alto) == jugada)
        return std::pair{x, y};
    }
  }
  return std::nullopt;
}

// The first three moves the day's world accepts, trying up, down, left,
// right and wait in that order.
std::vector<Jugada> tres_jugadas() {
  auto sesion = SesionGaruna::con_garuna(FECHA, identidad().bytes(), garuna_del_dia(FECHA));
  std::vector<Jugada> jugadas;
  while (jugadas.size() < 3) {
    for (std::uint8_t j = 0; j <= 4; ++j) {
      if (sesion.jugar(Jugada{j}) == tolvex_garuna_core::partida::Resultado::Aceptada) {
        jugadas.push_back(Jugada{j});
        break;
      }
    }
  }
  return jugadas;
}

const char* const TECLAS[] = {"Up", "Down", "Left", "Right", "space"};

// The match file checked with tools that share no code with the game: the
// genesis root and every entry digest by b3sum, every signature by openssl
// under the RFC 8032 test-1 public key.
void comprobar_por_fuera(const std::vector<std::uint8_t>& bytes, const fs::path& carpeta) {
  const auto b3 = [&](const std::vector<std::uint8_t>& datos) {
    escribir(carpeta / ".b3", datos);
    const auto r = run_tool({"b3sum", "--no-names", (carpeta / ".b3").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out.substr(0, 64);
  };
  const auto hex = [](std::span<const std::uint8_t> b) { return plat::testing::hex(b); };
  // version 1, date 20250101 as a 4-byte varint, the seed as a 9-byte varint.
  constexpr std::size_t AUTOR = 1 + 4 + 9;
  ASSERT_GE(bytes.size(), AUTOR + 33);
  EXPECT_EQ(hex(std::span(bytes).subspan(AUTOR, 32)), CLAVE_RFC8032);
  const std::size_t n = bytes[AUTOR + 32];
  ASSERT_EQ(bytes.size(), AUTOR + 33 + n * 100);

  // The genesis message: tag, version, date, seed, little-endian.
  std::vector<std::uint8_t> genesis;
  for (const char c : std::string_view("tolvex-garuna:genesis:1")) genesis.push_back(static_cast<std::uint8_t>(c));
  genesis.push_back(1);
  genesis.push_back(0);
  for (int i = 0; i < 4; ++i) genesis.push_back(static_cast<std::uint8_t>(FECHA >> (8 * i)));
  for (int i = 0; i < 8; ++i) genesis.push_back(static_cast<std::uint8_t>(garuna_del_dia(FECHA) >> (8 * i)));
  std::string previo = b3(genesis);

  std::vector<std::uint8_t> clave_der{0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
  clave_der.insert(clave_der.end(), bytes.begin() + AUTOR, bytes.begin() + AUTOR + 32);
  escribir(carpeta / ".clave.der", clave_der);
  for (std::size_t e = 0; e < n; ++e) {
    SCOPED_TRACE(e);
    const std::size_t at = AUTOR + 33 + e * 100;
    ASSERT_EQ(bytes[at], e);  // seq
    EXPECT_EQ(hex(std::span(bytes).subspan(at + 1, 32)), previo);
    ASSERT_EQ(bytes[at + 33], 1);  // one payload byte
    ASSERT_EQ(bytes[at + 35], 64);
    std::vector<std::uint8_t> entrada{static_cast<std::uint8_t>(e), 0, 0, 0, 0, 0, 0, 0};
    entrada.insert(entrada.end(), bytes.begin() + static_cast<long>(at + 1), bytes.begin() + static_cast<long>(at + 33));
    entrada.push_back(bytes[at + 34]);
    const std::string resumen = b3(entrada);
    escribir(carpeta / ".resumen", plat::testing::from_hex(resumen));
    escribir(carpeta / ".firma", {bytes.begin() + static_cast<long>(at + 36), bytes.begin() + static_cast<long>(at + 100)});
    const auto r = run_tool({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", (carpeta / ".clave.der").string(),
                             "-keyform", "DER", "-rawin", "-in", (carpeta / ".resumen").string(), "-sigfile",
                             (carpeta / ".firma").string()});
    EXPECT_NE((r.out + r.err).find("Signature Verified Successfully"), std::string::npos) << r.out << r.err;
    previo = resumen;
  }
}

TEST_F(JuegoE2E, QuittingAtOncePrintsTheSummaryAndWritesNoHistory) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const Fin fin = salir(*juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  const auto bytes = leer(carpeta() / ARCHIVO_DEL_DIA);
  EXPECT_EQ(fin.out, resumen(0, 0, ARCHIVO_DEL_DIA + " · 0 jugadas · " + std::to_string(bytes.size()) + " bytes",
                             ARCHIVO_DEL_DIA));
  EXPECT_FALSE(fs::exists(historial()));
}

TEST_F(JuegoE2E, ThreeMovesAreSignedIntoAFileBothCheckersAccept) {
  requerir_pantalla();
  auto juego = lanzar({"--out", "tres.obj"});
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  for (const Jugada j : tres_jugadas()) {
    ASSERT_TRUE(v.tecla(TECLAS[static_cast<std::size_t>(j)]));
    std::this_thread::sleep_for(150ms);
  }
  ASSERT_TRUE(v.tecla_que_cierra("Escape"));
  const Fin fin = juego->esperar();
  EXPECT_EQ(fin.estado, 0) << fin.err;
  const auto bytes = leer(carpeta() / "tres.obj");
  EXPECT_EQ(bytes.size(), 347u);
  EXPECT_EQ(fin.out, resumen(0, 0, "tres.obj · 3 jugadas · 347 bytes", "tres.obj"));

  const auto r = run_tool({plat::testing::beside_test_binary(VERIFY_BIN).string(), (carpeta() / "tres.obj").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("jugadas 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("autor " + std::string(CLAVE_RFC8032) + "\n"), std::string::npos) << r.out;
  comprobar_por_fuera(bytes, carpeta());
}

// The quit key pressed right after the move that wins a floor, while that
// move's files may still be being written: the game ends with the whole
// match file, the one the same moves sign headless.
TEST_F(JuegoE2E, AQuitRightAfterAWinLeavesTheWholeMatchFile) {
  requerir_pantalla();
  auto juego = lanzar({"--out", "gana.obj"});
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  Modelo m = del_dia();
  const auto ganan = jugadas_que_ganan(m.sesion.garuna, 0);
  for (std::size_t i = 0; i + 1 < ganan.size(); ++i) {
    ASSERT_TRUE(v.tecla(TECLAS[static_cast<std::size_t>(ganan[i])]));
    std::this_thread::sleep_for(150ms);
  }
  for (const Jugada j : ganan) m = enviar(std::move(m), Msg::Jugar{j});
  ASSERT_EQ(m.motor().ganados, 1u);
  // The winning move and the quit in one go.
  const std::string ultima = TECLAS[static_cast<std::size_t>(ganan.back())];
  ASSERT_TRUE(v.tecla_que_cierra("Escape", {"keydown", ultima, "keyup", ultima}));
  const Fin fin = juego->esperar();
  EXPECT_EQ(fin.estado, 0) << fin.err;
  const auto bytes = leer(carpeta() / "gana.obj");
  using tolvex_garuna_core::partida::PartidaFirmada;
  EXPECT_EQ(bytes, PartidaFirmada::desde_log(m.sesion.dia, m.sesion.garuna, m.sesion.escritor.log()).bytes());
  EXPECT_EQ(fin.out, resumen(1, 1000 + m.motor().bonus,
                             "gana.obj · " + std::to_string(ganan.size()) + " jugadas · " +
                                 std::to_string(bytes.size()) + " bytes",
                             "gana.obj"));
}

TEST_F(JuegoE2E, RestartsUntilTheMatchIsOverShowTheEndAndKeepTheHistoryEmpty) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  // The turns run out after twelve restarts of 10 turns each.
  Modelo m = del_dia();
  int reinicios = 0;
  while (!m.motor().terminado && reinicios < 40) {
    m = enviar(std::move(m), Msg::Jugar{Jugada::Reiniciar});
    ASSERT_TRUE(v.tecla("r"));
    ++reinicios;
    std::this_thread::sleep_for(60ms);
  }
  ASSERT_TRUE(m.motor().terminado);
  for (int i = 0; i < 60; ++i) m = enviar(std::move(m), Msg::Tick{});

  // The end banner, where the model that went the same way shows it.
  const auto aviso = aviso_de_ventana(m);
  ASSERT_TRUE(aviso);
  nivora_widget_testing::Montaje montaje(view(m), 1080, 760);
  const auto nodos = montaje.find([&](const auto& n) { return n.text && n.text->text == aviso->texto; });
  ASSERT_FALSE(nodos.empty()) << aviso->texto;
  const auto caja = montaje.rect(nodos.front());
  // The banner's box: the screen and the offscreen render of the same model
  // agree, once the game has played every restart and let the end settle.
  int distintos = 0;
  EXPECT_TRUE(v.esperar_imagen(ventana(m), caja, &distintos)) << aviso->texto << ": " << distintos << " pixels differ";

  const Fin fin = salir(*juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  // The day's world is not in the history, so each restart wrote it empty;
  // the model played beside the game did the same in its own folder.
  EXPECT_EQ(leer(historial()), plat::compact::to_bytes(Historial{}));
  EXPECT_EQ(leer(historial_espejo()), plat::compact::to_bytes(Historial{}));
  EXPECT_TRUE(fin.out.starts_with("pisos ganados 0   puntaje 0\n")) << fin.out;
}

TEST_F(JuegoE2E, TheSuitKeyChangesTheBackground) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  for (std::size_t traje : {1u, 2u, 0u}) {
    ASSERT_NE(fondo(traje), fondo((traje + 2) % 3));
    ASSERT_TRUE(v.tecla("t"));
    Rgb visto;
    EXPECT_TRUE(v.esperar_color(4, 4, fondo(traje), &visto)) << traje << ": " << visto << " for " << fondo(traje);
  }
  EXPECT_EQ(salir(*juego, v).estado, 0);
}

// After each resize the window shows the whole frame at its new size: the
// same picture as once every pixel has been drawn again (the suit key
// pressed three times goes round to the same suit). The player's figure
// moves on its own in between: the pixels that differ must lie within one
// box the size of a figure, where a frame drawn in part leaves them all
// over the window.
TEST_F(JuegoE2E, AfterEachResizeTheWindowShowsTheWholeFrame) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  // Wholly on the screen at every size, for the screenshots.
  ASSERT_EQ(run_tool({"xdotool", "windowmove", v.id(), "0", "0"}).exit_code, 0);
  const Modelo m = del_dia();
  for (const auto& [ancho, alto] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1260, 980}, {700, 500}, {1080, 760}}) {
    ASSERT_EQ(run_tool({"xdotool", "windowsize", v.id(), std::to_string(ancho), std::to_string(alto)}).exit_code, 0);
    std::optional<plat::raster::RgbaImage> tras_resize;
    for (int i = 0; i < 50 && !(tras_resize && tras_resize->width == ancho && tras_resize->height == alto); ++i)
      tras_resize = v.foto();
    ASSERT_TRUE(tras_resize && tras_resize->width == ancho && tras_resize->height == alto) << ancho << "x" << alto;
    // The game has taken the new size once the far corner shows what the
    // model shows there at that size.
    const nivora_widget_testing::Montaje al_tamano(view(m), static_cast<float>(ancho), static_cast<float>(alto));
    const Rgb rincon = Ventana::pixel(al_tamano.render(ancho, alto, Color{0, 0, 0, 1}), ancho - 4, alto - 4);
    Rgb visto;
    ASSERT_TRUE(v.esperar_color(ancho - 4, alto - 4, rincon, &visto)) << ancho << "x" << alto << ": " << visto;
    std::this_thread::sleep_for(300ms);
    tras_resize = v.foto();
    for (std::size_t traje : {1u, 2u, 0u}) {
      ASSERT_TRUE(v.tecla("t"));
      ASSERT_TRUE(v.esperar_color(4, 4, fondo(traje), &visto))
          << traje << ": " << visto << ", the background of " << de_que_traje(visto);
    }
    std::this_thread::sleep_for(300ms);
    const auto entero = v.foto();
    ASSERT_TRUE(tras_resize && entero && entero->width == ancho && entero->height == alto);
    std::uint32_t x0 = ancho, y0 = alto, x1 = 0, y1 = 0;
    for (std::uint32_t y = 0; y < alto; ++y)
      for (std::uint32_t x = 0; x < ancho; ++x)
        if (!parecido(Ventana::pixel(*tras_resize, x, y), Ventana::pixel(*entero, x, y))) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x + 1);
          y1 = std::max(y1, y + 1);
        }
    if (x1 > x0) {
      EXPECT_LE(x1 - x0, 100u) << ancho << "x" << alto << ": differs from x " << x0 << " to " << x1;
      EXPECT_LE(y1 - y0, 100u) << ancho << "x" << alto << ": differs from y " << y0 << " to " << y1;
    }
  }
  EXPECT_EQ(salir(*juego, v).estado, 0);
}

TEST_F(JuegoE2E, AClickOnANeighbourCellOfTheFlatBoardPlaysThatMove) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  ASSERT_TRUE(v.tecla("i"));
  Modelo m = enviar(del_dia(), Msg::Vista{});
  const Jugada jugada = tres_jugadas().front();
  const auto punto = punto_de_jugada(m, jugada);
  ASSERT_TRUE(punto) << static_cast<int>(jugada);
  // The click counts on the flat board being on the screen: its key help shows.
  const auto ayuda = caja_de_texto(m, ayuda_de_teclas(false));
  ASSERT_TRUE(ayuda);
  ASSERT_TRUE(v.esperar_imagen(ventana(m), *ayuda)) << "the flat board did not show";
  ASSERT_TRUE(v.clic(punto->first, punto->second));
  esperar_que([&] { return fs::exists(carpeta() / ARCHIVO_DEL_DIA); });
  ASSERT_TRUE(fs::exists(carpeta() / ARCHIVO_DEL_DIA)) << "the click played no move";
  const Fin fin = salir(*juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_NE(fin.out.find(" · 1 jugadas · "), std::string::npos) << fin.out;
}

// On the isometric board a click on the cell beside the player plays the move
// toward it, and a drag that starts on such a cell plays nothing (it turns the
// camera): the runtime drops a click once the pointer moves past its click
// tolerance.
TEST_F(JuegoE2E, AClickBesideThePlayerPlaysAndADragFromThereDoesNot) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const auto jugadas = tres_jugadas();
  Modelo m = del_dia();
  const auto clic = punto_del_tablero(m, jugadas[0]);
  ASSERT_TRUE(clic) << static_cast<int>(jugadas[0]);
  ASSERT_TRUE(v.clic(clic->first, clic->second));
  esperar_que([&] { return fs::exists(carpeta() / ARCHIVO_DEL_DIA); });
  ASSERT_TRUE(fs::exists(carpeta() / ARCHIVO_DEL_DIA)) << "the click played no move";

  m = enviar(std::move(m), Msg::Jugar{jugadas[0]});
  const auto desde = punto_del_tablero(m, jugadas[1]);
  ASSERT_TRUE(desde) << static_cast<int>(jugadas[1]);
  const auto x = [](float f) { return std::to_string(std::lround(f)); };
  std::vector<std::string> arrastre{"xdotool",       "mousemove",      "--window",  v.id(),
                                    x(desde->first), x(desde->second), "mousedown", "1"};
  for (int paso = 1; paso <= 8; ++paso) {
    for (const char* a : {"mousemove", "--window"}) arrastre.emplace_back(a);
    arrastre.push_back(v.id());
    arrastre.push_back(x(desde->first + 5.0f * static_cast<float>(paso)));
    arrastre.push_back(x(desde->second));
  }
  arrastre.insert(arrastre.end(), {"mouseup", "1"});
  ASSERT_EQ(run_tool({"xdotool", "windowraise", v.id()}).exit_code, 0);
  ASSERT_EQ(run_tool(arrastre).exit_code, 0);
  std::this_thread::sleep_for(500ms);
  const Fin fin = salir(*juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_NE(fin.out.find(" · 1 jugadas · "), std::string::npos) << fin.out;
}

TEST_F(JuegoE2E, TheNextWorldIsRecordedAndItsFileAppearsWithItsFirstMove) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const Modelo m = del_dia();
  nivora_widget_testing::Montaje montaje(view(m), 1080, 760);
  const auto boton = montaje.with_label("siguiente");
  ASSERT_TRUE(boton);
  const auto r = montaje.rect(*boton);
  ASSERT_TRUE(v.clic(r.x + r.w / 2, r.y + r.h / 2));
  esperar_que([&] { return fs::exists(historial()); });
  ASSERT_TRUE(fs::exists(historial()));
  const std::uint64_t siguiente = garuna_siguiente(garuna_del_dia(FECHA));
  const auto historia = Historial::cargar_de(historial());
  ASSERT_EQ(historia.intentos.size(), 1u);
  EXPECT_EQ(historia.intentos.front().garuna, siguiente);
  EXPECT_EQ(historia.intentos.front().fecha, FECHA);

  const fs::path del_mundo = carpeta() / archivo_del_mundo(FECHA, siguiente);
  EXPECT_FALSE(fs::exists(del_mundo));
  ASSERT_TRUE(v.tecla("space"));
  esperar_que([&] { return fs::exists(del_mundo); });
  EXPECT_TRUE(fs::exists(del_mundo));
  EXPECT_EQ(salir(*juego, v).estado, 0);
}

TEST_F(JuegoE2E, SelectAllInTheSeedBoxMenuThenCopyPutsTheSeedOnTheClipboard) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  Modelo m = del_dia();
  nivora_widget_testing::Montaje principal(view(m), 1080, 760);
  const auto cajas = principal.with_role(nivora_compositor::view::SemanticRole::TextInput);
  ASSERT_EQ(cajas.size(), 1u);
  const auto caja = principal.rect(cajas.front());
  const float cx = caja.x + caja.w / 2;
  const float cy = caja.y + caja.h / 2;
  ASSERT_TRUE(v.clic(cx, cy, 3));

  // The menu the model shows after the same right click: its row `texto`.
  m.menu_abierto = true;
  m.ancla_menu = {cx, cy};
  const auto fila = [&](std::string_view texto) -> std::optional<nivora_widget_testing::Rect> {
    auto capa = overlay(m, 1080, 760);
    if (!capa) return std::nullopt;
    nivora_widget_testing::Montaje menu(std::move(*capa), 1080, 760);
    const auto hallados = menu.find([&](const auto& n) { return n.text && n.text->text == texto; });
    if (hallados.empty()) return std::nullopt;
    return menu.rect(hallados.front());
  };
  const auto todo = fila("Seleccionar todo");
  ASSERT_TRUE(todo);
  // Each click on a row waits for the menu on the screen (its backdrop
  // darkens the window), and the next right click for the menu closed.
  ASSERT_TRUE(v.esperar_color(4, 4, esquina(m))) << "the menu did not open";
  ASSERT_TRUE(v.clic(todo->x + todo->w / 2, todo->y + todo->h / 2));
  ASSERT_TRUE(v.esperar_color(4, 4, fondo(0))) << "the menu did not close";

  // The box keeps no focus from the menu: the copy is the menu's own row.
  ASSERT_TRUE(v.clic(cx, cy, 3));
  const auto copiar = fila("Copiar");
  ASSERT_TRUE(copiar);
  ASSERT_TRUE(v.esperar_color(4, 4, esquina(m))) << "the menu did not open again";
  ASSERT_TRUE(v.clic(copiar->x + copiar->w / 2, copiar->y + copiar->h / 2));
  std::string portapapeles;
  for (int i = 0; i < 50 && portapapeles != m.garuna(); ++i) {
    std::this_thread::sleep_for(100ms);
    portapapeles = run_tool({"xclip", "-o", "-selection", "clipboard"}).out;
  }
  EXPECT_EQ(portapapeles, m.garuna());
  EXPECT_EQ(salir(*juego, v).estado, 0);
}

// Escape with a pop-up open closes it, as a click on its backdrop does, and
// nothing else: the game plays on, q then quits with the match untouched.
// With none open Escape quits.
TEST_F(JuegoE2E, EscapeClosesAnOpenPopUpAndQuitsOnlyWithNoneOpen) {
  requerir_pantalla();
  const Modelo m = del_dia();
  const auto disparador = punto_que(m, [](const Msg& msg) { return msg.es<Msg::Niveles>(); });
  ASSERT_TRUE(disparador) << "no trigger of the level list";
  nivora_widget_testing::Montaje principal(view(m), 1080, 760);
  const auto cajas = principal.with_role(nivora_compositor::view::SemanticRole::TextInput);
  ASSERT_EQ(cajas.size(), 1u);
  const auto caja = principal.rect(cajas.front());
  struct Caso {
    const char* nombre;
    std::optional<std::pair<float, float>> abre;  // where a click opens the pop-up
    int boton;
  };
  const Caso casos[] = {
      {"the level list", disparador, 1},
      {"the seed box's edit menu", std::pair{caja.x + caja.w / 2, caja.y + caja.h / 2}, 3},
      {"nothing open", std::nullopt, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove(carpeta() / ARCHIVO_DEL_DIA);
    auto juego = lanzar();
    Ventana v(*juego, carpeta());
    ASSERT_TRUE(v.lista()) << "no window or no frame";
    Fin fin;
    if (c.abre) {
      const auto [x, y] = *c.abre;
      // The model as the game has it after the same click, and once Escape
      // has closed the pop-up again.
      const auto dado = c.boton == 1 ? principal.click(x, y) : principal.right_click(x, y);
      ASSERT_TRUE(dado);
      Modelo abierto = enviar(del_dia(), dado->as<Msg>());
      const auto capa = caja_de_la_capa(abierto);
      ASSERT_TRUE(capa) << "the click opens no pop-up";
      const Rgb oscura = esquina(abierto);
      ASSERT_NE(oscura, fondo(0));
      const Msg cierre = *cierre_del_overlay(abierto);
      const Modelo cerrado = enviar(std::move(abierto), cierre);
      ASSERT_FALSE(overlay(cerrado, 1080, 760));

      ASSERT_TRUE(v.clic(x, y, c.boton));
      ASSERT_TRUE(v.esperar_color(4, 4, oscura)) << "the pop-up did not open";
      // The pointer leaves the pop-up's box: what shows there once it has
      // closed carries no hover colour.
      ASSERT_EQ(run_tool({"xdotool", "mousemove", "--window", v.id(), "4", "4"}).exit_code, 0);
      ASSERT_TRUE(v.tecla("Escape"));
      int distintos = 0;
      EXPECT_TRUE(v.esperar_imagen(ventana(cerrado), *capa, &distintos))
          << "the pop-up still shows: " << distintos << " pixels differ";
      EXPECT_TRUE(v.esperar_color(4, 4, fondo(0))) << "the backdrop still shows";
      EXPECT_TRUE(juego->en_marcha()) << "Escape ended the game";
      fin = salir(*juego, v);
    } else {
      ASSERT_TRUE(v.tecla_que_cierra("Escape"));
      fin = juego->esperar();
    }
    EXPECT_EQ(fin.estado, 0) << fin.err;
    const auto bytes = leer(carpeta() / ARCHIVO_DEL_DIA);
    EXPECT_EQ(fin.out, resumen(0, 0, ARCHIVO_DEL_DIA + " · 0 jugadas · " + std::to_string(bytes.size()) + " bytes",
                               ARCHIVO_DEL_DIA));
  }
}

// A key pressed once acts once, however its keys are let go and however
// long the game waits after it: the keypad's period waits one turn, and
// Shift+"+" (Shift let go first) types one "+" into the seed box.
TEST_F(JuegoE2E, AKeyPressedOnceActsOnceEvenAfterAWait) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  ASSERT_TRUE(v.pulsar({"keydown", "KP_Decimal", "keyup", "KP_Decimal"}));
  esperar_que([&] { return fs::exists(carpeta() / ARCHIVO_DEL_DIA); });
  ASSERT_TRUE(fs::exists(carpeta() / ARCHIVO_DEL_DIA)) << "the keypad's period played no move";

  nivora_widget_testing::Montaje principal(view(del_dia()), 1080, 760);
  const auto cajas = principal.with_role(nivora_compositor::view::SemanticRole::TextInput);
  ASSERT_EQ(cajas.size(), 1u);
  const auto caja = principal.rect(cajas.front());
  ASSERT_TRUE(v.clic(caja.x + caja.w / 2, caja.y + caja.h / 2));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(v.tecla("ctrl+a"));
  ASSERT_TRUE(v.pulsar({"keydown", "shift", "keydown", "equal", "keyup", "shift", "keyup", "equal"}));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(v.tecla("ctrl+a"));
  ASSERT_TRUE(v.tecla("ctrl+c"));
  std::string portapapeles;
  for (int i = 0; i < 50 && portapapeles != "+"; ++i) {
    std::this_thread::sleep_for(100ms);
    portapapeles = run_tool({"xclip", "-o", "-selection", "clipboard"}).out;
  }
  EXPECT_EQ(portapapeles, "+");
  ASSERT_TRUE(v.tecla("Escape"));  // the box lets go of the focus
  const Fin fin = salir(*juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_NE(fin.out.find(ARCHIVO_DEL_DIA + " · 1 jugadas · "), std::string::npos) << fin.out;
}

TEST_F(JuegoE2E, ClosingTheWindowEndsWithZeroAndPrintsNothing) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  ASSERT_TRUE(v.tecla("space"));
  ASSERT_TRUE(esperar_que([&] { return fs::exists(carpeta() / ARCHIVO_DEL_DIA); })) << "the move wrote no file";
  const auto antes = leer(carpeta() / ARCHIVO_DEL_DIA);
  ASSERT_TRUE(v.cerrar());
  const Fin fin = juego->esperar();
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_EQ(fin.out, "");
  // No last save either.
  EXPECT_EQ(leer(carpeta() / ARCHIVO_DEL_DIA), antes);
}

TEST_F(JuegoE2E, WithoutAnIdentityTheGameEndsWithTwoAndOneLine) {
  requerir_pantalla();
  Entorno sin{{"TOLVEX_ID", std::nullopt}, {"TEMBRA_ID", std::nullopt}, {"TEMBRA_PASSPHRASE", std::nullopt},
              {"HOME", std::nullopt},      {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt},
              {"LP_NUM_THREADS", "0"}};
  Programa juego(carpeta(), {"--date", "20250101"}, sin);
  const Fin fin = juego.esperar();
  EXPECT_EQ(fin.estado, 2);
  EXPECT_EQ(fin.out, "");
  EXPECT_NE(fin.err.find("no pude resolver una identidad: pasa TOLVEX_ID con 64 hex\n"), std::string::npos) << fin.err;
  EXPECT_TRUE(fs::is_empty(carpeta()) || !fs::exists(carpeta() / ARCHIVO_DEL_DIA));
}

// What a core dump or another reader of the game's environment finds there:
// the block it started with, where every value of either secret is wiped in
// place, whichever entry the game used.
TEST_F(JuegoE2E, AfterStartUpNoValueOfTheIdentitySecretsIsLeftInTheGamesEnvironment) {
  requerir_pantalla();
  const std::string otro_id(64, 'c');
  const std::string frases[] = {"primera frase del keystore", "segunda frase del keystore"};
  Entorno con_secretos = entorno();  // TOLVEX_ID: the RFC 8032 identity
  con_secretos.emplace_back("TOLVEX_ID", otro_id);
  for (const auto& frase : frases) con_secretos.emplace_back("TEMBRA_PASSPHRASE", frase);
  Programa juego(carpeta(), {"--date", "20250101"}, con_secretos);
  Ventana v(juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const std::string bloque = leer_texto("/proc/" + std::to_string(juego.pid()) + "/environ");
  EXPECT_NE(bloque.find("TOLVEX_ID="), std::string::npos) << "the block the game started with";
  for (const std::string_view valor : {ID_RFC8032, std::string_view(otro_id), std::string_view(frases[0]),
                                       std::string_view(frases[1])}) {
    EXPECT_EQ(bloque.find(valor), std::string::npos) << valor;
  }
  const Fin fin = salir(juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  // The first TOLVEX_ID signed the match.
  const auto informe = verificador::verificar(leer(carpeta() / ARCHIVO_DEL_DIA));
  ASSERT_TRUE(informe) << informe.error();
  EXPECT_EQ(informe->autor, CLAVE_RFC8032);
}

TEST_F(JuegoE2E, WithoutADisplayTheGameEndsWithThree) {
  Entorno sin = entorno();
  sin.emplace_back("DISPLAY", std::nullopt);
  sin.emplace_back("WAYLAND_DISPLAY", std::nullopt);
  sin.emplace_back("SDL_VIDEODRIVER", std::nullopt);
  Programa juego(carpeta(), {"--date", "20250101"}, sin);
  const Fin fin = juego.esperar();
  EXPECT_EQ(fin.estado, 3) << fin.err;
  EXPECT_EQ(fin.out, "");
  EXPECT_NE(fin.err.find("nivora-ui · no pude crear el event loop ("), std::string::npos) << fin.err;
}

TEST_F(JuegoE2E, ASaveIntoAFullDiskIsReportedInTheSummary) {
  requerir_pantalla();
  auto juego = lanzar({"--out", "/dev/full"});
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const Fin fin = salir(*juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_EQ(fin.out, resumen(0, 0, "no pude escribir /dev/full: No space left on device", "/dev/full"));
}

TEST_F(JuegoE2E, AnOutThatNamesAFolderSaysSoAndLeavesTheFolderAlone) {
  requerir_pantalla();
  fs::create_directory(carpeta() / "adir");
  escribir(carpeta() / "adir" / "dentro", {1, 2, 3});
  auto juego = lanzar({"--out", "adir"});
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  ASSERT_TRUE(v.tecla("space"));  // an accepted move tries to save at once
  std::this_thread::sleep_for(150ms);
  const Fin fin = salir(*juego, v);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_EQ(fin.out, resumen(0, 0, "no pude escribir adir: es una carpeta", "adir"));
  const std::vector<fs::path> dentro(fs::directory_iterator(carpeta() / "adir"), {});
  EXPECT_EQ(dentro, std::vector<fs::path>{carpeta() / "adir" / "dentro"});
  EXPECT_EQ(leer(carpeta() / "adir" / "dentro"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// The legend's third line is longer than its row: the help tab shows it
// whole, wrapped onto a second line, never cut.
TEST_F(JuegoE2E, TheHelpTabShowsTheThirdLegendLineWhole) {
  requerir_pantalla();
  auto juego = lanzar();
  Ventana v(*juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const auto pestana = punto_de(del_dia(), Msg::Diente{1});
  ASSERT_TRUE(pestana);
  ASSERT_TRUE(v.clic(pestana->first, pestana->second));

  // Where the line's text sits with the tab open; its badge, a plain square
  // of fleece colour, 10 px to its left.
  const Modelo ayuda = enviar(del_dia(), Msg::Diente{1});
  const nivora_widget_testing::Montaje montaje(view(ayuda), 1080, 760);
  const std::string_view tercera = TRAJES[0].leyenda[2];
  const auto nodo = montaje.find([&](const auto& n) { return n.text && n.text->text == tercera; });
  ASSERT_EQ(nodo.size(), 1u);
  const auto caja = montaje.rect(nodo[0]);
  const auto x0 = static_cast<std::uint32_t>(caja.x);
  const auto x1 = static_cast<std::uint32_t>(caja.x + caja.w);
  const auto medio = static_cast<std::uint32_t>(caja.y + caja.h / 2);
  ASSERT_TRUE(v.esperar_color(x0 - 21, medio, Rgb{228, 220, 202})) << "the help tab did not open";

  // The rows that carry ink of the line: two lines of 11.5 px text reach
  // further down than one line ever does. The panel shows between the badge
  // and the text.
  const auto foto = v.foto();
  ASSERT_TRUE(foto);
  const Rgb panel = Ventana::pixel(*foto, x0 - 5, medio);
  std::optional<std::uint32_t> primera, ultima;
  for (std::uint32_t y = medio - 24; y < medio + 24; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      if (!parecido(Ventana::pixel(*foto, x, y), panel)) {
        if (!primera) primera = y;
        ultima = y;
        break;
      }
    }
  }
  ASSERT_TRUE(primera && ultima) << "no text in the line's box";
  EXPECT_GE(*ultima - *primera, 20u) << "the line fits on one row: cut, or not wrapped";
  EXPECT_EQ(salir(*juego, v).estado, 0);
}

TEST_F(JuegoE2E, AClosedOrBrokenStandardOutputDoesNotStopTheGame) {
  requerir_pantalla();
  for (const Salida salida : {Salida::Cerrada, Salida::SinLector}) {
    SCOPED_TRACE(static_cast<int>(salida));
    auto juego = lanzar({}, salida);
    Ventana v(*juego, carpeta());
    ASSERT_TRUE(v.lista()) << "no window or no frame";
    ASSERT_TRUE(v.tecla("space"));
    const Fin fin = salir(*juego, v);
    EXPECT_EQ(fin.estado, 0) << fin.err;
    const auto informe = verificador::verificar(leer(carpeta() / ARCHIVO_DEL_DIA));
    ASSERT_TRUE(informe) << informe.error();
    EXPECT_EQ(informe->jugadas, 1u);
    fs::remove(carpeta() / ARCHIVO_DEL_DIA);
  }
}

// A file system without some features (DISCO_SIN, programa/disco_limitado.c).
Entorno en_disco_sin(Entorno cambios, const char* sin) {
  if (sin == nullptr) return cambios;
  cambios.emplace_back("LD_PRELOAD", plat::testing::beside_test_binary(DISCO_LIMITADO_SO).string());
  cambios.emplace_back("DISCO_SIN", sin);
  // The library comes before the sanitizer runtime (the test build).
  const char* previas = std::getenv("ASAN_OPTIONS");
  cambios.emplace_back("ASAN_OPTIONS",
                       (previas != nullptr ? std::string(previas) + ":" : "") + "verify_asan_link_order=0");
  return cambios;
}

// What the verify tool says of a match file: its exit status and report.
plat::testing::ToolResult verificar_con_la_herramienta(const fs::path& archivo) {
  return run_tool({plat::testing::beside_test_binary(VERIFY_BIN).string(), archivo.string()});
}

// Runs the game to the end: `esperas` waits (Space), then q, as a key that
// ends the game is pressed (the window may be gone before its release).
Fin esperar_y_salir(std::unique_ptr<Programa> juego, const fs::path& carpeta, int esperas) {
  Ventana v(*juego, carpeta);
  if (!v.lista()) {
    ADD_FAILURE() << "no window or no frame";
    return {};
  }
  for (int i = 0; i < esperas; ++i) {
    EXPECT_TRUE(v.tecla("space"));
    std::this_thread::sleep_for(150ms);
  }
  return salir(*juego, v);
}

// A second run of the same world keeps the first run's match file: its three
// moves stay byte for byte under the next free name, which the summary
// names, and the verify tool still accepts both files. On a file system
// whose locks fail, the second run cannot tell that no game holds the first
// run's file: it leaves it where it is, saves beside it and says only that.
TEST_F(JuegoE2E, ASecondRunKeepsTheFirstRunsMatchFile) {
  requerir_pantalla();
  const std::string al_lado = "tolvex-garuna-20250101.1.obj";
  for (const char* sin : {static_cast<const char*>(nullptr), "cerrojos"}) {
    SCOPED_TRACE(sin != nullptr ? "locks that fail" : "locks that work");
    const fs::path aqui = carpeta() / (sin != nullptr ? "sin-cerrojos" : "con-cerrojos");
    fs::create_directories(aqui);
    const auto jugar = [&](int esperas) {
      return esperar_y_salir(std::make_unique<Programa>(aqui, std::vector<std::string>{"--date", "20250101"},
                                                        en_disco_sin(entorno(), sin)),
                             aqui, esperas);
    };
    const Fin primera = jugar(3);
    ASSERT_EQ(primera.estado, 0) << primera.err;
    const auto tres = leer(aqui / ARCHIVO_DEL_DIA);
    ASSERT_EQ(primera.out, resumen(0, 0, ARCHIVO_DEL_DIA + " · 3 jugadas · " + std::to_string(tres.size()) + " bytes",
                                   ARCHIVO_DEL_DIA));

    const Fin segunda = jugar(1);
    ASSERT_EQ(segunda.estado, 0) << segunda.err;
    const std::string primero = sin != nullptr ? ARCHIVO_DEL_DIA : al_lado;
    const std::string segundo = sin != nullptr ? al_lado : ARCHIVO_DEL_DIA;
    const auto una = leer(aqui / segundo);
    const std::string nota =
        sin != nullptr ? " · no se sabe si otra partida usa " + ARCHIVO_DEL_DIA : " · la anterior quedo en " + al_lado;
    EXPECT_EQ(segunda.out,
              resumen(0, 0, segundo + " · 1 jugadas · " + std::to_string(una.size()) + " bytes" + nota, segundo));
    EXPECT_EQ(leer(aqui / primero), tres);
    for (const auto& [archivo, jugadas] : {std::pair{primero, 3}, std::pair{segundo, 1}}) {
      SCOPED_TRACE(archivo);
      const auto r = verificar_con_la_herramienta(aqui / archivo);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(r.out.find("jugadas " + std::to_string(jugadas) + "\n"), std::string::npos) << r.out;
    }
  }
}

// A file of the player's own that --out names is kept byte for byte, even by
// the save at a quit with no move.
TEST_F(JuegoE2E, AFileOfThePlayersOwnNamedByOutIsKept) {
  requerir_pantalla();
  const std::vector<std::uint8_t> notas{'m', 'i', 's', ' ', 'n', 'o', 't', 'a', 's', '\n'};
  escribir(carpeta() / "notas.txt", notas);
  const Fin fin = esperar_y_salir(lanzar({"--out", "notas.txt"}), carpeta(), 0);
  ASSERT_EQ(fin.estado, 0) << fin.err;
  EXPECT_EQ(leer(carpeta() / "notas.1.txt"), notas);
  const auto partida = leer(carpeta() / "notas.txt");
  EXPECT_EQ(fin.out, resumen(0, 0,
                             "notas.txt · 0 jugadas · " + std::to_string(partida.size()) +
                                 " bytes · la anterior quedo en notas.1.txt",
                             "notas.txt"));
  EXPECT_EQ(verificar_con_la_herramienta(carpeta() / "notas.txt").exit_code, 0);
}

// The second player's identity, as the environment hands it over.
const std::string ID_OTRO = plat::base::to_hex(SECRETO_OTRO);

// The match files in `carpeta`: name, author key (hex) and count of moves.
struct ArchivoDePartida {
  std::string nombre;
  std::string autor;
  std::size_t jugadas = 0;
};
std::vector<ArchivoDePartida> partidas_en(const fs::path& carpeta) {
  std::vector<ArchivoDePartida> partidas;
  for (const auto& e : fs::directory_iterator(carpeta)) {
    if (!e.is_regular_file() || e.path().extension() != ".obj") continue;
    const auto bytes = leer(e.path());
    const auto partida = tolvex_garuna_core::partida::PartidaFirmada::leer(bytes);
    if (!partida) continue;
    partidas.push_back({e.path().filename().string(), plat::testing::hex(partida->autor), partida->entradas.size()});
  }
  std::sort(partidas.begin(), partidas.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
  return partidas;
}

// What a quit line "score firmado en <file> · <n> jugadas · ..." names.
struct Guardado {
  std::string archivo;
  std::size_t jugadas = 0;
};
std::optional<Guardado> guardado_en(const std::string& salida) {
  const std::string antes = "score firmado en ";
  const auto en = salida.find(antes);
  if (en == std::string::npos) return std::nullopt;
  const auto desde = en + antes.size();
  const auto punto = salida.find(" · ", desde);
  if (punto == std::string::npos) return std::nullopt;
  const std::string cuenta = salida.substr(punto + std::string_view(" · ").size());
  if (cuenta.empty() || !std::isdigit(static_cast<unsigned char>(cuenta[0]))) return std::nullopt;
  return Guardado{salida.substr(desde, punto - desde), std::stoul(cuenta)};
}

// Two players (RFC 8032's first and second test identities) run the game at
// once on one path that holds an earlier run's file, taking turns: A plays 3
// moves, B starts and plays 5, then 8 turns of one move each, A quits, then
// B; on a file system with every feature, without RENAME_EXCHANGE, without
// renameat2's flags and O_TMPFILE, and without hard links either. A keeps
// the earlier file aside once and holds the path; B finds it held and saves
// beside it from its first save on, and says so until A has quit. Three
// files in the end, each quit line names the file that holds that game's
// whole match, and every match file verifies.
TEST_F(JuegoE2E, TwoGamesOnOnePathTakingTurnsLeaveOneFileEachOnEveryFileSystem) {
  requerir_pantalla();
  const struct {
    const char* nombre;
    const char* sin;
  } discos[] = {
      {"every feature", nullptr},
      {"no RENAME_EXCHANGE", "intercambio"},
      {"no rename flags and no O_TMPFILE", "banderas,tmpfile"},
      {"no hard links either", "banderas,tmpfile,enlaces"},
  };
  const std::vector<std::string> argumentos{"--date", "20250101", "--out", "m.obj"};
  const std::string clave_a(CLAVE_RFC8032);
  const std::vector<std::uint8_t> anterior{1, 2, 3};
  for (const auto& disco : discos) {
    SCOPED_TRACE(disco.nombre);
    const fs::path aqui = carpeta() / (disco.sin != nullptr ? disco.sin : "todo");
    fs::create_directories(aqui);
    escribir(aqui / "m.obj", anterior);
    const auto jugadas_de = [&](const std::string& nombre) {
      const auto partida = tolvex_garuna_core::partida::PartidaFirmada::leer(leer(aqui / nombre));
      return partida ? partida->entradas.size() : 0;
    };
    // One move, seen in the file of its game.
    const auto jugar = [&](const Ventana& v, const std::string& archivo, std::size_t hechas) {
      EXPECT_TRUE(v.tecla("space"));
      EXPECT_TRUE(esperar_que([&] { return jugadas_de(archivo) == hechas; })) << archivo << " " << hechas;
    };
    Programa a(aqui, argumentos, en_disco_sin(entorno(), disco.sin));
    Ventana va(a, aqui);
    ASSERT_TRUE(va.lista()) << "no window or no frame for A";
    for (std::size_t i = 1; i <= 3; ++i) jugar(va, "m.obj", i);
    Programa b(aqui, argumentos, en_disco_sin(entorno(ID_OTRO), disco.sin));
    Ventana vb(b, aqui);
    ASSERT_TRUE(vb.lista()) << "no window or no frame for B";
    for (std::size_t i = 1; i <= 5; ++i) jugar(vb, "m.2.obj", i);
    for (std::size_t turno = 1; turno <= 8; ++turno) {
      jugar(va, "m.obj", 3 + turno);
      jugar(vb, "m.2.obj", 5 + turno);
    }
    const Fin fin_a = salir(a, va);
    EXPECT_EQ(fin_a.estado, 0) << fin_a.err;
    const Fin fin_b = salir(b, vb);
    EXPECT_EQ(fin_b.estado, 0) << fin_b.err;

    const auto tamano = [&](const char* nombre) { return std::to_string(fs::file_size(aqui / nombre)); };
    EXPECT_EQ(
        fin_a.out,
        resumen(0, 0, "m.obj · 11 jugadas · " + tamano("m.obj") + " bytes · la anterior quedo en m.1.obj", "m.obj"));
    // A has quit: m.obj is no longer in use.
    EXPECT_EQ(fin_b.out, resumen(0, 0, "m.2.obj · 13 jugadas · " + tamano("m.2.obj") + " bytes", "m.2.obj"));
    EXPECT_EQ(leer(aqui / "m.1.obj"), anterior);
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(aqui)) {
      if (!e.path().filename().string().starts_with(".")) nombres.push_back(e.path().filename().string());
    }
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"m.1.obj", "m.2.obj", "m.obj"}));
    using Fila = std::tuple<std::string, std::string, std::size_t>;
    std::vector<Fila> vistas;
    for (const auto& p : partidas_en(aqui)) vistas.emplace_back(p.nombre, p.autor, p.jugadas);
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[1], (Fila{"m.obj", clave_a, 11}));
    EXPECT_EQ(std::get<0>(vistas[0]), "m.2.obj");
    EXPECT_NE(std::get<1>(vistas[0]), clave_a);
    EXPECT_EQ(std::get<2>(vistas[0]), 13u);
    for (const auto& [nombre, autor, jugadas] : vistas) {
      SCOPED_TRACE(nombre);
      const auto r = verificar_con_la_herramienta(aqui / nombre);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(r.out.find("jugadas " + std::to_string(jugadas) + "\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("autor " + autor + "\n"), std::string::npos) << r.out;
    }
  }
}

// Two games started together on one path, twenty times over, and three
// more on a file system whose locks fail (where neither can tell whether the
// other's file is held, so neither touches it, and the one beside the other
// says to the end that this cannot be known): however their saves meet, each quit
// line names a file of the folder that holds every move that game signed
// (its summary's count, by its author), the two games leave two files, and
// every match file there verifies.
TEST_F(JuegoE2E, TwoGamesStartedTogetherOnOnePathLoseNoMove) {
  requerir_pantalla();
  const std::vector<std::string> argumentos{"--date", "20250101", "--out", "m.obj"};
  for (int ronda = 0; ronda < 23; ++ronda) {
    const char* sin = ronda < 20 ? nullptr : "cerrojos";
    SCOPED_TRACE("ronda " + std::to_string(ronda) + (sin != nullptr ? " without locks" : ""));
    const fs::path aqui = carpeta() / std::to_string(ronda);
    fs::create_directories(aqui);
    Programa a(aqui, argumentos, en_disco_sin(entorno(), sin));
    Programa b(aqui, argumentos, en_disco_sin(entorno(ID_OTRO), sin));
    Ventana va(a, aqui);
    Ventana vb(b, aqui);
    ASSERT_TRUE(va.lista()) << "no window or no frame for A";
    ASSERT_TRUE(vb.lista()) << "no window or no frame for B";
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(va.tecla("space"));
      EXPECT_TRUE(vb.tecla("space"));
      std::this_thread::sleep_for(100ms);
    }
    const Fin fin_a = salir(a, va);
    const Fin fin_b = salir(b, vb);
    ASSERT_EQ(fin_a.estado, 0) << fin_a.err;
    ASSERT_EQ(fin_b.estado, 0) << fin_b.err;
    const auto partidas = partidas_en(aqui);
    EXPECT_EQ(partidas.size(), 2u) << "one file for each game";
    for (const auto& [fin, propia] : {std::pair{&fin_a, true}, std::pair{&fin_b, false}}) {
      SCOPED_TRACE(propia ? "A" : "B");
      const auto guardado = guardado_en(fin->out);
      ASSERT_TRUE(guardado) << fin->out;
      EXPECT_GE(guardado->jugadas, 3u) << fin->out;
      EXPECT_NE(fin->out.find("verificalo con: tolvex-garuna-verify " + guardado->archivo + "\n"), std::string::npos)
          << fin->out;
      const auto nombrada =
          std::find_if(partidas.begin(), partidas.end(), [&](const auto& p) { return p.nombre == guardado->archivo; });
      ASSERT_NE(nombrada, partidas.end()) << guardado->archivo << " is no match file";
      EXPECT_EQ(nombrada->autor == CLAVE_RFC8032, propia);
      EXPECT_EQ(nombrada->jugadas, guardado->jugadas);
      if (sin != nullptr && guardado->archivo != "m.obj") {
        EXPECT_NE(fin->out.find(" · no se sabe si otra partida usa m.obj\n"), std::string::npos) << fin->out;
      }
    }
    for (const auto& e : fs::directory_iterator(aqui)) {
      if (e.path().extension() != ".obj") continue;
      SCOPED_TRACE(e.path().filename().string());
      EXPECT_EQ(verificar_con_la_herramienta(e.path()).exit_code, 0);
    }
  }
}

// The game as the unprivileged user (nobody) when the test runs as root:
// `antes` starts it through setpriv, the test's folders let that user in,
// and it reaches the display through a copy of the display's key it may
// read.
void sin_privilegios(const fs::path& carpeta, Entorno& cambios, std::vector<std::string>& antes) {
  if (::geteuid() != 0) return;
  antes = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  for (const fs::path& paso : {carpeta.parent_path(), carpeta}) EXPECT_EQ(::chmod(paso.c_str(), 0755), 0);
  if (const char* llave = std::getenv("XAUTHORITY"); llave != nullptr && *llave != '\0') {
    const fs::path copia = carpeta.parent_path() / "xauthority";
    fs::copy_file(llave, copia, fs::copy_options::overwrite_existing);
    EXPECT_EQ(::chown(copia.c_str(), 65534, 65534), 0);
    cambios.emplace_back("XAUTHORITY", copia.string());
  }
}

// Where the earlier file cannot be moved aside (a folder the player may not
// write: the game runs as an unprivileged user when the test runs as root),
// the match is not written over it, and the summary says why.
TEST_F(JuegoE2E, AnEarlierFileThatCannotBeMovedAsideIsLeftAndTheSummarySaysSo) {
  requerir_pantalla();
  REQUIRE_OR_SKIP(::geteuid() != 0 || plat::testing::have_tool("setpriv"), "needs setpriv (scripts/setup)");
  const fs::path ajena = carpeta() / "ajena";
  const std::vector<std::uint8_t> anterior{1, 2, 3};
  escribir(ajena / ARCHIVO_DEL_DIA, anterior);
  plat::crash_testing::make_read_only_folder(carpeta().parent_path(), ajena);
  Entorno cambios = entorno();
  std::vector<std::string> antes;
  sin_privilegios(carpeta(), cambios, antes);
  const std::string salida = "ajena/" + ARCHIVO_DEL_DIA;
  auto juego = std::make_unique<Programa>(carpeta(), std::vector<std::string>{"--date", "20250101", "--out", salida},
                                          cambios, Salida::Archivo, antes);
  const Fin fin = esperar_y_salir(std::move(juego), carpeta(), 1);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_EQ(fin.out, resumen(0, 0, "no pude escribir " + salida + ": Permission denied", salida));
  EXPECT_EQ(leer(ajena / ARCHIVO_DEL_DIA), anterior);
  const std::vector<fs::path> dentro(fs::directory_iterator(ajena), {});
  EXPECT_EQ(dentro, std::vector<fs::path>{ajena / ARCHIVO_DEL_DIA});
  ::chmod(ajena.c_str(), 0755);
}

// What another user put at the path in a shared sticky folder (as /tmp
// is), the game run as the unprivileged user when the test runs as root:
// another player's match file, a FIFO that the test keeps reading, and that
// FIFO reached through a link of the player's own in the working folder
// (--out partida.obj -> <folder>/m.obj). The game leaves it as it is and
// saves the whole match of 6 moves beside it, at the first free numbered
// name in the folder that holds it, which its quit line and its hint name,
// saying whose the path is; nothing of the match reaches the FIFO.
TEST_F(JuegoE2E, AnotherUsersFileOrFifoAtThePathIsLeftAndTheMatchIsSavedBesideIt) {
  requerir_pantalla();
  REQUIRE_OR_SKIP(::geteuid() == 0, "another user's files need root to be made");
  REQUIRE_OR_SKIP(plat::testing::have_tool("setpriv"), "needs setpriv (scripts/setup)");
  constexpr uid_t OTRO_USUARIO = 65533;
  constexpr uid_t JUGADOR = 65534;
  const std::vector<std::uint8_t> ajena{1, 2, 3};
  const struct {
    const char* que;
    const char* carpeta;
    bool fifo;
    bool enlace;  // reached through the player's own link
  } casos[] = {
      {"another player's match file", "partida", false, false},
      {"a FIFO another user reads", "fifo", true, false},
      {"a FIFO another user reads, through the player's own link", "enlace", true, true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.que);
    const fs::path compartida = carpeta() / caso.carpeta;
    fs::create_directory(compartida);
    ASSERT_EQ(::chmod(compartida.c_str(), 01777), 0);
    const fs::path plantada = compartida / "m.obj";
    if (caso.fifo) {
      ASSERT_EQ(::mkfifo(plantada.c_str(), 0666), 0);
    } else {
      escribir(plantada, ajena);
    }
    ASSERT_EQ(::chmod(plantada.c_str(), caso.fifo ? 0666 : 0644), 0);
    ASSERT_EQ(::chown(plantada.c_str(), OTRO_USUARIO, OTRO_USUARIO), 0);
    const int lector = caso.fifo ? ::open(plantada.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    Entorno cambios = entorno();
    std::vector<std::string> antes;
    sin_privilegios(carpeta(), cambios, antes);
    std::string salida = std::string(caso.carpeta) + "/m.obj";
    std::string al_lado = std::string(caso.carpeta) + "/m.1.obj";
    std::string ocupada = salida;
    if (caso.enlace) {
      const fs::path enlace = carpeta() / "partida.obj";
      fs::create_symlink(plantada, enlace);
      ASSERT_EQ(::lchown(enlace.c_str(), JUGADOR, JUGADOR), 0);
      salida = "partida.obj";
      al_lado = (compartida / "m.1.obj").string();
      ocupada = plantada.string();
    }
    auto juego = std::make_unique<Programa>(carpeta(), std::vector<std::string>{"--date", "20250101", "--out", salida},
                                            cambios, Salida::Archivo, antes);
    const Fin fin = esperar_y_salir(std::move(juego), carpeta(), 6);
    EXPECT_EQ(fin.estado, 0) << fin.err;
    EXPECT_EQ(fin.out, resumen(0, 0,
                               al_lado + " · 6 jugadas · " + std::to_string(fs::file_size(carpeta() / al_lado)) +
                                   " bytes · " + ocupada + " es de otro usuario",
                               al_lado));
    const auto r = verificar_con_la_herramienta(carpeta() / al_lado);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("jugadas 6\n"), std::string::npos) << r.out;
    struct stat plantado {};
    ASSERT_EQ(::lstat(plantada.c_str(), &plantado), 0);
    EXPECT_EQ(plantado.st_uid, OTRO_USUARIO);
    if (caso.fifo) {
      EXPECT_TRUE(S_ISFIFO(plantado.st_mode));
      char leido = 0;
      EXPECT_LE(::read(lector, &leido, 1), 0) << "the match went into the other user's FIFO";
      ::close(lector);
    } else {
      EXPECT_EQ(leer(plantada), ajena);
    }
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(compartida)) nombres.push_back(e.path().filename().string());
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"m.1.obj", "m.obj"}));
    if (caso.enlace) {
      EXPECT_EQ(fs::read_symlink(carpeta() / "partida.obj"), plantada);
    }
  }
}

// A folder the player may make entries in but not list (1733) cannot be
// flushed: the game saves nothing there and its summary says so, with
// nothing at the path or with another user's FIFO there that that user
// reads, which gets nothing. Before, the match was put in place and every
// save line said it could not be written.
TEST_F(JuegoE2E, AFolderThePlayerMayNotListTakesNoSaveAndTheSummarySaysSo) {
  requerir_pantalla();
  REQUIRE_OR_SKIP(::geteuid() == 0, "the game must run as a user who may not list the folder");
  REQUIRE_OR_SKIP(plat::testing::have_tool("setpriv"), "needs setpriv (scripts/setup)");
  constexpr uid_t OTRO_USUARIO = 65533;
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "another user's FIFO at the path" : "nothing at the path");
    const std::string nombre = fifo ? "buzon-fifo" : "buzon";
    const fs::path buzon = carpeta() / nombre;
    fs::create_directory(buzon);
    ASSERT_EQ(::chmod(buzon.c_str(), 01733), 0);
    const fs::path plantada = buzon / "m.obj";
    int lector = -1;
    if (fifo) {
      ASSERT_EQ(::mkfifo(plantada.c_str(), 0666), 0);
      ASSERT_EQ(::chown(plantada.c_str(), OTRO_USUARIO, OTRO_USUARIO), 0);
      lector = ::open(plantada.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(lector, 0);
    }
    Entorno cambios = entorno();
    std::vector<std::string> antes;
    sin_privilegios(carpeta(), cambios, antes);
    const std::string salida = nombre + "/m.obj";
    auto juego = std::make_unique<Programa>(carpeta(), std::vector<std::string>{"--date", "20250101", "--out", salida},
                                            cambios, Salida::Archivo, antes);
    const Fin fin = esperar_y_salir(std::move(juego), carpeta(), 2);
    EXPECT_EQ(fin.estado, 0) << fin.err;
    EXPECT_EQ(fin.out, resumen(0, 0, "no pude escribir " + salida + ": Permission denied", salida));
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(buzon)) nombres.push_back(e.path().filename().string());
    EXPECT_EQ(nombres, fifo ? std::vector<std::string>{"m.obj"} : std::vector<std::string>{});
    if (fifo) {
      char leido = 0;
      EXPECT_LE(::read(lector, &leido, 1), 0) << "the match went into the other user's FIFO";
      ::close(lector);
    }
  }
}

// A slow disk: every fsync of the game takes 150 ms longer, so one save (the
// file's fsync and its folder's) takes at least 300 ms, while the player
// makes a move every 30 ms.
constexpr auto CADENCIA = 30ms;

Entorno con_disco_lento(Entorno cambios) {
  cambios.emplace_back("LD_PRELOAD", plat::testing::beside_test_binary(FSYNC_LENTO_SO).string());
  // The slowing library comes before the sanitizer runtime (the test build);
  // the runtime's quarantine of freed memory would make the resident memory
  // grow with the frames alone.
  const char* previas = std::getenv("ASAN_OPTIONS");
  std::string asan = previas != nullptr ? std::string(previas) + ":" : std::string();
  cambios.emplace_back("ASAN_OPTIONS", asan + "verify_asan_link_order=0:quarantine_size_mb=0");
  return cambios;
}

const char* tecla_de(Jugada j) { return j == Jugada::Reiniciar ? "r" : TECLAS[static_cast<std::size_t>(j)]; }

// Moves the day's world accepts, at least `cuantas`, none ending the match:
// on each floor a run of waits, a restart, then the moves that win it. The
// restarts and the wins also write the history: they are marked.
struct Guion {
  std::vector<Jugada> jugadas;
  std::vector<bool> anota_historial;
};
Guion guion_largo(std::size_t cuantas) {
  using tolvex_garuna_core::partida::Resultado;
  auto sesion = SesionGaruna::con_garuna(FECHA, identidad().bytes(), garuna_del_dia(FECHA));
  Guion guion;
  const auto jugar = [&](Jugada j, bool historial) {
    const bool aceptada = sesion.jugar(j) == Resultado::Aceptada;
    if (aceptada) {
      guion.jugadas.push_back(j);
      guion.anota_historial.push_back(historial);
    }
    return aceptada;
  };
  for (std::uint32_t k = 0; guion.jugadas.size() < cuantas; ++k) {
    const auto ganan = jugadas_que_ganan(sesion.garuna, k);
    const std::uint32_t reserva =
        tolvex_garuna_core::juego::motor::COSTE_REINICIO + static_cast<std::uint32_t>(ganan.size()) + 2;
    while (sesion.motor.turnos > reserva && jugar(Jugada::Esperar, false)) {}
    EXPECT_TRUE(jugar(Jugada::Reiniciar, true)) << k;
    for (std::size_t i = 0; i < ganan.size(); ++i) EXPECT_TRUE(jugar(ganan[i], i + 1 == ganan.size())) << k;
    if (sesion.motor.ganados != k + 1) {
      ADD_FAILURE() << "floor " << k << " not won";
      break;
    }
  }
  return guion;
}

std::optional<long> memoria_residente_kb(pid_t pid) {
  std::ifstream estado("/proc/" + std::to_string(pid) + "/status");
  for (std::string linea; std::getline(estado, linea);) {
    if (linea.starts_with("VmRSS:")) return std::stol(linea.substr(6));
  }
  return std::nullopt;
}

// Where a run of `al_menos` moves or more may stop: at a wait at least
// `calma` moves after the last move that wrote the history, so that only
// the match file's saves are then in flight or waiting.
std::size_t parada(const Guion& guion, std::size_t al_menos, std::size_t calma) {
  std::size_t ultima = 0;
  for (std::size_t i = 0; i < guion.jugadas.size(); ++i) {
    if (i >= al_menos && i >= ultima + calma && guion.jugadas[i] == Jugada::Esperar) return i;
    if (guion.anota_historial[i]) ultima = i;
  }
  return guion.jugadas.size();
}

// The first `cuantas` moves of `guion` sent to the game at the cadence, in
// calls of xdotool that send 25 keys each (one call per key would not keep
// up on a loaded machine). The resident memory is sampled after each call.
struct Partido {
  std::vector<long> memoria_kb;
};
Partido jugar_a_cadencia(const Ventana& v, pid_t pid, const Guion& guion, std::size_t cuantas) {
  constexpr std::size_t POR_LLAMADA = 25;
  Partido p;
  for (std::size_t desde = 0; desde < cuantas; desde += POR_LLAMADA) {
    const std::size_t hasta = std::min(cuantas, desde + POR_LLAMADA);
    std::vector<std::string> llamada{"xdotool", "key", "--window", v.id(), "--delay", std::to_string(CADENCIA.count())};
    for (std::size_t i = desde; i < hasta; ++i) llamada.emplace_back(tecla_de(guion.jugadas[i]));
    if (run_tool(llamada).exit_code != 0) {
      ADD_FAILURE() << "keys from " << desde << " not sent";
      break;
    }
    if (const auto kb = memoria_residente_kb(pid)) p.memoria_kb.push_back(*kb);
  }
  return p;
}

// 10 s of moves at the cadence, stopped 1.5 s after the history was last written.
std::size_t diez_segundos(const Guion& guion) {
  return parada(guion, static_cast<std::size_t>(10s / CADENCIA), static_cast<std::size_t>(1500ms / CADENCIA));
}

std::size_t jugadas_en(const fs::path& archivo) {
  const auto partida = tolvex_garuna_core::partida::PartidaFirmada::leer(leer(archivo));
  EXPECT_TRUE(partida) << archivo;
  return partida ? partida->entradas.size() : 0;
}

// How many times a file of `carpeta` was put in place since the watch began
// (a save writes a temporary and renames it over the file; a rename in is a
// Create of the name).
class Renombres {
 public:
  using Suceso = std::expected<plat::fsnotify::Event, plat::fsnotify::Error>;

  explicit Renombres(const fs::path& carpeta) : carpeta_(carpeta) {
    auto watcher = plat::fsnotify::Watcher::create([this](const Suceso& e) {
      if (!e || e->kind != plat::fsnotify::EventKind::Create) return;
      const std::lock_guard lock(mutex_);
      for (const auto& ruta : e->paths) ++cuenta_[ruta.filename().string()];
    });
    EXPECT_TRUE(watcher) << watcher.error().message();
    if (!watcher) return;
    watcher_.emplace(std::move(*watcher));
    const auto vigilada = watcher_->watch(carpeta);
    EXPECT_TRUE(vigilada) << vigilada.error().message();
  }

  // The count, once the watcher has handed over every event before now: a
  // mark made in the folder now comes after them all.
  int de(const std::string& nombre) {
    const fs::path marca = carpeta_ / ".fin-de-la-cuenta";
    escribir(marca, {});
    const bool vista = esperar_que([&] {
      const std::lock_guard lock(mutex_);
      return cuenta_[marca.filename().string()] > 0;
    });
    EXPECT_TRUE(vista) << "the watch never saw its mark";
    fs::remove(marca);
    const std::lock_guard lock(mutex_);
    return cuenta_[nombre];
  }

 private:
  fs::path carpeta_;
  std::mutex mutex_;
  std::map<std::string, int> cuenta_;
  std::optional<plat::fsnotify::Watcher> watcher_;  // last: its thread stops before the count goes
};

// The moves `desde` .. `desde + cuantas` of `guion`.
Guion tramo(const Guion& guion, std::size_t desde, std::size_t cuantas) {
  Guion parte;
  parte.jugadas.assign(guion.jugadas.begin() + desde, guion.jugadas.begin() + desde + cuantas);
  parte.anota_historial.assign(guion.anota_historial.begin() + desde, guion.anota_historial.begin() + desde + cuantas);
  return parte;
}

// The suit key, pressed after the keys sent before it, and the wait until its
// colour shows (the suit it goes to is `traje`): the game, which takes keys
// in order, has then taken every key sent before it.
bool tomo_las_teclas(const Ventana& v, std::size_t traje) {
  if (!v.tecla("t")) return false;
  return esperar_que(
      [&] {
        const auto imagen = v.foto();
        return imagen && imagen->width > 4 && imagen->height > 4 && parecido(Ventana::pixel(*imagen, 4, 4), fondo(traje));
      },
      120s);
}

// Holds every fsync of a game started with `con_disco_retenible` from the
// moment it is made until it is destroyed (FSYNC_RETENIDO).
class DiscoRetenido {
 public:
  explicit DiscoRetenido(const fs::path& archivo) : archivo_(archivo) { escribir(archivo_, {}); }
  DiscoRetenido(const DiscoRetenido&) = delete;
  DiscoRetenido& operator=(const DiscoRetenido&) = delete;
  ~DiscoRetenido() { soltar(); }
  void soltar() {
    std::error_code ec;
    fs::remove(archivo_, ec);
  }

 private:
  fs::path archivo_;
};

fs::path archivo_de_retencion(const fs::path& carpeta) { return carpeta.parent_path() / "disco-retenido"; }

// The slow disk, which the test may also hold (DiscoRetenido).
Entorno con_disco_retenible(Entorno cambios, const fs::path& carpeta) {
  cambios = con_disco_lento(std::move(cambios));
  cambios.emplace_back("FSYNC_RETENIDO", archivo_de_retencion(carpeta).string());
  return cambios;
}

// The moves in a match file; none while it is missing or cannot be read.
std::size_t jugadas_guardadas(const fs::path& archivo) {
  const auto partida = tolvex_garuna_core::partida::PartidaFirmada::leer(leer(archivo));
  return partida ? partida->entradas.size() : 0;
}

// Moves every 30 ms for 10 s on the slow disk: the writer keeps up (once the
// game has taken them, the file comes to hold every move) and the resident
// memory stays flat while the match grows. Then the disk is held while ten
// more moves are made, and once the game has taken them it is killed with
// kill -9: the file is whole and holds every move before the hold. The moves
// lost are only those of the save the disk held and the one waiting behind
// it, whatever the machine's load (a key the game took twice adds one).
TEST_F(JuegoE2E, OnASlowDiskAKillLosesAtMostTwoSavesAndMemoryStaysFlat) {
  requerir_pantalla();
  const Guion guion = guion_largo(600);
  Programa juego(carpeta(), {"--date", "20250101"}, con_disco_retenible(entorno(), carpeta()));
  Ventana v(juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const std::size_t libres = diez_segundos(guion);
  const Partido p = jugar_a_cadencia(v, juego.pid(), guion, libres);
  ASSERT_TRUE(tomo_las_teclas(v, 1)) << "the game did not take the keys";
  const fs::path archivo = carpeta() / ARCHIVO_DEL_DIA;
  ASSERT_TRUE(esperar_que([&] { return jugadas_guardadas(archivo) >= libres; }, 120s))
      << jugadas_guardadas(archivo) << " moves of " << libres << " saved";
  constexpr std::size_t RETENIDAS = 10;
  {
    DiscoRetenido retenido(archivo_de_retencion(carpeta()));
    (void)jugar_a_cadencia(v, juego.pid(), tramo(guion, libres, RETENIDAS), RETENIDAS);
    ASSERT_TRUE(tomo_las_teclas(v, 2)) << "the game did not take the keys";
    ::kill(juego.pid(), SIGKILL);
    const Fin fin = juego.esperar();
    ASSERT_EQ(fin.estado, 128 + SIGKILL);
  }
  // Whole, with every move before the hold; none of those the disk held.
  const std::size_t guardadas = jugadas_en(archivo);
  EXPECT_GE(guardadas, libres);
  EXPECT_LT(guardadas, libres + RETENIDAS);

  // Flat from the sixth call on (about 5 s in, past the first floor's
  // one-time growth) to the end: no queue of copies that grows with the
  // match (a queue of every save grows by some 15 MB over that time).
  ASSERT_GE(p.memoria_kb.size(), 12u);
  const long base = p.memoria_kb[5];
  const long pico = *std::max_element(p.memoria_kb.begin() + 5, p.memoria_kb.end());
  EXPECT_LE(pico - base, 4 * 1024) << "resident memory grew from " << base << " kB to " << pico << " kB";
}

// q in the middle of play on the slow disk waits for the save in flight and
// its own, never for a backlog. The disk is held while 30 moves are made, so
// that their saves pile up however fast the machine runs; once the game has
// taken them, q is pressed and the disk let go: the match file is put in
// place at most three times (the save held, the one waiting behind it, and
// q's own, which replaces the waiting one if it comes in time), not once a
// move. The file then holds every move and the summary says so.
TEST_F(JuegoE2E, OnASlowDiskAQuitWaitsForOneSaveAtMost) {
  requerir_pantalla();
  constexpr std::size_t LIBRES = 10;
  constexpr std::size_t RETENIDAS = 30;
  const Guion guion = guion_largo(LIBRES + RETENIDAS);
  Programa juego(carpeta(), {"--date", "20250101"}, con_disco_retenible(entorno(), carpeta()));
  Ventana v(juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const fs::path archivo = carpeta() / ARCHIVO_DEL_DIA;
  (void)jugar_a_cadencia(v, juego.pid(), guion, LIBRES);
  ASSERT_TRUE(esperar_que([&] { return jugadas_guardadas(archivo) >= LIBRES; }, 120s)) << jugadas_guardadas(archivo);
  std::optional<Renombres> renombres;
  {
    DiscoRetenido retenido(archivo_de_retencion(carpeta()));
    (void)jugar_a_cadencia(v, juego.pid(), tramo(guion, LIBRES, RETENIDAS), RETENIDAS);
    ASSERT_TRUE(tomo_las_teclas(v, 1)) << "the game did not take the keys";
    // No save of those moves can be put in place while the disk is held.
    renombres.emplace(carpeta());
    EXPECT_TRUE(v.tecla_que_cierra("q"));
  }
  const Fin fin = juego.esperar();
  EXPECT_EQ(fin.estado, 0) << fin.err;
  EXPECT_LE(renombres->de(ARCHIVO_DEL_DIA), 3) << "the quit waited for a backlog of saves";
  // Every move the game took is in the file. (That is every key sent: a
  // count above it is a key the game took twice, not a save's fault.)
  const std::size_t guardadas = jugadas_en(archivo);
  EXPECT_GE(guardadas, LIBRES + RETENIDAS);
  EXPECT_NE(fin.out.find(ARCHIVO_DEL_DIA + " · " + std::to_string(guardadas) + " jugadas · "), std::string::npos)
      << fin.out;
}

// The quit key pressed again (its repeats, or more presses) on the slow
// disk, all read by the game in one batch: the presses behind the first
// reach the game after its quit, which answers once: one summary, one save.
// The game is stopped while the keys are sent, so that it reads them
// together whatever the machine's load.
TEST_F(JuegoE2E, AQuitKeyPressedAgainWhileQuittingPrintsTheSummaryOnceAndSavesOnce) {
  requerir_pantalla();
  Programa juego(carpeta(), {"--date", "20250101", "--out", "q.obj"}, con_disco_lento(entorno()));
  Ventana v(juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  ASSERT_TRUE(v.tecla("space"));
  // The move's one save of the file is in place.
  ASSERT_TRUE(esperar_que([&] { return jugadas_guardadas(carpeta() / "q.obj") == 1; }));
  Renombres renombres(carpeta());
  // Three presses, the last one held for a while, queued while the game is
  // stopped.
  ASSERT_EQ(::kill(juego.pid(), SIGSTOP), 0);
  const bool pulsadas = v.pulsar({"keydown", "q", "keyup", "q", "keydown", "q", "keyup", "q", "keydown", "q"});
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(::kill(juego.pid(), SIGCONT), 0);
  ASSERT_TRUE(pulsadas);
  std::this_thread::sleep_for(1s);
  // The release, to the window if it is still there and to the display.
  (void)run_tool({"xdotool", "keyup", "--window", v.id(), "q"});
  EXPECT_EQ(run_tool({"xdotool", "keyup", "q"}).exit_code, 0);
  const Fin fin = juego.esperar();
  EXPECT_EQ(fin.estado, 0) << fin.err;
  const auto bytes = leer(carpeta() / "q.obj");
  EXPECT_EQ(fin.out, resumen(0, 0, "q.obj · 1 jugadas · " + std::to_string(bytes.size()) + " bytes", "q.obj"));
  EXPECT_EQ(renombres.de("q.obj"), 1) << "the match was saved more than once at the quit";
}

bool ventana_visible(pid_t pid) {
  return run_tool({"xdotool", "search", "--all", "--pid", std::to_string(pid), "--onlyvisible", "--name", "garuna"})
             .exit_code == 0;
}

// Closing the window in the middle of play on the slow disk: the window goes
// at once, before the game has finished the saves still to do; then every
// move sent is in the file. The disk is held (FSYNC_RETENIDO) from the last
// five moves on until the window is seen gone, so however slowly the machine
// runs, no save of those moves can be done by then: the file still holds
// the moves before them.
TEST_F(JuegoE2E, OnASlowDiskClosingTheWindowRemovesItBeforeTheSavesEnd) {
  requerir_pantalla();
  const Guion guion = guion_largo(20);
  constexpr std::size_t PRIMERAS = 10;
  constexpr std::size_t ULTIMAS = 5;
  Programa juego(carpeta(), {"--date", "20250101"}, con_disco_retenible(entorno(), carpeta()));
  Ventana v(juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  const fs::path archivo = carpeta() / ARCHIVO_DEL_DIA;
  (void)jugar_a_cadencia(v, juego.pid(), guion, PRIMERAS);
  ASSERT_TRUE(esperar_que([&] { return jugadas_guardadas(archivo) >= PRIMERAS; }, 60s))
      << jugadas_guardadas(archivo) << " moves saved";
  const std::size_t antes = jugadas_guardadas(archivo);
  bool se_fue = false;
  bool en_marcha = false;
  std::size_t al_irse = 0;
  {
    DiscoRetenido retenido(archivo_de_retencion(carpeta()));
    (void)jugar_a_cadencia(v, juego.pid(), tramo(guion, PRIMERAS, ULTIMAS), ULTIMAS);
    ASSERT_TRUE(v.cerrar());
    se_fue = esperar_que([&] { return !ventana_visible(juego.pid()); }, 60s);
    en_marcha = juego.en_marcha();
    al_irse = jugadas_guardadas(archivo);
  }
  const Fin fin = juego.esperar(60s);
  EXPECT_EQ(fin.estado, 0) << fin.err;
  ASSERT_TRUE(se_fue) << "the window stayed while the disk was held";
  EXPECT_TRUE(en_marcha) << "the game had ended when its window was seen gone";
  EXPECT_EQ(al_irse, antes) << "a save of the moves sent while the disk was held was done";
  // Every key sent is in the file (a key the game took twice adds one).
  EXPECT_GE(jugadas_guardadas(archivo), PRIMERAS + ULTIMAS);
}

// SIGTERM (a logout, a plain kill) right after the move that wins a floor,
// while its save still waits on the disk (held until the signal is sent,
// once the game has taken the move): the game ends as a closed window does,
// its saves written, and the win is in the file.
TEST_F(JuegoE2E, OnASlowDiskSigtermRightAfterAWinLeavesTheWinInTheFile) {
  requerir_pantalla();
  Guion ganador;
  ganador.jugadas = jugadas_que_ganan(garuna_del_dia(FECHA), 0);
  ganador.anota_historial.assign(ganador.jugadas.size(), false);
  Programa juego(carpeta(), {"--date", "20250101"}, con_disco_retenible(entorno(), carpeta()));
  Ventana v(juego, carpeta());
  ASSERT_TRUE(v.lista()) << "no window or no frame";
  {
    DiscoRetenido retenido(archivo_de_retencion(carpeta()));
    (void)jugar_a_cadencia(v, juego.pid(), ganador, ganador.jugadas.size());
    ASSERT_TRUE(tomo_las_teclas(v, 1)) << "the game did not take the keys";
    ASSERT_EQ(::kill(juego.pid(), SIGTERM), 0);
  }
  const Fin fin = juego.esperar();
  EXPECT_EQ(fin.estado, 0) << fin.err;
  const auto r = verificar_con_la_herramienta(carpeta() / ARCHIVO_DEL_DIA);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("pisos ganados 1"), std::string::npos) << r.out;
  EXPECT_EQ(jugadas_en(carpeta() / ARCHIVO_DEL_DIA), ganador.jugadas.size());
}

}  // namespace
}  // namespace tolvex_garuna_nivora
