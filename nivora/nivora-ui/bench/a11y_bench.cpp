// The accessibility bridge's cost per frame: building the tree of a 2,000-node
// frame and comparing it with the last one published (goal: under 2 ms), and
// publishing while no assistive technology listens (goal: under 1 µs).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "nivora_ui/a11y/a11y.hpp"

namespace {

using namespace nivora_ui::a11y;

// 200 rows under one column; each row a labelled button holding a text and
// an icon, a heading, and five plain texts: 1 + 200 × 10 = 2,001 nodes.
struct Frame {
  Mounted mounted;
  ComputedLayout layout;
};

Frame make_frame(int counter) {
  Frame f;
  auto& nodes = f.mounted.nodes;
  auto add = [&](float x, float y, float w, float h) -> MountedNode& {
    nodes.emplace_back();
    MountedNode& n = nodes.back();
    n.layout_id = nivora_layout::NodeId{nodes.size()};
    f.layout.insert(n.layout_id, nivora_layout::Rect{x, y, w, h});
    n.subtree_end = nodes.size();
    return n;
  };
  auto text = [](MountedNode& n, std::string s) {
    nivora_compositor::view::TextSpec t;
    t.text = std::move(s);
    n.text = std::move(t);
  };
  add(0, 0, 1080, 8000);
  for (int r = 0; r < 200; ++r) {
    const float y = 40.0f * r;
    const std::size_t row = nodes.size();
    add(0, y, 1080, 40);
    const std::size_t button = nodes.size();
    MountedNode& b = add(0, y, 120, 40);
    b.semantics.emplace();
    b.semantics->role = SemanticRole::Button;
    b.semantics->label = std::make_shared<const std::string>("Sumar " + std::to_string(r));
    b.rare.make().focus_id = static_cast<std::uint64_t>(r);
    text(add(4, y, 80, 20), "+1");
    nodes.back().on_click = nivora_compositor::view::OptMsg(std::in_place, r);
    add(90, y, 20, 20);
    nodes[button].subtree_end = nodes.size();
    MountedNode& h = add(130, y, 200, 40);
    h.semantics.emplace();
    h.semantics->role = SemanticRole::Heading;
    text(h, "Fila " + std::to_string(r));
    for (int k = 0; k < 5; ++k) text(add(340 + 140.0f * k, y, 130, 40), "valor " + std::to_string(counter + k));
    nodes[row].subtree_end = nodes.size();
  }
  nodes[0].subtree_end = nodes.size();
  return f;
}

void BM_BuildAndDiff2000(benchmark::State& state) {
  const Frame a = make_frame(0);
  const Frame b = make_frame(1);  // every row's values changed
  plat::a11y::PublishedTree published;
  (void)published.apply(build_tree(a.mounted, a.layout, std::nullopt, kRootName, kTreeId));
  bool flip = false;
  for (auto _ : state) {
    const Frame& f = flip ? a : b;
    flip = !flip;
    auto changes = published.apply(build_tree(f.mounted, f.layout, 5, kRootName, kTreeId));
    benchmark::DoNotOptimize(changes.data());
  }
  state.counters["nodes"] = static_cast<double>(a.mounted.nodes.size());
}
BENCHMARK(BM_BuildAndDiff2000)->Unit(benchmark::kMicrosecond);

void BM_PublishInactive(benchmark::State& state) {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  auto ignore = [](nivora_ui::A11yEvent) {};
  AdapterCell cell(std::make_unique<plat::a11y::Adapter>("bench", posting_handlers(1, ignore, ignore, ignore)));
  const Frame f = make_frame(0);
  for (auto _ : state) publish_tree(cell, f.mounted, f.layout, 7);
}
BENCHMARK(BM_PublishInactive)->Unit(benchmark::kNanosecond);

}  // namespace
