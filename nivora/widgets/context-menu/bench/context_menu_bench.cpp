// Building the edit menu of a text field (nine rows, a title) into its view,
// and building, mounting and laying it out as a frame does. Goal: under
// 100 µs each; and a steady frame of it.
#include <benchmark/benchmark.h>

#include <variant>

#include "nivora_widget_context_menu/nivora_widget_context_menu.hpp"
#include "nivora_widget_testing/montaje.hpp"

namespace {

using namespace nivora_widget_context_menu;

using Msg = std::variant<int, std::size_t>;

ContextMenu<Msg> edit_menu() {
  const auto row = [](const char* label, const char* shortcut, const char* glyph, bool enabled) {
    return ContextMenuItem{.label = label, .shortcut = shortcut, .glyph = glyph, .enabled = enabled};
  };
  const ContextMenuItem separator{.enabled = false, .separator = true};
  ContextMenuPalette palette;
  palette.panel = {.base = {0.1f, 0.11f, 0.14f, 1}, .radius = 10, .lift = 0.03f};
  palette.radius = 10;
  return {.items = {row("Deshacer", "Ctrl+Z", "↩", true), row("Rehacer", "Ctrl+Y", "↪", false), separator,
                    row("Cortar", "Ctrl+X", "✂", true), row("Copiar", "Ctrl+C", "⧉", true),
                    row("Pegar", "Ctrl+V", "⎘", true), ContextMenuItem{.label = "Eliminar", .shortcut = "Supr",
                                                                         .glyph = "✗", .danger = true},
                    separator, row("Seleccionar todo", "Ctrl+A", "❐", true)},
          .title = "Edición",
          .on_dismiss = Msg{0},
          .on_pick = SharedFn<Msg(std::size_t)>([](std::size_t i) { return Msg{i}; }),
          .x = 320,
          .y = 240,
          .window_w = 1080,
          .window_h = 760,
          .palette = palette};
}

void BM_EditMenuBuild(benchmark::State& state) {
  const ContextMenu<Msg> request = edit_menu();
  for (auto _ : state) {
    auto view = context_menu_view_ex(request, {});
    benchmark::DoNotOptimize(view.node());
  }
}
BENCHMARK(BM_EditMenuBuild)->Unit(benchmark::kMicrosecond);

void BM_EditMenuBuildAndLayout(benchmark::State& state) {  // a first frame: fresh mount and layout
  const ContextMenu<Msg> request = edit_menu();
  for (auto _ : state) {
    nivora_widget_testing::Montaje frame(context_menu_view_ex(request, {}), 1080, 760);
    benchmark::DoNotOptimize(frame.layout().size());
  }
}
BENCHMARK(BM_EditMenuBuildAndLayout)->Unit(benchmark::kMicrosecond);

// A steady frame: the view rebuilt, re-mounted onto the last frame's layout
// nodes and laid out into the recycled result, as the runtime does.
void BM_EditMenuFrame(benchmark::State& state) {
  const ContextMenu<Msg> request = edit_menu();
  nivora_widget_testing::Marcos frames(1080, 760);
  for (auto _ : state) benchmark::DoNotOptimize(frames.frame(context_menu_view_ex(request, {})));
}
BENCHMARK(BM_EditMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
