// The hashes that read a node's text settings, pinned for fixed texts: a
// change to which settings they take, in which order or how, shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "nivora_compositor/render/cache.hpp"
#include "nivora_compositor/render/medicion_firma.hpp"
#include "support.hpp"

namespace {

namespace view = nivora_compositor::view;
using nivora_compositor::render::montaje::MountedNode;

// Pins two hashes of text settings by comparing them with literal numbers. Three builder functions
// give fixed TextSpec values, going from defaults to all the settings below plus a run and a span.
// One test puts the spec straight into a MountedNode and hashes that; the other mounts it as a
// leaf with a known rectangle and hashes the tree. The builders are shared, so editing one moves
// the numbers in both tests that use it.
view::TextSpec plain() { return view::TextSpec::aligned("fila", 12, view::Color::kBlack, view::TextAlign::Start); }

// Weight, line height and width are moved off the 400, 1.2 and 100 that TextSpec::aligned gives.
view::TextSpec every_setting() {
  view::TextSpec t = view::TextSpec::aligned("Texto fijo de prueba", 13.5f, view::Color{0.2f, 0.4f, 0.6f, 0.8f},
                                             view::TextAlign::Justify);
  t.weight = 650;
  t.line_height = 1.35f;
  t.width = 87.5f;
  t.letter_spacing = 0.25f;
  t.word_spacing = -1.5f;
  t.italic = t.underline = t.strikethrough = t.nowrap = t.break_anywhere = t.ellipsis = true;
  t.max_lines = 3;
  t.family = "Liberation Mono";
  t.font_features = "liga=0";
  t.font_variations = "wght=500";
  return t;
}

// Builds on every_setting(), so its text decides the ranges: bytes 0 to 5 are "Texto" and 6 to 10
// are "fijo", which keeps the run and the span apart.
view::TextSpec with_runs_and_spans() {
  view::TextSpec t = every_setting();
  t.runs = std::vector<view::TextRun>{{{0, 5}, view::RunBrush{1, 0, 0, 1}}};
  view::TextSpan span;
  span.range = {6, 10};
  span.family = "Inter";
  span.size = 20.0f;
  span.weight = 700.0f;
  span.brush = view::RunBrush{0, 1, 0, 1};
  span.italic = false;
  span.underline = true;
  t.spans = std::vector{span};
  return t;
}

struct Pinned {
  const char* name;
  view::TextSpec spec;
  std::uint64_t value;
};

TEST(TextHashes, MeasureSignatureValuesStayTheSame) {
  const Pinned cases[] = {
      {"plain", plain(), 1756273041371183031u},
      {"every setting", every_setting(), 17129706922834738915u},
  };
  for (const Pinned& c : cases) {
    MountedNode node;
    node.text = c.spec;
    // The expected value is wrapped in an optional, so a node that yields no signature fails as
    // well.
    EXPECT_EQ(nivora_compositor::render::medicion::measure_sig_of(node), std::optional<std::uint64_t>(c.value))
        << c.name;
  }
}

TEST(TextHashes, BoundaryHashValuesStayTheSame) {
  const Pinned cases[] = {
      {"plain", plain(), 8526579624095721174u},
      {"every setting", every_setting(), 6302678032878219634u},
      {"runs and spans", with_runs_and_spans(), 1936886975423374973u},
  };
  for (const Pinned& c : cases) {
    compositor_test::TreeBuilder t;
    t.leaf(nivora_layout::Rect{10, 20, 200, 40}).text = c.spec;
    EXPECT_EQ(nivora_compositor::render::cache::boundary_hash(t.mounted.nodes, 1, t.layout, 0, 1, 10, 20), c.value)
        << c.name;
  }
}

}  // namespace
