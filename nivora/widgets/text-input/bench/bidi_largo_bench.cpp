// Goals, each under one frame (16 ms) with the process's peak resident
// memory under 200 MB, in an input holding a million characters of Latin
// words with right-to-left runs (the Arabic word "مرحبا", or Hebrew words,
// some with digits), or of the same runs first so that the line runs right
// to left, the caret at its start, middle or end: a frame (the
// view built, mounted, laid out and painted), a click, and a caret move by an
// arrow key with the frame after it. Before each frame and click the caret
// jumps to a place near the chosen one, so that the layouts of the last one
// are seldom reused.
//
// `peak_rss_mb` is the process's peak: run one benchmark per process
// (--benchmark_filter) to read a benchmark's own.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "caja_larga.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"

namespace {

using namespace nivora_widget_text_input;
using namespace caja_larga;

// Latin words with right-to-left runs, or (`...Delante`) right-to-left words
// first, so that the line runs right to left.
enum class Mezcla { Arabe, Hebreo, ArabeDelante, HebreoDelante };
enum class Lugar { Inicio, Medio, Fin };

// A million characters: numbered Latin words, each followed (or preceded)
// by a right-to-left run, every fifth holding digits.
TextInputState texto(Mezcla mezcla) {
  const bool arabe = mezcla == Mezcla::Arabe || mezcla == Mezcla::ArabeDelante;
  const bool delante = mezcla == Mezcla::ArabeDelante || mezcla == Mezcla::HebreoDelante;
  std::string text;
  text.reserve(2 * kCaracteres);
  std::size_t caracteres = 0;
  for (std::size_t i = 0; caracteres < kCaracteres; ++i) {
    const std::string latina = "semilla" + std::to_string(i % 9973) + " ";
    const std::string cifras = i % 5 == 0 ? " 2024" : "";
    const std::string otra = (arabe ? "مرحبا" : "שלום עולם") + cifras + " ";
    const std::size_t otra_caracteres = (arabe ? 5 : 9) + cifras.size() + 1;
    text += delante ? otra + latina : latina + otra;
    caracteres += latina.size() + otra_caracteres;
  }
  TextInputState state;
  state.set_text(text);
  return state;
}

std::size_t columna(Lugar lugar, std::size_t n) {
  switch (lugar) {
    case Lugar::Inicio: return 0;
    case Lugar::Medio: return n / 2;
    case Lugar::Fin: return n;
  }
  return 0;
}

// A place within 2,000 characters of `base`, inside the text.
std::size_t cerca(std::size_t base, std::size_t n, std::mt19937& rng) {
  const std::size_t desde = base > 1000 ? std::min(base, n - 2000) - 1000 : 0;
  return std::min(n, desde + rng() % 2000);
}

// The text with the caret at `lugar`, after the first frame, which measures
// the box's width.
TextInputState preparado(Mezcla mezcla, Lugar lugar) {
  TextInputState state = texto(mezcla);
  state.editor.set_caret_at(0, columna(lugar, state.editor.buffer.len_chars()));
  pintar(state);
  return state;
}

void cuadro(benchmark::State& bench, Mezcla mezcla, Lugar lugar) {
  TextInputState state = preparado(mezcla, lugar);
  const std::size_t n = state.editor.buffer.len_chars();
  std::mt19937 rng(57);
  for (auto _ : bench) {
    state.editor.set_caret_at(0, cerca(columna(lugar, n), n, rng));
    pintar(state);
  }
  pico_de_memoria(bench);
}

void clic(benchmark::State& bench, Mezcla mezcla, Lugar lugar) {
  TextInputState state = preparado(mezcla, lugar);
  const std::size_t n = state.editor.buffer.len_chars();
  nivora_widget_text_editor_core::clipboard::NullClipboard none;
  std::mt19937 rng(58);
  const auto start = std::chrono::steady_clock::now();
  std::size_t k = 0;
  for (auto _ : bench) {
    state.editor.set_caret_at(0, cerca(columna(lugar, n), n, rng));
    const float x = 12.0F + static_cast<float>(rng() % 220);
    benchmark::DoNotOptimize(
        state.handle_at(TextInputEvent{event::Click{x, 15.0F}}, none, start + std::chrono::seconds(++k)));
  }
  pico_de_memoria(bench);
}

// Arrow keys away from the nearer end and back, each with its frame.
void movimiento(benchmark::State& bench, Mezcla mezcla, Lugar lugar) {
  TextInputState state = preparado(mezcla, lugar);
  nivora_widget_text_editor_core::clipboard::NullClipboard none;
  const auto flecha = [](nivora_entrada::TeclaNombrada t) {
    return TextInputEvent{event::Key{nivora_entrada::KeyEvent{.key = t}}};
  };
  const bool hacia_la_derecha = lugar != Lugar::Fin;
  std::size_t k = 0;
  for (auto _ : bench) {
    const bool adelante = (k++ / 200 % 2 == 0) == hacia_la_derecha;
    benchmark::DoNotOptimize(state.handle(
        flecha(adelante ? nivora_entrada::TeclaNombrada::ArrowRight : nivora_entrada::TeclaNombrada::ArrowLeft), none));
    pintar(state);
  }
  pico_de_memoria(bench);
}

// No goal of time: a letter typed in the middle of a line that runs right to
// left, with the frame after it. A new revision measures the line again,
// reusing the widths of the pieces the edit left alone.
void BM_KeystrokeInRightToLeftLine(benchmark::State& bench) {
  TextInputState state = preparado(Mezcla::HebreoDelante, Lugar::Medio);
  for (auto _ : bench) {
    state.insertar("א");
    pintar(state);
  }
  pico_de_memoria(bench);
}
BENCHMARK(BM_KeystrokeInRightToLeftLine)->Unit(benchmark::kMillisecond);

// A click in a line that starts right to left, its Hebrew words alternating
// with Latin ones.
void BM_ClickInRightToLeftLine(benchmark::State& bench) {
  std::string text;
  for (std::size_t i = 0; text.size() < 3 * kCaracteres / 10; ++i) text += "שלום semilla" + std::to_string(i) + " ";
  TextInputState state;
  state.set_text(text);
  state.editor.set_caret_at(0, state.editor.buffer.len_chars() / 2);
  pintar(state);
  nivora_widget_text_editor_core::clipboard::NullClipboard none;
  std::size_t k = 0;
  for (auto _ : bench) {
    const float x = 12.0F + static_cast<float>(++k % 220);
    benchmark::DoNotOptimize(state.handle(TextInputEvent{event::Click{x, 15.0F}}, none));
  }
  pico_de_memoria(bench);
}
BENCHMARK(BM_ClickInRightToLeftLine)->Unit(benchmark::kMillisecond);

void registrar() {
  for (const auto& [mezcla, nombre_mezcla] :
       {std::pair{Mezcla::Arabe, "Arabic"}, std::pair{Mezcla::Hebreo, "Hebrew"},
        std::pair{Mezcla::ArabeDelante, "ArabicFirst"}, std::pair{Mezcla::HebreoDelante, "HebrewFirst"}}) {
    for (const auto& [lugar, nombre_lugar] :
         {std::pair{Lugar::Inicio, "Start"}, std::pair{Lugar::Medio, "Middle"}, std::pair{Lugar::Fin, "End"}}) {
      const std::string sufijo = std::string("/") + nombre_mezcla + "/" + nombre_lugar;
      const Mezcla m = mezcla;
      const Lugar l = lugar;
      benchmark::RegisterBenchmark(("BM_BidiFrame" + sufijo).c_str(), [m, l](benchmark::State& b) { cuadro(b, m, l); })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_BidiClick" + sufijo).c_str(), [m, l](benchmark::State& b) { clic(b, m, l); })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_BidiCaretMove" + sufijo).c_str(),
                                   [m, l](benchmark::State& b) { movimiento(b, m, l); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool kRegistrados = (registrar(), true);

}  // namespace
