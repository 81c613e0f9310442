// Frame statistics and the slow-call guard in the example program under the
// real windowing platform: its 30 Hz tick makes every frame a full one.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "nivora_ui/alloc.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> lineas(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The line with every run of digits written as one "#".
std::string forma(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (!digit) out += line[i];
    else if (i == 0 || line[i - 1] < '0' || line[i - 1] > '9') out += '#';
  }
  return out;
}

TEST(EjemploEstadisticas, ReportsEveryThirdFrameAndNamesSlowCalls) {
  REQUIRE_OR_SKIP(prueba::have_display(), "needs an X display (run under xvfb-run)");
  // Thresholds of a nanosecond make every call slow. LP_NUM_THREADS: see
  // the example's other end-to-end runs (LeakSanitizer and Mesa's threads).
  prueba::Proceso ejemplo({plat::testing::beside_test_binary(EJEMPLO_BIN).string()}, {{"LP_NUM_THREADS", "0"},
                                          {"NIVORA_PERF", "+3"},
                                          {"NIVORA_UI_SLOW_MS", "1e-6"},
                                          {"NIVORA_UI_SLOW_VIEW_MS", "1e-6"}});
  const prueba::Resultado result = ejemplo.esperar(5s);  // it runs until stopped

  const std::string forma_esperada =
      "[nivora-perf] n=# nodes=# View=#B rare=#/#(#%) | total #/# | view #/# mount #/# layout #/# paint #/# raster "
      "#/# gpu #/# present #/# µs (media/p#) | pared # = entre #/# (eventos # + ocio #) + acquire #/# + total # ⇒ #.# "
      "fps | layout-reuso #/# mount-reciclo #/# layout-reciclo #/#";
  int reports = 0, first_view = 0, view = 0, update = 0;
  for (const std::string& line : lineas(result.err)) {
    if (line.starts_with("[nivora-perf] ")) {
      ++reports;
      EXPECT_TRUE(line.starts_with("[nivora-perf] n=3 ")) << line;
      EXPECT_TRUE(forma(line).starts_with(forma_esperada)) << line;
      if constexpr (!nivora_ui::alloc::kInstalado) {
        EXPECT_TRUE(line.ends_with(" | alloc n/a (--features nivora-ui/perf-alloc)")) << line;
      }
    } else if (line.starts_with("nivora: el primer view() tardó ")) {
      ++first_view;
    } else if (line.starts_with("nivora: view() tardó ")) {
      ++view;
      if (view == 1) {
        EXPECT_NE(line.find(" ms y corre en CADA cuadro — "), std::string::npos) << line;
      }
    } else if (line.starts_with("nivora: update bloqueó el hilo de UI ")) {
      ++update;
      EXPECT_NE(line.find(" ms (src/"), std::string::npos) << "a runtime call site: " << line;
    }
  }
  EXPECT_GE(reports, 2) << result.err;
  EXPECT_EQ(first_view, 1) << result.err;
  EXPECT_GE(view, 1) << result.err;
  EXPECT_GE(update, 1) << result.err;
}

}  // namespace
