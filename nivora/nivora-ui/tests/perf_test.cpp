// Frame statistics: the switches, the percentile index, every segment of the
// statistics line, the reports' comparison with the previous one, the
// boundary-hint cadence, the redraw's per-frame measurer and the counting
// allocator.
#include <gtest/gtest.h>

#include <stdio.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nivora_ui/alloc.hpp"
#include "nivora_ui/eventloop/medidor.hpp"
#include "nivora_ui/eventloop/partes.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {

namespace perf = nivora_ui::eventloop::perf;
namespace alloc = nivora_ui::alloc;
using perf::FrameSample;

using prueba::en_hilo_nuevo;

// Four kinds of text switch the statistics off: unset, empty, bytes that are not UTF-8, and
// exactly "0". The other texts in the table leave them on, with the parsed number if it is 2 or
// more and otherwise with the default passed as second argument.
TEST(PerfSwitch, ReadsAnUnsignedIntervalOfAtLeastTwoOrTheDefault) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::size_t> interval;
  };
  const std::string treinta_cifras(30, '9');
  // Zero is off by its spelling, not its value: "00" and "+0" parse to 0, fall below 2 and take
  // the default 60. One leading plus is accepted, while a space, a second plus or a trailing
  // letter makes the text no number. 18446744073709551615 is the largest 64-bit value and is kept;
  // one more overflows and gives 60.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, std::nullopt},
           {"", std::nullopt},
           {"0", std::nullopt},
           {"\xff\xfe", std::nullopt},  // not UTF-8: off
           {"+30", 30},
           {"2", 2},
           {"007", 7},
           {"00", 60},
           {"+0", 60},
           {"1", 60},
           {"abc", 60},
           {"-5", 60},
           {treinta_cifras, 60},
           {"18446744073709551615", std::size_t{18446744073709551615u}},
           {"18446744073709551616", 60},
           {" 5", 60},
           {"5 ", 60},
           {"+", 60},
           {"++5", 60},
           {"5x", 60},
       })
    EXPECT_EQ(perf::leer_intervalo(c.text, 60), c.interval) << (c.text ? std::string(*c.text) : "unset");
  // The fallback is the argument and not a fixed 60, and "0" stays off under another default too.
  EXPECT_EQ(perf::leer_intervalo("1", 120), std::optional<std::size_t>(120));
  EXPECT_EQ(perf::leer_intervalo("0", 120), std::nullopt);
}

// The index is floor(0.95 · n): 19 · 0.95 = 18.05 gives 18 and 21 · 0.95 = 19.95 gives 19. For n =
// 1 it is 0; rounding up would give 1, past the end.
TEST(PerfP95, IsTheValueAtTheFloorOfNinetyFivePercentWithinRange) {
  struct Case {
    std::size_t n;
    std::size_t index;
  };
  for (const Case& c : std::vector<Case>{{1, 0}, {2, 1}, {3, 2}, {19, 18}, {20, 19}, {21, 19}, {60, 57}, {100, 95},
                                         {120, 114}})
    EXPECT_EQ(perf::indice_p95(c.n), c.index) << c.n;
}

// Two frames: every p95 is the second frame's value.
std::vector<FrameSample> dos_cuadros() {
  // The means of the timed fields all differ, 20 for view, 30 for mount and so on, so two fields
  // swapped in the line would change its text.
  FrameSample a{.view_us = 10, .mount_us = 20, .layout_us = 30, .paint_us = 40, .raster_us = 50, .gpu_us = 60,
                .present_us = 70, .acquire_us = 5, .entre_us = 1000, .eventos_us = 100, .total_us = 300, .nodes = 12};
  FrameSample b{.view_us = 30, .mount_us = 40, .layout_us = 50, .paint_us = 60, .raster_us = 70, .gpu_us = 80,
                .present_us = 90, .acquire_us = 15, .entre_us = 3000, .eventos_us = 300, .total_us = 500, .nodes = 15};
  // Set in the second frame only, which gives the three 1/2 counts that close kCabeza.
  b.layout_reuso = b.mount_reciclo = b.layout_reciclo = true;
  return {a, b};
}

// The head for dos_cuadros with a view size of 96. The wall time adds the means of entre, acquire
// and total: 2000 + 10 + 400 = 2410 µs, hence 1e6 / 2410 = 414.9 fps. Idle time is entre less
// events, 2000 − 200 = 1800. The node count is the last frame's 15, not a mean.
const std::string kCabeza =
    "[nivora-perf] n=2 nodes=15 View=96B | total 400/500 | view 20/30 mount 30/40 layout 40/50 paint 50/60 raster "
    "60/70 gpu 70/80 present 80/90 µs (media/p95) | pared 2410 = entre 2000/3000 (eventos 200 + ocio 1800) + acquire "
    "10/15 + total 400 ⇒ 414.9 fps | layout-reuso 1/2 mount-reciclo 1/2 layout-reciclo 1/2";
const std::string kSinAlloc = " | alloc n/a (--features nivora-ui/perf-alloc)";

// The head with a census segment where it goes, right after the view size.
std::string con_censo(std::string_view segment) {
  // Works on a copy of the head. Should the head lose its " | total", find returns npos and insert
  // throws std::out_of_range, so the case fails instead of comparing a misplaced segment.
  std::string out = kCabeza;
  out.insert(out.find(" | total"), segment);
  return out;
}

// One row of the table: cambio edits the two frames and the context in place, and linea is the
// whole expected text, so an extra or misplaced segment fails as well.
struct LineCase {
  const char* what;
  std::function<void(std::vector<FrameSample>&, perf::Contexto&)> cambio;
  std::string linea;
};

TEST(PerfLinea, EverySegmentMatchesItsGoldenText) {
  // Means of the two frames: 150 allocations and 20480 bytes, printed as 20 KB. The phases take 20
  // + 20 + 20 + 10 = 70 allocations and 1 + 2 + 2 + 1 = 6K, which leaves 80 and 14K for "resto".
  const auto alloc_cuadros = [](std::vector<FrameSample>& s, perf::Contexto& c) {
    // The context's count, not the samples' figures, decides between the figures and the "n/a"
    // tail.
    c.asignaciones = 1;
    s[0].allocs_total = 100, s[0].allocs_view = 10, s[0].allocs_mount = 20, s[0].allocs_layout = 30;
    s[0].allocs_paint = 5;
    s[0].bytes_total = 10240, s[0].bytes_view = 1024, s[0].bytes_mount = 2048, s[0].bytes_layout = 3072;
    s[0].bytes_paint = 512;
    s[1].allocs_total = 200, s[1].allocs_view = 30, s[1].allocs_mount = 20, s[1].allocs_layout = 10;
    s[1].allocs_paint = 15;
    s[1].bytes_total = 30720, s[1].bytes_view = 1024, s[1].bytes_mount = 2048, s[1].bytes_layout = 1024;
    s[1].bytes_paint = 1536;
  };
  // The census sits inside the head; the other optional segments stand between the head and the
  // allocation tail. The census pair is total, then rare nodes, so {3, 2} prints 2/3 and 67%. One
  // nonzero figure among skipped, retained and occluded is enough to print all three.
  const std::vector<LineCase> cases{
      {"nothing optional", [](auto&, auto&) {}, kCabeza + kSinAlloc},
      {"census",
       [](auto&, perf::Contexto& c) { c.censo = {12, 3}; },
       con_censo(" rare=3/12(25%)") + kSinAlloc},
      {"census rounded",
       [](auto&, perf::Contexto& c) { c.censo = {3, 2}; },
       con_censo(" rare=2/3(67%)") + kSinAlloc},
      {"skipped sample",
       [](std::vector<FrameSample>& s, auto&) { s[0].salteado = true; },
       kCabeza + " | salteados 1/2 retenidos 0 tapados 0" + kSinAlloc},
      {"retained and occluded frames",
       [](auto&, perf::Contexto& c) { c.retenidos = 4, c.ocluidos = 2; },
       kCabeza + " | salteados 0/2 retenidos 4 tapados 2" + kSinAlloc},
      {"boundary traffic",
       [](std::vector<FrameSample>& s, auto&) {
         // The boundary counters are running totals, so the segment is last less first: 25 − 10 =
         // 15 hits and 3 − 3 = 0 misses.
         s[0].boundary_hits = 10, s[0].boundary_misses = 3, s[1].boundary_hits = 25, s[1].boundary_misses = 3;
       },
       kCabeza + " | boundary 15 hits / 0 miss" + kSinAlloc},
      {"boundary cache made anew",
       [](std::vector<FrameSample>& s, auto&) {
         // Here the totals fall from 100 to 7, which means that counting began again. A
         // subtraction would wrap or go negative, so the last frame's own totals, 7 and 2, are
         // printed.
         s[0].boundary_hits = 100, s[0].boundary_misses = 50, s[1].boundary_hits = 7, s[1].boundary_misses = 2;
       },
       kCabeza + " | boundary 7 hits / 2 miss" + kSinAlloc},
      {"over layers",
       [](std::vector<FrameSample>& s, auto&) {
         // The three times and submit are means over both frames, so submit is (0 + 8) / 2 = 4,
         // while the cache figure counts the frames that hit.
         s[0].over_paint_us = 10, s[0].over_tex_us = 20, s[0].over_raster_us = 30, s[0].over_cache_hit = true;
         s[1].over_paint_us = 30, s[1].over_tex_us = 40, s[1].over_raster_us = 50, s[1].submit_us = 8;
       },
       kCabeza + " | over-paint 20 over-tex 30 over-raster 40 over-cache 1/2 submit 4" + kSinAlloc},
      {"submit alone opens the over-layer segment",
       [](std::vector<FrameSample>& s, auto&) { s[1].submit_us = 1; },
       kCabeza + " | over-paint 0 over-tex 0 over-raster 0 over-cache 0/2 submit 0" + kSinAlloc},
      {"allocations", alloc_cuadros,
       kCabeza + " | alloc 150/200 (20 KB) [view 20·1K mount 20·2K layout 20·2K paint 10·1K resto 80·14K]"},
      {"phases above the whole frame leave no negative rest",
       [&](std::vector<FrameSample>& s, perf::Contexto& c) {
         alloc_cuadros(s, c);
         // The phases still add up to 70 allocations and 6K against a total of 0, so the rest
         // would be −70; it is held at 0. Zero totals do not hide the segment either.
         s[0].allocs_total = 0, s[1].allocs_total = 0, s[0].bytes_total = 0, s[1].bytes_total = 0;
       },
       kCabeza + " | alloc 0/0 (0 KB) [view 20·1K mount 20·2K layout 20·2K paint 10·1K resto 0·0K]"},
      {"all segments in order",
       [&](std::vector<FrameSample>& s, perf::Contexto& c) {
         alloc_cuadros(s, c);
         c.retenidos = 1;
         // Only the second frame has traffic, so the difference is 2 − 0 hits, and submit averages
         // 2 / 2 = 1.
         s[1].boundary_hits = 2;
         s[1].submit_us = 2;
       },
       kCabeza +
           " | salteados 0/2 retenidos 1 tapados 0 | boundary 2 hits / 0 miss | over-paint 0 over-tex 0 over-raster 0 "
           "over-cache 0/2 submit 1 | alloc 150/200 (20 KB) [view 20·1K mount 20·2K layout 20·2K paint 10·1K resto "
           "80·14K]"},
  };
  for (const LineCase& c : cases) {
    // Made anew for each case, since cambio writes into samples and context and a leftover figure
    // would open a segment in the next line.
    std::vector<FrameSample> samples = dos_cuadros();
    perf::Contexto contexto{.tam_view = 96};
    c.cambio(samples, contexto);
    EXPECT_EQ(perf::linea(samples, contexto), c.linea) << c.what;
  }
}

// Event time averages 90 / 3 = 30 while the time between frames is 0, so the idle time would be
// −30 and is printed as 0. With a wall time of 0 the rate is printed as 0.0 instead of dividing by
// it.
TEST(PerfLinea, IdleTimeNeverNegativeAndNoCycleGivesZeroFps) {
  std::vector<FrameSample> quietos(3);
  quietos[1].eventos_us = 90;  // events longer than the time between frames
  EXPECT_EQ(perf::linea(quietos, {}),
            "[nivora-perf] n=3 nodes=0 View=0B | total 0/0 | view 0/0 mount 0/0 layout 0/0 paint 0/0 raster 0/0 gpu 0/0 "
            "present 0/0 µs (media/p95) | pared 0 = entre 0/0 (eventos 30 + ocio 0) + acquire 0/0 + total 0 ⇒ 0.0 fps "
            "| layout-reuso 0/3 mount-reciclo 0/3 layout-reciclo 0/3 | alloc n/a (--features nivora-ui/perf-alloc)");
}

// Rounding halves up would print 1, 2 and 3 for 0.5, 1.5 and 2.5; the expected figures are 0, 2
// and 2.
TEST(PerfLinea, FiguresRoundToNearestWithTiesToEven) {
  std::vector<FrameSample> s(2);
  s[0].view_us = 0.5, s[1].view_us = 0.5;    // 0/0
  s[0].mount_us = 1, s[1].mount_us = 2;      // mean 1.5 → 2, p95 2
  s[0].layout_us = 2, s[1].layout_us = 3;    // mean 2.5 → 2, p95 3
  s[0].paint_us = 2.5, s[1].paint_us = 2.5;  // 2/2
  // The −1 and +1 cancel in the mean, which is 1e6 / 6 µs. The other parts of the wall time are 0,
  // so that mean is the whole cycle.
  s[0].total_us = 1e6 / 6 - 1;               // pared 166666.67 → 6.0 fps
  s[1].total_us = 1e6 / 6 + 1;
  const std::string line = perf::linea(s, {});
  EXPECT_NE(line.find(" | view 0/0 mount 2/2 layout 2/3 paint 2/2 "), std::string::npos) << line;
  EXPECT_NE(line.find(" | pared 166667 = "), std::string::npos) << line;
  EXPECT_NE(line.find(" ⇒ 6.0 fps | "), std::string::npos) << line;
}

// RETENIDOS and OCLUIDOS keep growing, and a report prints how far they moved since the report
// before. The steps therefore depend on their order: each call to reportar also sets the baseline
// for the next.
TEST(PerfReport, ComparesRetainedAndOccludedFramesWithThePreviousReport) {
  const std::vector<FrameSample> samples = dos_cuadros();
  const auto reportar = [&] {
    plat::testing::StderrCapture capture;
    perf::report(samples);
    return capture.finish();
  };
  (void)reportar();  // catch up with whatever ran before in this process
  perf::RETENIDOS += 3;
  std::string line = reportar();
  EXPECT_NE(line.find(" | salteados 0/2 retenidos 3 tapados 0 | "), std::string::npos) << line;
  EXPECT_TRUE(line.starts_with("[nivora-perf] n=2 ")) << line;
  EXPECT_TRUE(line.ends_with("\n")) << line;
  // The first newline is also the last character, so a report is exactly one line.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  // Nothing moved since the last report, so both differences are 0 and the segment is left out.
  line = reportar();
  EXPECT_EQ(line.find(" | salteados"), std::string::npos) << line;
  perf::OCLUIDOS += 1;
  line = reportar();
  EXPECT_NE(line.find(" | salteados 0/2 retenidos 0 tapados 1 | "), std::string::npos) << line;
  // With the counting allocator installed the figures vary from run to run, so only the presence
  // of the segment can be checked.
  if constexpr (!alloc::kInstalado) EXPECT_TRUE(line.ends_with(kSinAlloc + "\n")) << line;
  else EXPECT_NE(line.find(" | alloc "), std::string::npos) << line;

  plat::testing::StderrCapture capture;
  // An empty set of samples has no last frame and no percentile; report writes nothing at all.
  perf::report({});
  EXPECT_EQ(capture.finish(), "");
}

// The node count serves as a frame number: a report shows the last sample's, so 3 and 6 prove that
// the window empties after each report instead of sliding by one.
TEST(PerfSubmit, AReportCoversExactlyTheLastNSamples) {
  const std::string text = en_hilo_nuevo([] {
    for (std::uint64_t nodes = 1; nodes <= 7; ++nodes) perf::submit(FrameSample{.nodes = nodes}, 3);
  });
  const std::size_t first = text.find("\n");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_TRUE(text.starts_with("[nivora-perf] n=3 nodes=3 ")) << text;
  EXPECT_TRUE(text.substr(first + 1).starts_with("[nivora-perf] n=3 nodes=6 ")) << text;
  EXPECT_EQ(text.find('\n', first + 1), text.size() - 1) << "the seventh sample waits: " << text;
}

// What reportar_boundaries printed on each of `calls` calls (hint interval
// `h`, suggestions on the calls `con`), on a fresh thread.
std::vector<std::string> cadencia(std::optional<std::size_t> h, int calls, std::vector<int> con) {
  using nivora_compositor::sugerencia::SugerenciaBoundary;
  // One suggestion has a name and one has none, which drops the «…» part. The node counts add up
  // to the 56 of the heading, and the width 10.5 is printed as 10.
  const std::vector<SugerenciaBoundary> sugerencias{
      {.nombre = "Historial", .primer = 57, .nodos = 40, .rect = {12, 300, 640, 48}, .cuadros = 30},
      {.nombre = std::nullopt, .primer = 3, .nodos = 16, .rect = {0, 0, 10.5f, 20}, .cuadros = 31},
  };
  std::vector<std::string> out;
  // The expected cadence counts from 1 for each h, so each series gets its own thread. A failed
  // ASSERT leaves only this lambda and returns a shorter list.
  std::thread([&] {
    for (int call = 1; call <= calls; ++call) {
      char* buffer = nullptr;
      std::size_t size = 0;
      std::FILE* stream = open_memstream(&buffer, &size);
      ASSERT_NE(stream, nullptr);
      const bool with = std::find(con.begin(), con.end(), call) != con.end();
      perf::reportar_boundaries(with ? std::span(sugerencias) : std::span<const SugerenciaBoundary>{}, h, stream);
      // The stream must be closed before the copy: open_memstream settles buffer and size only on
      // a flush or close. The buffer then belongs to the caller, who frees it.
      std::fclose(stream);
      out.emplace_back(buffer, size);
      std::free(buffer);
    }
  }).join();
  return out;
}

TEST(PerfBoundaryHint, OnlyTheFrameThatCompletesACountOfHPrintsItsSuggestions) {
  const std::string hint =
      "[nivora] 2 subárbol(es) quieto(s), 56 nodos que se repintan de gusto — poneles .repaint_boundary(clave):\n"
      "  nodo 57 · 40 nodos · (12,300 640×48) · 30 cuadros quieto «Historial»\n"
      "  nodo 3 · 16 nodos · (0,0 10×20) · 31 cuadros quieto\n";
  // H = 3: frames 3, 6 and 9 are due; frame 6 has nothing to say, and the
  // suggestions of frames 2, 4 and 8 are never printed.
  EXPECT_EQ(cadencia(3, 9, {2, 3, 4, 8, 9}),
            (std::vector<std::string>{"", "", hint, "", "", "", "", "", hint}));
  EXPECT_EQ(cadencia(2, 4, {1, 2, 3, 4}), (std::vector<std::string>{"", hint, "", hint}));
  EXPECT_EQ(cadencia(std::nullopt, 3, {1, 2, 3}), (std::vector<std::string>{"", "", ""}));
}

TEST(PerfMedidor, AFrameBecomesOneSampleAndResetsTheEventTime) {
  // Cleared first, so that the check after the run shows that this run set it.
  perf::CENSO_HECHO = false;
  std::string text = en_hilo_nuevo([] {
    // This event time must come back as "eventos 123". On a new thread no frame has ended yet, so
    // entre is 0 and the idle time is held at 0.
    perf::OTROS = 123;
    using V = nivora_ui::View<int>;
    // Three nodes, of which only the one with a blend mode counts as rare: 1/3, or 33%.
    const V vista = V{}.child(V{}.blend(nivora_compositor::view::BlendMode{})).child(V{});
    // With an interval of 1 the single sample completes a report. The calls below follow the order
    // of a frame, and their arguments return in the line: the three flags of montado as 1/1, 1/1
    // and 0/1, the 4 of compuesto as over-paint, the 7 of presentado as nodes.
    perf::Medidor medidor(std::optional<std::size_t>(1));
    medidor.adquirido();
    medidor.vistas(vista.node());
    medidor.montado(true, true, false);
    medidor.medido();
    medidor.pintado();
    medidor.rasterizado();
    medidor.compuesto(4, 0, 0, true);
    medidor.enviado();
    medidor.presentado(7, 5, 2);
    // The event time is used up by the frame, so the next one does not count it again, and the end
    // of this frame is kept for the next interval.
    EXPECT_EQ(perf::OTROS, 0);
    EXPECT_TRUE(perf::FIN_PREVIO.has_value());
  });
  EXPECT_TRUE(text.starts_with("[nivora-perf] n=1 nodes=7 View=" + std::to_string(sizeof(nivora_compositor::view::Node)) +
                               "B rare=1/3(33%) | total "))
      << text;
  EXPECT_NE(text.find(" = entre 0/0 (eventos 123 + ocio 0) + acquire "), std::string::npos) << text;
  EXPECT_NE(text.find(" | layout-reuso 1/1 mount-reciclo 1/1 layout-reciclo 0/1 | over-paint 4 over-tex 0 "
                      "over-raster 0 over-cache 1/1 submit "),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(" | boundary"), std::string::npos) << "one sample has no traffic: " << text;
  EXPECT_TRUE(perf::CENSO_HECHO);

  // Off: nothing measured, nothing written, the event time left alone.
  text = en_hilo_nuevo([] {
    perf::OTROS = 5;
    perf::Medidor medidor(std::nullopt);
    medidor.adquirido();
    medidor.presentado(1, 0, 0);
    EXPECT_EQ(perf::OTROS, 5);
    EXPECT_FALSE(perf::FIN_PREVIO.has_value());
  });
  EXPECT_EQ(text, "");
}

// The counters are process-wide: put them back so that a statistics line of
// a build without the counting allocator still reads "n/a".
class ContadorAllocTest : public ::testing::Test {
 protected:
  // With the allocator installed the counters follow the program's own heap and are left alone;
  // without it only direct calls, such as those below, move them.
  void TearDown() override {
    if constexpr (!alloc::kInstalado) {
      alloc::ASIGNACIONES = 0;
      alloc::LIBERACIONES = 0;
      alloc::BYTES = 0;
    }
  }
};

// Four requests count as allocations: the plain one, the zeroed one and both reallocations. The
// bytes are 100 + 64 + 136 + 0 = 300, since a reallocation adds only its growth. The two frees are
// the explicit ones; a reallocation counts as none.
TEST_F(ContadorAllocTest, CountsEveryRequestProcessWideAndPerThread) {
  std::thread([] {
    // The counters may already hold earlier traffic, so the checks compare differences with these
    // starting values.
    const std::uint64_t asignaciones = alloc::ASIGNACIONES, liberaciones = alloc::LIBERACIONES, bytes = alloc::BYTES;
    const std::uint64_t hilo_a = alloc::hilo_asignaciones(), hilo_l = alloc::hilo_liberaciones(),
                        hilo_b = alloc::hilo_bytes();
    using alloc::ContadorAlloc;
    void* p = ContadorAlloc::allocate(100, 8);
    auto* z = static_cast<unsigned char*>(ContadorAlloc::allocate_zeroed(64, 64));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z) % 64, 0u);
    EXPECT_EQ(std::count(z, z + 64, 0), 64);
    z[0] = 7;
    // The arguments are block, old size, alignment and new size. The moved block must keep both
    // its 64-byte alignment and its content.
    z = static_cast<unsigned char*>(ContadorAlloc::reallocate(z, 64, 64, 200));  // grows by 136
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z) % 64, 0u);
    EXPECT_EQ(z[0], 7);
    p = ContadorAlloc::reallocate(p, 100, 8, 10);  // shrinks: no bytes
    ASSERT_NE(p, nullptr);
    ContadorAlloc::free(p);
    ContadorAlloc::free(z);
    ContadorAlloc::free(nullptr);  // no block: not a free
    // Under the installed allocator this thread allocates nothing else
    // meanwhile; other threads may, process-wide.
    EXPECT_EQ(alloc::hilo_asignaciones() - hilo_a, 4u);
    EXPECT_EQ(alloc::hilo_liberaciones() - hilo_l, 2u);
    EXPECT_EQ(alloc::hilo_bytes() - hilo_b, 300u);
    EXPECT_GE(alloc::ASIGNACIONES - asignaciones, 4u);
    EXPECT_GE(alloc::LIBERACIONES - liberaciones, 2u);
    EXPECT_GE(alloc::BYTES - bytes, 300u);
  }).join();
}

TEST_F(ContadorAllocTest, IsTheProgramsHeapOnlyWhenTheBuildInstallsIt) {
  const std::uint64_t before = alloc::ASIGNACIONES;
  const std::uint64_t hilo = alloc::hilo_asignaciones();
  // A plain allocation through operator new, with no direct call to ContadorAlloc: it shows in the
  // counters only if the build has replaced the program's heap.
  auto block = std::make_unique<std::array<char, 256>>();
  (*block)[0] = 1;
  if constexpr (alloc::kInstalado) {
    EXPECT_GE(alloc::ASIGNACIONES - before, 1u);
    EXPECT_EQ(alloc::hilo_asignaciones() - hilo, 1u);
  } else {
    EXPECT_EQ(alloc::ASIGNACIONES, before);
    EXPECT_EQ(alloc::hilo_asignaciones(), hilo);
  }
}

}  // namespace
