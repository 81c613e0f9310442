// The rich input's caret: blinking, smoothing, and the width jitter log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nivora_widget_text_input/rico.hpp"
#include "plat/testing/testing.hpp"

namespace {

using namespace nivora_widget_text_input::rico;
namespace fs = std::filesystem;

TEST(Rico, Blinking) {
  const CaretEstilo blinking{.delay_ms = 500, .period_ms = 400, .blink = true};
  struct Case {
    CaretEstilo estilo;
    std::uint64_t now;
    std::uint64_t actividad;
    bool visible;
  };
  const Case cases[] = {
      {blinking, 1000, 1000, true},  {blinking, 1499, 1000, true},  // visible for the delay
      {blinking, 1500, 1000, false}, {blinking, 1899, 1000, false},  // then hidden first
      {blinking, 1900, 1000, true},  {blinking, 2299, 1000, true},
      {blinking, 2300, 1000, false},
      {blinking, 10, 1000, true},  // a clock before the activity counts as the activity
      {CaretEstilo{.delay_ms = 500, .period_ms = 400, .blink = false}, 1500, 1000, true},
      // A period of 0 counts as 1: phases of one millisecond.
      {CaretEstilo{.delay_ms = 0, .period_ms = 0, .blink = true}, 0, 0, false},
      {CaretEstilo{.delay_ms = 0, .period_ms = 0, .blink = true}, 1, 0, true},
      {CaretEstilo{.delay_ms = 0, .period_ms = 0, .blink = true}, 2, 0, false},
      {CaretEstilo{.delay_ms = 0, .period_ms = 0, .blink = true}, 1001, 0, true},
      {CaretEstilo{.delay_ms = 5, .period_ms = 0, .blink = true}, 5, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.estilo.visible_en(c.now, c.actividad), c.visible)
        << c.now << " after " << c.actividad << " period " << c.estilo.period_ms;
  }
}

const CaretEstilo kSmooth{.tau_far = 80.0F, .far_distance = 200.0F, .tau_near = 40.0F, .smooth = true};

TEST(Rico, SmoothingSnapsOrChases) {
  struct Case {
    const char* name;
    double tx, ty, sx, sy;
    bool force;
    float dt;
    CaretEstilo estilo;
    bool jump;
    bool animando;
  };
  const Case cases[] = {
      {"a vertical difference of 1 px snaps", 100, 21, 0, 20, false, 16, kSmooth, false, false},
      {"half a pixel up or down still chases", 100, 20.5, 0, 20, false, 16, kSmooth, false, true},
      {"a jump snaps", 100, 20, 0, 20, false, 16, kSmooth, true, false},
      {"smoothing off snaps", 100, 20, 0, 20, false, 16, CaretEstilo{}, false, false},
      {"under half a pixel snaps", 0.4, 20, 0, 20, false, 16, kSmooth, false, false},
      {"forced, it still lands once close", 0.4, 20, 0, 20, true, 16, kSmooth, false, false},
      {"a far move chases", 100, 20, 0, 20, false, 16, kSmooth, false, true},
      {"dt 0 stays and keeps animating", 100, 20, 0, 20, false, 0, kSmooth, false, true},
  };
  for (const Case& c : cases) {
    const Persecucion p = perseguir(c.tx, c.ty, c.sx, c.sy, c.force, c.dt, c.estilo, c.jump);
    EXPECT_EQ(p.animando, c.animando) << c.name;
    if (!p.animando) {
      EXPECT_EQ(p.x, c.tx) << c.name;
      EXPECT_EQ(p.y, c.ty) << c.name;
    }
  }
}

TEST(Rico, SmoothingCoversAtMostHalfTheWayPerStep) {
  // However long the step, a caret 100 px away moves at most 50 px.
  for (const float dt : {1.0F, 16.0F, 1000.0F, 1e9F, plat::testing::kInf}) {
    const Persecucion p = perseguir(100, 0, 0, 0, false, dt, kSmooth, false);
    EXPECT_TRUE(p.animando) << dt;
    EXPECT_GT(p.x, 0.0) << dt;
    EXPECT_LE(p.x, 50.0) << dt;
  }
  // dt 0, and a clock that ran backwards, do not move it.
  for (const float dt : {0.0F, -16.0F}) EXPECT_EQ(perseguir(100, 0, 0, 0, false, dt, kSmooth, false).x, 0.0) << dt;
  // A short move uses the near constant, a long one the far (slower) one.
  const double near = perseguir(10, 0, 0, 0, false, 16, kSmooth, false).x / 10.0;
  const double far = perseguir(400, 0, 0, 0, false, 16, kSmooth, false).x / 400.0;
  EXPECT_NEAR(near, 1.0 - std::exp(-16.0 / (40.0 + 40.0 * 10.0 / 200.0)), 1e-9);
  EXPECT_NEAR(far, 1.0 - std::exp(-16.0 / 80.0), 1e-9);
  // Time constants under 1 count as 1.
  const CaretEstilo quick{.far_distance = 0.0F, .smooth = true};
  EXPECT_NEAR(perseguir(100, 0, 0, 0, false, 0.1F, quick, false).x, 100.0 * (1.0 - std::exp(-0.1)), 1e-4);
  // Step after step the caret arrives and stops animating.
  double x = 0;
  int steps = 0;
  for (bool animando = true; animando && steps < 1000; ++steps) {
    const Persecucion p = perseguir(300, 0, x, 0, false, 16, kSmooth, false);
    x = p.x;
    animando = p.animando;
  }
  EXPECT_EQ(x, 300.0);
  EXPECT_LT(steps, 100);
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(contents(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RicoRegistro, WritesNoticeableChanges) {
  const plat::testing::TempDir dir("rico");
  RegistroAnchos registro(dir / "jitter.log");
  registro.avisar(300.0F, 301.5F);
  registro.avisar(1.0F, 50.0F);     // no earlier width
  registro.avisar(0.0F, 50.0F);
  registro.avisar(plat::testing::kNaN, 50.0F);
  registro.avisar(300.0F, 300.9F);  // below 1 px
  registro.avisar(300.0F, 299.1F);
  registro.avisar(120.25F, 80.0F);
  EXPECT_EQ(contents(dir / "jitter.log"), "#0 ancho 300.0 -> 301.5\n#1 ancho 120.2 -> 80.0\n");
  EXPECT_EQ(registro.veces(), 2U);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "jitter.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U) << "created private";
}

TEST(RicoRegistro, The201stChangeWritesNothing) {
  const plat::testing::TempDir dir("rico");
  RegistroAnchos registro(dir / "jitter.log");
  for (int i = 0; i < 201; ++i) registro.avisar(100.0F, 200.0F + static_cast<float>(i));
  const auto lines = lines_of(dir / "jitter.log");
  ASSERT_EQ(lines.size(), 200U);
  EXPECT_EQ(lines.front(), "#0 ancho 100.0 -> 200.0");
  EXPECT_EQ(lines.back(), "#199 ancho 100.0 -> 399.0");
  EXPECT_EQ(registro.veces(), 201U);
}

TEST(RicoRegistro, ConcurrentCallersGetDistinctNumbers) {
  const plat::testing::TempDir dir("rico");
  RegistroAnchos registro(dir / "jitter.log");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 30; ++i) registro.avisar(100.0F, 150.0F);
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> numbers;
  for (const std::string& line : lines_of(dir / "jitter.log")) {
    EXPECT_TRUE(line.ends_with(" ancho 100.0 -> 150.0")) << line;
    numbers.insert(line.substr(0, line.find(' ')));
  }
  EXPECT_EQ(numbers.size(), 200U) << "each of #0 to #199 once, lines whole";
}

// What sits at the log's path when a change is logged; none of it is written.
TEST(RicoRegistro, LeavesAnythingButItsOwnFileAlone) {
  const plat::testing::TempDir dir("rico");
  const fs::path target = dir / "target";
  std::ofstream(target) << "secreto\n";

  {  // A symlink to another file is not followed.
    const fs::path path = dir / "symlink.log";
    fs::create_symlink(target, path);
    RegistroAnchos(path).avisar(300.0F, 301.5F);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ(contents(target), "secreto\n");
  }
  {  // Nor a dangling one: nothing is created where it points.
    const fs::path path = dir / "dangling.log";
    fs::create_symlink(dir / "created", path);
    RegistroAnchos(path).avisar(300.0F, 301.5F);
    EXPECT_FALSE(fs::exists(dir / "created"));
  }
  {  // A second name of another file.
    const fs::path path = dir / "hardlink.log";
    fs::create_hard_link(target, path);
    RegistroAnchos(path).avisar(300.0F, 301.5F);
    EXPECT_EQ(contents(target), "secreto\n");
  }
  {  // A FIFO without a reader does not block the caller.
    const fs::path path = dir / "fifo.log";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    RegistroAnchos(path).avisar(300.0F, 301.5F);
  }
  {  // A directory.
    const fs::path path = dir / "dir.log";
    fs::create_directory(path);
    RegistroAnchos(path).avisar(300.0F, 301.5F);
    EXPECT_TRUE(fs::is_empty(path));
  }
  if (::geteuid() == 0) {  // A file of another user (only root can make one here).
    const fs::path path = dir / "other.log";
    std::ofstream(path) << "ajeno\n";
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    RegistroAnchos(path).avisar(300.0F, 301.5F);
    EXPECT_EQ(contents(path), "ajeno\n");
  }
}

TEST(RicoRegistro, TheProcessLogHasItsFixedPath) {
  EXPECT_EQ(registro_anchos().ruta(), fs::path("/tmp/nivora-input-jitter.log"));
  EXPECT_EQ(&registro_anchos(), &registro_anchos());
}

}  // namespace
