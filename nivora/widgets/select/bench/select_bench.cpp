// Building the open list of five level options into its view, and building,
// mounting and laying it out as a frame does. Goal: under 100 µs each; and a
// steady frame of it.
#include <benchmark/benchmark.h>

#include <variant>

#include "nivora_widget_select/nivora_widget_select.hpp"
#include "nivora_widget_testing/montaje.hpp"

namespace {

using namespace nivora_widget_select;

using Msg = std::variant<int, std::size_t>;

const std::vector<SelectItem> kLevels = {{.label = "llano"}, {.label = "cuesta"}, {.label = "ladera"},
                                         {.label = "filo"}, {.label = "hondo"}};
const std::vector<std::size_t> kOrder = {0, 1, 2, 3, 4};
const std::vector<std::size_t> kSelected = {2};

SelectMenu<Msg> level_list() {
  SelectPalette palette;
  palette.panel = {.base = {0.1f, 0.11f, 0.14f, 1}, .radius = 10, .lift = 0.03f};
  palette.radius = 10;
  return {.status = {SelectStatus::Ready{kLevels}},
          .on_dismiss = Msg{0},
          .order = kOrder,
          .selected = kSelected,
          .on_pick = SharedFn<Msg(std::size_t)>([](std::size_t i) { return Msg{i}; }),
          .palette = palette,
          .x = 700,
          .y = 300,
          .window_w = 1080,
          .window_h = 760,
          .width = 240};
}

void BM_LevelListBuild(benchmark::State& state) {
  const SelectMenu<Msg> request = level_list();
  for (auto _ : state) {
    auto view = select_menu_view(request);
    benchmark::DoNotOptimize(view.node());
  }
}
BENCHMARK(BM_LevelListBuild)->Unit(benchmark::kMicrosecond);

void BM_LevelListBuildAndLayout(benchmark::State& state) {  // a first frame: fresh mount and layout
  const SelectMenu<Msg> request = level_list();
  for (auto _ : state) {
    nivora_widget_testing::Montaje frame(select_menu_view(request), 1080, 760);
    benchmark::DoNotOptimize(frame.layout().size());
  }
}
BENCHMARK(BM_LevelListBuildAndLayout)->Unit(benchmark::kMicrosecond);

// A steady frame: the view rebuilt, re-mounted onto the last frame's layout
// nodes and laid out into the recycled result, as the runtime does.
void BM_LevelListFrame(benchmark::State& state) {
  const SelectMenu<Msg> request = level_list();
  nivora_widget_testing::Marcos frames(1080, 760);
  for (auto _ : state) benchmark::DoNotOptimize(frames.frame(select_menu_view(request)));
}
BENCHMARK(BM_LevelListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
