/*
 * Times the application's update, view and view_overlay calls and warns when one blocks the UI
 * thread for too long. The aplicar_ functions wrap the calls and compare the time with a threshold
 * from the environment; at zero or below they call straight through without reading the clock.
 * Slow calls go to a per-thread Vigia, which keeps a count and the worst time under each key. It
 * returns a text only for the first slow call and for each new worst, so a steady slowness does
 * not flood the output.
 */
#include "nivora_ui/eventloop/vigia.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "nivora_hal/aviso.hpp"

namespace nivora_ui::eventloop::vigia {
namespace {

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

// Falls back unless the whole text is one finite decimal number: "+250" gives 250, while "250ms"
// and "1e999" give the fallback. A negative number is accepted, and as a threshold it turns the
// check off.
double parse_umbral(std::optional<std::string_view> text, double fallback) {
  if (!text || text->empty()) return fallback;
  std::string_view digits = *text;
  // from_chars takes a leading minus but not a plus.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    // Without this test "+-5" would pass as -5 once the plus is gone.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return fallback;
  }
  // Only decimal notation: "inf", "nan" and hexadecimal floats are refused.
  for (const char c : digits)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return fallback;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end test refuses text that is only partly a number: "1.5.2" stops after "1.5".
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return fallback;
  return value;
}

double umbral_ms() {
  // The variable is read at the first call and the result kept, so later changes to the
  // environment have no effect.
  static const double value = parse_umbral(variable("NIVORA_UI_SLOW_MS"), 100.0);
  return value;
}

double umbral_view_ms() {
  // The fallback is one frame at 60 fps, about 16.7 ms.
  static const double value = parse_umbral(variable("NIVORA_UI_SLOW_VIEW_MS"), 1000.0 / 60.0);
  return value;
}

// Cuts after the last "nivora-ui/", so "/a/nivora-ui/src/b.cpp" becomes "src/b.cpp". A path
// without it is returned whole.
std::string_view nombre_corto(std::string_view path) {
  constexpr std::string_view kRaiz = "nivora-ui/";
  const std::size_t at = path.rfind(kRaiz);
  if (at == std::string_view::npos) return path;
  return path.substr(at + kRaiz.size());
}

// Three answers: true for the first slow call under a key, false for a new worst, and nothing when
// there is no news. With a threshold of 100, times of 120, 110 and 150 give true, nothing and
// false.
std::optional<bool> Vigia::contar(const std::string& clave, double ms, double thr) {
  if (thr <= 0 || ms < thr) return std::nullopt;
  Registro& registro = sitios_[clave];
  const bool primero = registro.veces == 0;
  // Counted before the comparison with the worst, so the total in a later warning includes the
  // slow calls that were not reported.
  ++registro.veces;
  if (primero) {
    registro.peor = ms;
    return true;
  }
  if (ms <= registro.peor) return std::nullopt;
  registro.peor = ms;
  return false;
}

std::optional<std::string> Vigia::registrar(const std::string& sitio, double ms, double thr) {
  const std::optional<bool> primero = contar(sitio, ms, thr);
  if (!primero) return std::nullopt;
  if (*primero)
    return fmt::format(
        "nivora: update bloqueó el hilo de UI {:.0f} ms ({}) — el trabajo pesado va a un worker (ver "
        "COMPUTO-FUERA-DEL-HILO-UI.md)",
        ms, sitio);
  return fmt::format("nivora: update bloqueó el hilo de UI {:.0f} ms ({}) — peor de {} veces en este sitio", ms, sitio,
                     sitios_[sitio].veces);
}

std::optional<std::string> Vigia::registrar_vista(const std::string& nombre, double ms, double thr) {
  const std::optional<bool> primero = contar(nombre, ms, thr);
  if (!primero) return std::nullopt;
  // The frame rate this time would allow: 25 ms gives 40 fps. The lower bound keeps the division
  // finite.
  const double fps = 1000 / std::max(ms, 0.000000001);
  if (*primero)
    return fmt::format(
        "nivora: {} tardó {:.1f} ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es un techo de "
        "{:.0f} fps; el trabajo pesado se precomputa en `update` o va a un worker (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
        nombre, ms, fps);
  return fmt::format("nivora: {} tardó {:.1f} ms (techo {:.0f} fps) — peor de {} cuadros", nombre, ms, fps,
                     sitios_[nombre].veces);
}

namespace {

// One per thread, so counts need no lock and are not shared between threads.
thread_local Vigia VIGIA;
thread_local bool PRIMER_VIEW = true;

void escribir(const std::optional<std::string>& texto) {
  if (texto) nivora_hal::aviso::escribir("{}", *texto);
}

}  // namespace

void avisar(const std::string& sitio, double ms, double thr) { escribir(VIGIA.registrar(sitio, ms, thr)); }

void avisar_vista(const std::string& nombre, double ms, double thr) {
  escribir(VIGIA.registrar_vista(nombre, ms, thr));
}

void avisar_vista_primera(std::string_view nombre, double ms) {
  nivora_hal::aviso::escribir(
      "nivora: el primer {} tardó {:.1f} ms — incluye cachés frías (fuentes), así que todavía no dice nada sobre el "
      "régimen. Si se repite, se avisa de nuevo",
      nombre, ms);
}

// The first slow view on a thread gets the cold-cache text and is not entered in VIGIA, so the
// next slow one is still reported there as a first.
void juzgar_view(double ms, double thr) {
  if (thr <= 0 || ms < thr) return;
  if (PRIMER_VIEW) {
    PRIMER_VIEW = false;
    avisar_vista_primera("view()", ms);
    return;
  }
  avisar_vista("view()", ms, thr);
}

namespace detail {

void tras_update(const std::source_location& where, double ms, double thr) {
  // File and line of the call site form the key, such as "src/b.cpp:42", so messages sent from
  // different lines are counted apart.
  avisar(fmt::format("{}:{}", nombre_corto(where.file_name()), where.line()), ms, thr);
}

}  // namespace detail

void aplicar_update(ModelBox& model, AnyMsg msg, const AppCalls& app, std::source_location where) {
  const double thr = umbral_ms();
  if (thr <= 0) return app.update(model, std::move(msg));
  const auto inicio = detail::Clock::now();
  // `msg` is moved away here, so the warning can name only the place it came from, not the
  // message.
  app.update(model, std::move(msg));
  const double ms = detail::ms_desde(inicio);
  if (ms >= thr) detail::tras_update(where, ms, thr);
}

NodePtr aplicar_view(const AppCalls& app, const ModelBox& model) {
  const double thr = umbral_view_ms();
  if (thr <= 0) return app.view(model);
  const auto inicio = detail::Clock::now();
  NodePtr out = app.view(model);
  juzgar_view(detail::ms_desde(inicio), thr);
  return out;
}

std::optional<NodePtr> aplicar_view_overlay(const AppCalls& app, const ModelBox& model) {
  const double thr = umbral_view_ms();
  if (thr <= 0) return app.view_overlay(model);
  const auto inicio = detail::Clock::now();
  std::optional<NodePtr> out = app.view_overlay(model);
  const double ms = detail::ms_desde(inicio);
  // There is no cold-start exception as in juzgar_view: the first slow overlay is counted at once.
  if (ms >= thr) avisar_vista("view_overlay()", ms, thr);
  return out;
}

}  // namespace nivora_ui::eventloop::vigia
