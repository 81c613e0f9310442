// Goals for an input holding a million characters of text with no cut near
// the caret that the bidirectional algorithm does not look across, in a box
// 260 px wide with the caret in the middle: the first frame after the text
// is set under 100 ms (a new input's, and after the text is replaced);
// every later frame, click, caret move (arrows, Home and End), typed
// letter or bracket with its frame under 16 ms, the slowest of a run's keys
// (`slowest_ms`) as well as their mean; the process's peak resident memory
// under 200 MB.
//
// The texts: Latin words, each followed by an Arabic word inside an
// embedding (RLE … PDF) or an isolate (RLI … PDI), with one embedding or
// isolate left open a tenth of the way in; one Arabic word of a million
// letters; lines that run right to left (Arabic or Hebrew words first, with
// Latin words); and Latin words with Arabic runs. Then random texts: words
// of three scripts, numbers and signs with no explicit control, in a line
// that runs right to left; and the same with single explicit controls
// matched or not and nests of 60 to 200 openers of every kind closed in
// full, in part, by the wrong closers or left open, of ten thousand, a
// hundred thousand and a million characters, whose time and memory grow
// with the line and no faster; and a million characters of those words with
// nests past the deepest level every so often, all closed in full.
//
// `peak_rss_mb` is the process's peak: run one benchmark per process
// (--benchmark_filter) to read a benchmark's own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>

#include "../tests/random_text.hpp"
#include "caja_larga.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"
#include "plat/base/utf8.hpp"

namespace {

using namespace nivora_widget_text_input;
using namespace caja_larga;

const std::string kArabe = "\u0645\u0631\u062D\u0628\u0627";  // five letters
const std::string kHebreo = "\u05E9\u05DC\u05D5\u05DD";       // four letters

enum class Texto {
  EmbeddingOpen,
  IsolateOpen,
  OneArabicWord,
  ArabicFirst,
  HebrewFirst,
  LatinArabic,
  ThreeScripts,
  Nests10k,
  Nests100k,
  Nests1M,
  ClosedNests1M
};

std::size_t caracteres(const std::string& s) { return plat::base::count_utf8_chars(s); }

// Random words, numbers and signs, with a nest of 60 to 200 openers of every
// kind around some of them after every 1,500 characters, closed in full.
std::string con_nidos_cerrados(std::size_t n) {
  constexpr char32_t kAbre[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068};
  testing_texts::RandomText palabras(85, false);
  std::mt19937 rng(86);
  std::string out = "a ";
  for (std::size_t contados = caracteres(out); contados < n;) {
    const std::size_t antes = out.size();
    out += palabras.text(1500);
    std::u32string cierres;
    for (std::size_t k = 60 + rng() % 141; k > 0; --k) {
      const char32_t abre = kAbre[rng() % std::size(kAbre)];
      plat::base::append_utf8(out, abre);
      cierres.insert(cierres.begin(), abre >= 0x2066 ? U'\u2069' : U'\u202C');
      if (rng() % 5 != 0) out += palabras.text(3) + " ";
    }
    out += plat::base::encode_utf8_all(cierres) + " ";
    contados += caracteres(out.substr(antes));
  }
  return out;
}

std::string texto(Texto cual) {
  using testing_texts::RandomText;
  switch (cual) {
    case Texto::ThreeScripts: return RandomText(85, false).text(kCaracteres, 0x05D0);
    case Texto::Nests10k: return RandomText(85).text(10'000, U'a');
    case Texto::Nests100k: return RandomText(85).text(100'000, U'a');
    case Texto::Nests1M: return RandomText(85).text(kCaracteres, U'a');
    case Texto::ClosedNests1M: return con_nidos_cerrados(kCaracteres);
    default: break;
  }
  std::string out;
  out.reserve(3 * kCaracteres);
  std::size_t n = 0;
  const auto poner = [&](const std::string& s) {
    out += s;
    n += caracteres(s);
  };
  const std::string abre = cual == Texto::IsolateOpen ? "\u2067" : "\u202B";
  const std::string cierra = cual == Texto::IsolateOpen ? "\u2069" : "\u202C";
  bool abierto = false;
  for (std::size_t i = 0; n < kCaracteres; ++i) {
    const std::string latina = "semilla" + std::to_string(i % 9973);
    switch (cual) {
      case Texto::EmbeddingOpen:
      case Texto::IsolateOpen:
        if (!abierto && n >= kCaracteres / 10) {
          poner(abre);
          abierto = true;
        }
        poner(latina + " " + abre + kArabe + cierra + " ");
        break;
      case Texto::OneArabicWord: poner(kArabe); break;
      case Texto::ArabicFirst: poner(kArabe + " " + latina + " "); break;
      case Texto::HebrewFirst: poner(kHebreo + " " + latina + " "); break;
      case Texto::LatinArabic: poner(latina + " " + kArabe + (i % 5 == 0 ? " 2024 " : " ")); break;
      default: break;
    }
  }
  return out;
}

// The text set, the caret in the middle, the box measured by a frame and
// the frame after it, which finds what a scrolled box needs.
TextInputState preparado(Texto cual) {
  TextInputState state;
  state.set_text(texto(cual));
  state.editor.set_caret_at(0, state.editor.buffer.len_chars() / 2);
  pintar(state);
  pintar(state);
  return state;
}

TextInputEvent tecla(nivora_entrada::TeclaNombrada t) {
  return TextInputEvent{event::Key{nivora_entrada::KeyEvent{.key = t}}};
}

// The first frame of a new input holding the text, its box's width known
// (as when its view is built again): no piece of it measured before. The
// input before it goes away while the clock is stopped: that is not the
// new one's frame.
void primer_cuadro(benchmark::State& bench, Texto cual) {
  const TextInputState medido = preparado(cual);
  const std::string a = texto(cual);
  std::optional<TextInputState> state;
  for (auto _ : bench) {
    bench.PauseTiming();
    state.reset();
    state.emplace();
    state->set_text(a);
    state->editor.set_caret_at(0, state->editor.buffer.len_chars() / 2);
    *state->box_width = *medido.box_width;
    bench.ResumeTiming();
    pintar(*state);
  }
  pico_de_memoria(bench);
}

// A text replaced by another of the same kind (half the time the same text
// again), then its first frame: the pieces the texts share keep their widths.
void cuadro_tras_otro_texto(benchmark::State& bench, Texto cual) {
  TextInputState state = preparado(cual);
  const std::string a = texto(cual);
  std::size_t corte = a.size() - 64;
  while ((static_cast<unsigned char>(a[corte]) & 0xC0) == 0x80) --corte;  // on a character's first byte
  const std::string b = a.substr(0, corte) + "semilla ";
  std::size_t k = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    state.set_text(++k % 2 == 0 ? a : b);
    state.editor.set_caret_at(0, state.editor.buffer.len_chars() / 2);
    bench.ResumeTiming();
    pintar(state);
  }
  pico_de_memoria(bench);
}

// A frame with the caret somewhere within 2,000 characters of the middle.
void cuadro(benchmark::State& bench, Texto cual) {
  TextInputState state = preparado(cual);
  const std::size_t n = state.editor.buffer.len_chars();
  std::mt19937 rng(57);
  for (auto _ : bench) {
    state.editor.set_caret_at(0, n / 2 - 1000 + rng() % 2000);
    pintar(state);
  }
  pico_de_memoria(bench);
}

void clic(benchmark::State& bench, Texto cual) {
  TextInputState state = preparado(cual);
  const std::size_t n = state.editor.buffer.len_chars();
  nivora_widget_text_editor_core::clipboard::NullClipboard none;
  std::mt19937 rng(58);
  const auto start = std::chrono::steady_clock::now();
  std::size_t k = 0;
  for (auto _ : bench) {
    state.editor.set_caret_at(0, n / 2 - 1000 + rng() % 2000);
    const float x = 12.0F + static_cast<float>(rng() % 220);
    benchmark::DoNotOptimize(
        state.handle_at(TextInputEvent{event::Click{x, 15.0F}}, none, start + std::chrono::seconds(++k)));
  }
  pico_de_memoria(bench);
}

// The key `tecla_n(k)` gives for the k-th press, each with its frame.
template <class Elegir>
void teclas(benchmark::State& bench, Texto cual, Elegir tecla_n) {
  TextInputState state = preparado(cual);
  nivora_widget_text_editor_core::clipboard::NullClipboard none;
  std::size_t k = 0;
  PasoMasLento mas_lento;
  for (auto _ : bench) {
    mas_lento.medir([&] {
      benchmark::DoNotOptimize(state.handle(tecla(tecla_n(k++)), none));
      pintar(state);
    });
  }
  mas_lento.informar(bench);
  pico_de_memoria(bench);
}

// Arrow keys, 200 one way then 200 back.
void flechas(benchmark::State& bench, Texto cual) {
  teclas(bench, cual, [](std::size_t k) {
    return k / 200 % 2 == 0 ? nivora_entrada::TeclaNombrada::ArrowRight : nivora_entrada::TeclaNombrada::ArrowLeft;
  });
}

// Home and End in turn.
void inicio_y_fin(benchmark::State& bench, Texto cual) {
  teclas(bench, cual, [](std::size_t k) {
    return k % 2 == 0 ? nivora_entrada::TeclaNombrada::End : nivora_entrada::TeclaNombrada::Home;
  });
}

// The character before the caret taken out, again and again, with its frame.
void borrar(benchmark::State& bench, Texto cual) {
  teclas(bench, cual, [](std::size_t) { return nivora_entrada::TeclaNombrada::Backspace; });
}

// `escribir(derecha)` typed in the middle again and again, with its frame;
// `derecha` when the line runs right to left.
template <class Escribir>
void escrito(benchmark::State& bench, Texto cual, Escribir escribir) {
  TextInputState state = preparado(cual);
  const bool derecha = cual == Texto::OneArabicWord || cual == Texto::ArabicFirst || cual == Texto::HebrewFirst ||
                       cual == Texto::ThreeScripts;
  PasoMasLento mas_lento;
  for (auto _ : bench) {
    mas_lento.medir([&] {
      state.insertar(escribir(derecha));
      pintar(state);
    });
  }
  mas_lento.informar(bench);
  pico_de_memoria(bench);
}

// A letter, of the line's direction.
void letra(benchmark::State& bench, Texto cual) {
  escrito(bench, cual, [](bool derecha) { return derecha ? "\u0628" : "e"; });
}

// Brackets, opening and closing in turn: each may pair with one far from
// it, or part a pair, which the levels of the whole line may follow.
void corchete(benchmark::State& bench, Texto cual) {
  std::size_t k = 0;
  escrito(bench, cual, [&k](bool) { return ++k % 2 == 0 ? ")" : "("; });
}

// No goal of time: a right-to-left override typed in the middle, again and
// again. Up to whatever closes it, the line's end in a text without
// controls, every letter after it changes direction and is shaped in the
// other order: all that is measured again, which on half a million
// characters takes longer than a frame.
void anulacion(benchmark::State& bench, Texto cual) {
  escrito(bench, cual, [](bool) { return "\u202E"; });
}

void registrar() {
  for (const auto& [cual, nombre] :
       {std::pair{Texto::EmbeddingOpen, "EmbeddingOpen"}, std::pair{Texto::IsolateOpen, "IsolateOpen"},
        std::pair{Texto::OneArabicWord, "OneArabicWord"}, std::pair{Texto::ArabicFirst, "ArabicFirst"},
        std::pair{Texto::HebrewFirst, "HebrewFirst"}, std::pair{Texto::LatinArabic, "LatinArabic"},
        std::pair{Texto::ThreeScripts, "ThreeScripts"}, std::pair{Texto::Nests10k, "Nests10k"},
        std::pair{Texto::Nests100k, "Nests100k"}, std::pair{Texto::Nests1M, "Nests1M"},
        std::pair{Texto::ClosedNests1M, "ClosedNests1M"}}) {
    const Texto t = cual;
    const std::string sufijo = std::string("/") + nombre;
    benchmark::RegisterBenchmark(("BM_NoCutFirstFrame" + sufijo).c_str(),
                                 [t](benchmark::State& b) { primer_cuadro(b, t); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("BM_NoCutFrameAfterNewText" + sufijo).c_str(),
                                 [t](benchmark::State& b) { cuadro_tras_otro_texto(b, t); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark(("BM_NoCutFrame" + sufijo).c_str(), [t](benchmark::State& b) {
      cuadro(b, t);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_NoCutClick" + sufijo).c_str(), [t](benchmark::State& b) {
      clic(b, t);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_NoCutArrows" + sufijo).c_str(), [t](benchmark::State& b) {
      flechas(b, t);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_NoCutHomeEnd" + sufijo).c_str(), [t](benchmark::State& b) {
      inicio_y_fin(b, t);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_NoCutTypedLetter" + sufijo).c_str(), [t](benchmark::State& b) { letra(b, t); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark(("BM_NoCutTypedBracket" + sufijo).c_str(),
                                 [t](benchmark::State& b) { corchete(b, t); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark(("BM_NoCutTypedOverride" + sufijo).c_str(),
                                 [t](benchmark::State& b) { anulacion(b, t); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark(("BM_NoCutBackspace" + sufijo).c_str(), [t](benchmark::State& b) { borrar(b, t); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
  }
}

const bool kRegistrados = (registrar(), true);

}  // namespace
