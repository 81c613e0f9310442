// The slow-call guard: its thresholds, the shortened call sites, the notice
// sequences of the per-site registry and the first-view excuse, and the
// applying calls timing real slow work.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nivora_ui/eventloop/partes.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
namespace vigia = nivora_ui::eventloop::vigia;

// The length of one frame at 60 fps, about 16.67 ms.
constexpr double kUmbralView = 1000.0 / 60.0;

using prueba::en_hilo_nuevo;

// The default passed is 7, a value none of the accepted texts stands for, so a result of 7 means
// the text was refused. Signs, fractions and exponents are accepted; surrounding spaces,
// hexadecimal, nan, inf and a number too large for a double are not. Negative numbers pass through
// unchanged.
TEST(Umbral, OnlyAWholeDecimalNumberReplacesTheDefault) {
  using vigia::parse_umbral;
  struct Case {
    std::optional<std::string_view> text;
    double value;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, 7}, {"", 7},     {"2.5", 2.5},  {"+30", 30},  {"-1", -1},
                                         {"1e3", 1000},     {" 5", 7},   {"5 ", 7},     {"nan", 7},   {"inf", 7},
                                         {"1e400", 7},      {"0x10", 7}, {"abc", 7},    {"0", 0},     {"+-1", 7},
                                         {"\xff", 7},       {".5", 0.5}, {"-0", 0}})
    EXPECT_EQ(parse_umbral(c.text, 7), c.value) << (c.text ? std::string(*c.text) : "unset");
}

// With the folder twice in a path the last one counts, so "/a/nivora-ui/b/nivora-ui/c.hpp" gives
// "c.hpp". The name must match a whole folder, which is why "nivora-uix" is left alone, as is a
// path without it.
TEST(NombreCorto, KeepsWhatFollowsTheLastToolkitFolder) {
  struct Case {
    std::string_view path;
    std::string_view corto;
  };
  for (const Case& c : std::vector<Case>{
           {"/src/nivora/nivora-ui/include/nivora_ui/eventloop/input.hpp", "include/nivora_ui/eventloop/input.hpp"},
           {"/a/nivora-ui/b/nivora-ui/c.hpp", "c.hpp"},
           {"/src/juego/app.cpp", "/src/juego/app.cpp"},
           {"nivora-uix/a.cpp", "nivora-uix/a.cpp"},
           {"", ""},
       })
    EXPECT_EQ(vigia::nombre_corto(c.path), c.corto) << c.path;
}

// The expected notices are spelled out here in full, so a change of wording in the guard has to be
// repeated in these helpers. The milliseconds come as text because their rounding is part of what
// is tested.
std::string update_primero(std::string_view ms, std::string_view sitio) {
  return "nivora: update bloqueó el hilo de UI " + std::string(ms) + " ms (" + std::string(sitio) +
         ") — el trabajo pesado va a un worker (ver COMPUTO-FUERA-DEL-HILO-UI.md)";
}
std::string update_peor(std::string_view ms, std::string_view sitio, int veces) {
  return "nivora: update bloqueó el hilo de UI " + std::string(ms) + " ms (" + std::string(sitio) + ") — peor de " +
         std::to_string(veces) + " veces en este sitio";
}
// The ceiling is a long long because the smallest time tested gives 1000000000000 fps, which does
// not fit in an int.
std::string vista_primero(std::string_view nombre, std::string_view ms, long long fps) {
  return "nivora: " + std::string(nombre) + " tardó " + std::string(ms) +
         " ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es un techo de " + std::to_string(fps) +
         " fps; el trabajo pesado se precomputa en `update` o va a un worker (ver COMPUTO-FUERA-DEL-HILO-UI.md)";
}
std::string vista_peor(std::string_view nombre, std::string_view ms, int fps, int veces) {
  return "nivora: " + std::string(nombre) + " tardó " + std::string(ms) + " ms (techo " + std::to_string(fps) +
         " fps) — peor de " + std::to_string(veces) + " cuadros";
}
std::string vista_fria(std::string_view ms) {
  return "nivora: el primer view() tardó " + std::string(ms) +
         " ms — incluye cachés frías (fuentes), así que todavía no dice nada sobre el régimen. Si se repite, se avisa "
         "de nuevo";
}

// One timed call and the notice it must cause; nullopt means the guard stays silent. The threshold
// is set for each call, so one table can switch the timing off halfway.
struct Llamada {
  std::string sitio;
  double ms;
  double thr;
  std::optional<std::string> aviso;
};

// The order of the rows matters, since each depends on what the registry has seen before. For
// a.cpp:1 the call of 99.9 is below the threshold and not counted, 100 is the first, the two of
// 150 are the second and third, and 180.5 is the fourth, hence the 4 in its notice. b.cpp:9 has
// its own count and worst: 120 is silent but counted, so 180 is the worst of 3.
TEST(VigiaRegistrar, ASiteSpeaksAtItsFirstSlowCallAndThenOnlyOnANewWorst) {
  const std::vector<Llamada> llamadas{
      {"a.cpp:1", 99.9, 100, std::nullopt},
      {"a.cpp:1", 100, 100, update_primero("100", "a.cpp:1")},
      {"a.cpp:1", 150, 100, update_peor("150", "a.cpp:1", 2)},
      {"a.cpp:1", 150, 100, std::nullopt},  // the worst again: silent
      {"a.cpp:1", 5000, 0, std::nullopt},   // timing off: not even counted
      {"a.cpp:1", 5000, -1, std::nullopt},
      {"a.cpp:1", 180.5, 100, update_peor("180", "a.cpp:1", 4)},  // ties to even
      {"b.cpp:9", 150, 100, update_primero("150", "b.cpp:9")},
      {"b.cpp:9", 120, 100, std::nullopt},
      {"b.cpp:9", 180, 100, update_peor("180", "b.cpp:9", 3)},
      {"c.cpp:2", 2.5, 1, update_primero("2", "c.cpp:2")},
  };
  // One registry for the whole table, as the counts and worst times have to carry over from row to
  // row.
  vigia::Vigia registro;
  for (const Llamada& l : llamadas) EXPECT_EQ(registro.registrar(l.sitio, l.ms, l.thr), l.aviso) << l.sitio << " " << l.ms;
}

// At 16 ms the call is under the threshold and not counted. At 20 ms the ceiling is 1000 / 20 = 50
// fps. The 18 ms call is slow but no new worst, so it is only counted, and 33.35 ms becomes the
// worst of 3 with a ceiling of 29.99, shown as 30. The last row checks that a tiny time is raised
// to 1e-9 before the division.
TEST(VigiaRegistrar, AViewCarriesItsFrameRateCeilingAndCountsItsSlowFrames) {
  const std::vector<Llamada> llamadas{
      {"view_overlay()", 16, kUmbralView, std::nullopt},
      {"view_overlay()", 20, kUmbralView, vista_primero("view_overlay()", "20.0", 50)},
      {"view_overlay()", 18, kUmbralView, std::nullopt},
      {"view_overlay()", 33.35, kUmbralView, vista_peor("view_overlay()", "33.4", 30, 3)},
      {"view()", 1e-12, 0.5e-12, vista_primero("view()", "0.0", 1000000000000)},  // 1000 / max(ms, 1e-9)
  };
  vigia::Vigia registro;
  for (const Llamada& l : llamadas)
    EXPECT_EQ(registro.registrar_vista(l.sitio, l.ms, l.thr), l.aviso) << l.sitio << " " << l.ms;
}

// Of the five times, 10 is under the threshold and 30 uses up the excuse. The excused call does
// not enter the registry: 20 still gets the first notice although it is shorter, 18 is silent, and
// 40 is the worst of 3 (20, 18 and 40) with a ceiling of 1000 / 40 = 25 fps.
TEST(VigiaView, TheFirstSlowViewIsExcusedAndTheSecondGetsTheFirstNotice) {
  const std::string text = en_hilo_nuevo([] {
    for (const double ms : {10.0, 30.0, 20.0, 18.0, 40.0}) vigia::juzgar_view(ms, kUmbralView);
  });
  EXPECT_EQ(text, vista_fria("30.0") + "\n" + vista_primero("view()", "20.0", 50) + "\n" +
                      vista_peor("view()", "40.0", 25, 3) + "\n");
  // The overlay has no excuse; the main view's is per thread.
  EXPECT_EQ(en_hilo_nuevo([] { vigia::avisar_vista("view_overlay()", 20, kUmbralView); }),
            vista_primero("view_overlay()", "20.0", 50) + "\n");
  EXPECT_EQ(en_hilo_nuevo([] { vigia::juzgar_view(20, kUmbralView); }), vista_fria("20.0") + "\n");
  // A threshold of 0 turns the timing off, so not even the first-view notice is written.
  EXPECT_EQ(en_hilo_nuevo([] { vigia::juzgar_view(20, 0); }), "");
}

// An application whose calls take as long as the message says.
struct Lenta {
  using Msg = int;  // milliseconds of work
  using Model = int;
  static std::string_view title() { return "lenta"; }
  static Model init(const nivora_ui::Handle<Msg>&) { return 0; }
  static Model update(Model model, Msg ms, const nivora_ui::Handle<Msg>&) {
    // sleep_for may last longer than asked but not less, so a call asked to exceed the threshold
    // does exceed it.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return model + ms;
  }
  // For the views the model itself is the time to sleep, so a test picks the duration by passing
  // the model.
  static nivora_ui::View<Msg> view(const Model& ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return nivora_ui::View<Msg>{}.text_aligned("hola", 12, {1, 1, 1, 1}, nivora_text::TextAlign::Start);
  }
  static std::optional<nivora_ui::View<Msg>> view_overlay(const Model& ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return std::nullopt;
  }
  static std::optional<Msg> on_key(const Model&, const nivora_ui::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }
};

TEST(VigiaAplicar, ASlowUpdateIsNamedByItsCallSiteAndItsResultKept) {
  // The 105 ms call below is slow only against the default threshold of 100, so the test is
  // skipped when the environment sets another.
  REQUIRE_OR_SKIP(vigia::umbral_ms() == 100, "NIVORA_UI_SLOW_MS is set in the environment");
  int line = 0;
  int model = 0;
  const std::string text = en_hilo_nuevo([&] {
    const auto handle = nivora_ui::Handle<int>::inert();
    // Must stay directly above the call: the expected site is built from this number, and a line
    // inserted between the two would make the test fail.
    line = __LINE__ + 1;
    model = vigia::aplicar_update<Lenta>(1, 105, handle);
  });
  // 1 + 105: timing the call must not lose the model that update returns.
  EXPECT_EQ(model, 106);
  const std::string sitio = "tests/vigia_test.cpp:" + std::to_string(line);
  // Only the start and the end are compared, because the measured milliseconds vary from run to
  // run.
  ASSERT_TRUE(text.starts_with("nivora: update bloqueó el hilo de UI ")) << text;
  EXPECT_TRUE(text.ends_with(" ms (" + sitio + ") — el trabajo pesado va a un worker (ver COMPUTO-FUERA-DEL-HILO-UI.md)\n"))
      << text;
}

TEST(VigiaAplicar, SlowViewsAreExcusedOnceAndTheOverlayNever) {
  REQUIRE_OR_SKIP(vigia::umbral_view_ms() == kUmbralView, "NIVORA_UI_SLOW_VIEW_MS is set in the environment");
  // Each call sleeps 20 ms, over the 16.67 threshold, and the three share one fresh thread: the
  // first view takes the excuse, the second gets the ordinary notice, and the overlay gets its own
  // at once.
  const std::string text = en_hilo_nuevo([] {
    (void)vigia::aplicar_view<Lenta>(20);
    (void)vigia::aplicar_view<Lenta>(20);
    EXPECT_EQ(vigia::aplicar_view_overlay<Lenta>(20), std::nullopt);
  });
  std::vector<std::string> lines;
  // Splits the capture at its newlines. Each notice ends with one, so three notices give exactly
  // three entries and no empty one at the end.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_TRUE(lines[0].starts_with("nivora: el primer view() tardó ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("nivora: view() tardó ")) << lines[1];
  // The time and the ceiling are left unchecked, since both depend on how long the sleep really
  // took.
  EXPECT_NE(lines[1].find(" ms y corre en CADA cuadro"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("nivora: view_overlay() tardó ")) << lines[2];
  EXPECT_NE(lines[2].find(" ms y corre en CADA cuadro"), std::string::npos) << lines[2];
}

}  // namespace
