// Painting a game-like tree of about 2,000 nodes with the range painter, and
// the whole chain of one frame at 1080 × 760: mount, layout, paint, raster.
// Allocations are counted at malloc (the other benchmark file of this binary
// owns the replacement of operator new, which allocates through malloc).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "plat/raster/rasterizer.hpp"

namespace {
std::atomic<std::uint64_t> g_mallocs{0};
}

// glibc's own allocator stays underneath; a sanitizer build, which intercepts
// malloc itself, counts nothing.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
#endif

// Shared with the other benchmark files of this binary.
std::uint64_t bench_malloc_count() { return g_mallocs.load(std::memory_order_relaxed); }

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;
using plat::flexgrid::percent;
using plat::flexgrid::px;

struct Msg {
  int index = 0;
};
using V = View<Msg>;

ImageBrush thumbnail() {
  std::vector<std::uint8_t> pixels(32 * 32 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  ImageBrush brush;
  if (auto image = plat::scene::ImageData::create(plat::scene::Blob(std::move(pixels)), plat::scene::ImageFormat::Rgba8,
                                                  plat::scene::ImageAlphaType::Alpha, 32, 32))
    brush.image = *image;
  return brush;
}

// The game's shape: a side panel of labelled rows and a board of cells with
// rounded, bordered and shadowed tiles, a few clipped thumbnails and a
// translucent overlay. 1 + 1 + 40 × 25 + 1 + 36 × 27 + … ≈ 2,000 nodes.
V game_tree() {
  static const ImageBrush image = thumbnail();
  std::vector<V> rows;
  for (int r = 0; r < 40; ++r) {
    std::vector<V> cells;
    for (int c = 0; c < 24; ++c) {
      if (c % 4 == 0)
        cells.push_back(V{}.text_aligned("pista " + std::to_string(r * 24 + c), 12, Color{0.9f, 0.9f, 0.95f, 1},
                                         c % 8 == 0 ? TextAlign::Center : TextAlign::Start)
                            .size(px(36), px(14)));
      else
        cells.push_back(V{}.size(px(6), px(14)).background(Color{0.2f, 0.3f, 0.5f, 1}).radius(2));
    }
    rows.push_back(V{}.row().gap(2, 2).background(Color{0.1f, 0.1f, 0.15f, 1}).children(std::move(cells)));
  }
  V panel = V{}.column().size(px(330), percent(100)).clip().children(std::move(rows));

  std::vector<V> board_cells;
  for (int k = 0; k < 36; ++k) {
    std::vector<V> inner;
    for (int j = 0; j < 25; ++j) inner.push_back(V{}.size(px(8), px(8)).background(Color{0.8f, 0.8f, 0.2f, 1}).radius(1));
    V cell = V{}.size(px(110), px(110)).wrap().row().background(Color{0.15f, 0.2f, 0.25f, 1}).radius(8)
                 .border(2, Color{0.4f, 0.5f, 0.6f, 1})
                 .shadow(BoxShadow{{0, 0, 0, 0.4f}, 4, 0, 2, 0});
    if (k % 6 == 0) inner.push_back(V{}.size(px(40), px(40)).image(image).radius(6));
    board_cells.push_back(std::move(cell).children(std::move(inner)));
  }
  V board = V{}.row().wrap().gap(4, 4).grow(1).clip().children(std::move(board_cells));
  V overlay = V{}.absolute(400, 300).size(px(200), px(80)).alpha(0.8f).background(Color{0, 0, 0, 1}).radius(12)
                  .child(V{}.text_aligned("Piso superado", 20, Color::kWhite, TextAlign::Center).size(px(200), px(80)));
  return V{}.row().size(px(1080), px(760)).background(Color{0.05f, 0.05f, 0.08f, 1})
      .children(std::move(panel), std::move(board), std::move(overlay));
}

struct Frame {
  nivora_layout::LayoutTree tree;
  montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
  nivora_text::Typesetter typesetter;

  void build() {
    tree.clear();
    mounted = montaje::mount(tree, game_tree());
    auto computed = tree.compute_with_measure_reciclando(mounted.root, 1080, 760,
                                                         montaje::LeafMeasure(typesetter, mounted), std::move(layout));
    if (!computed) std::abort();
    layout = std::move(*computed);
  }
};

void BM_PaintRange(benchmark::State& state) {
  Frame frame;
  frame.build();
  plat::scene::Scene scene;
  const std::size_t n = frame.mounted.nodes.size();
  auto paint = [&] {
    scene.reset();
    plat::geom::Affine xf;
    rango::paint_range(scene, frame.mounted, frame.layout, frame.typesetter, {}, {}, 0, n, xf);
  };
  paint();  // warms the text cache and the scene's storage
  std::uint64_t mallocs = 0;
  for (auto _ : state) {
    const std::uint64_t before = g_mallocs.load();
    paint();
    mallocs += g_mallocs.load() - before;
    benchmark::DoNotOptimize(scene.encoding().path_data.data());
  }
  state.counters["nodes"] = static_cast<double>(n);
  state.counters["us_per_node"] = benchmark::Counter(static_cast<double>(n) * 1e-6,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(mallocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintRange)->Unit(benchmark::kMicrosecond);

// One whole frame of the game's shape: a fresh view tree mounted, laid out,
// painted and rasterised into a 1080 × 760 target. `typesetter_nuevo`: each
// frame starts with an empty typesetter, as a window's first frame does, and
// shapes every label; otherwise the typesetter stays warm across frames, as
// in a running window, and its cache serves the labels.
void frame_chain(benchmark::State& state, bool typesetter_nuevo) {
  Frame frame;
  plat::scene::Scene scene;
  plat::raster::Rasterizer raster;
  std::vector<std::uint8_t> pixels(1080 * 760 * 4);
  const plat::raster::TargetView target{pixels, 1080, 760, 1080 * 4};
  std::uint64_t mallocs = 0;
  for (auto _ : state) {
    if (typesetter_nuevo) {
      state.PauseTiming();
      frame.typesetter = nivora_text::Typesetter{};
      state.ResumeTiming();
    }
    const std::uint64_t before = g_mallocs.load();
    frame.build();
    scene.reset();
    plat::geom::Affine xf;
    rango::paint_range(scene, frame.mounted, frame.layout, frame.typesetter, {}, {}, 0, frame.mounted.nodes.size(), xf);
    if (!raster.render(scene, target, plat::scene::Color::kBlack)) std::abort();
    mallocs += g_mallocs.load() - before;
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["nodes"] = static_cast<double>(frame.mounted.nodes.size());
  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(mallocs), benchmark::Counter::kAvgIterations);
}
void BM_FrameChain(benchmark::State& state) { frame_chain(state, false); }
void BM_FrameChainTypesetterNuevo(benchmark::State& state) { frame_chain(state, true); }
BENCHMARK(BM_FrameChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameChainTypesetterNuevo)->Unit(benchmark::kMillisecond);

}  // namespace
