// Repaint-boundary suggestions over scripted frame sequences, their
// description line, and the layer probe's switch and summary lines under an
// injected clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "nivora_compositor/render/medicion.hpp"
#include "nivora_compositor/sugerencia.hpp"
#include "support.hpp"

namespace {

using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::sugerencia::describir;
using nivora_compositor::sugerencia::DetectorBoundaries;
using nivora_compositor::sugerencia::SugerenciaBoundary;
using nivora_compositor::view::Color;
using R = nivora_layout::Rect;
namespace medicion = nivora_compositor::render::medicion;
namespace view = nivora_compositor::view;

// root 0 · list 1 of `rows` rows (the list has rows + 1 nodes) · a footer
// with a custom painter, which keeps the root from being a candidate.
compositor_test::TreeBuilder list_tree(std::size_t rows, std::function<void(compositor_test::TreeBuilder&)> tweak = {}) {
  // Indices are pre-order: root 0, list 1, rows 2 to rows + 1, footer last. Tweaks and hover
  // arguments in the tests rely on these numbers.
  compositor_test::TreeBuilder t;
  t.open(R{0, 0, 700, 400});
  t.open(R{12, 300, 640, 48}).background = Color{0.2f, 0.2f, 0.2f, 1};
  for (std::size_t r = 0; r < rows; ++r) t.leaf(R{12, 300.0f + 3 * r, 640, 3}).background = Color{0.9f, 0.9f, 0.9f, 1};
  t.close();
  t.leaf(R{0, 390, 700, 10}).painter = view::PainterFn([](auto&, auto&, float, float, float, float) {});
  t.close();
  // Runs when the tree is complete, so a tweak may reach any node by index and nothing added later
  // can move the nodes under it.
  if (tweak) tweak(t);
  return t;
}

std::vector<SugerenciaBoundary> observe(DetectorBoundaries& d, const compositor_test::TreeBuilder& t,
                                        std::optional<std::size_t> hover = std::nullopt) {
  return d.observar(t.mounted, t.layout, hover, std::nullopt);
}

// What 15 rows give on the thirtieth frame: no name, as no node has text; first node 1; 16 nodes;
// the list's rectangle; 30 unchanged frames.
const SugerenciaBoundary kList{std::nullopt, 1, 16, {12, 300, 640, 48}, 30};

TEST(Detector, SuggestsOnTheThirtiethUnchangedFrame) {
  DetectorBoundaries small;
  // One row less makes 15 nodes, just under the default limit of 16, and no number of quiet frames
  // makes up for it.
  for (int f = 1; f <= 40; ++f) ASSERT_TRUE(observe(small, list_tree(14)).empty()) << "15 nodes, frame " << f;

  DetectorBoundaries d;
  // Every frame gets a newly built tree, so "unchanged" is judged by what the nodes contain and
  // not by their being the same objects.
  for (int f = 1; f <= 29; ++f) ASSERT_TRUE(observe(d, list_tree(15)).empty()) << "frame " << f;
  EXPECT_EQ(observe(d, list_tree(15)), std::vector{kList});
  SugerenciaBoundary later = kList;
  later.cuadros = 31;
  // A suggestion is repeated in each later quiet frame with its count grown by one; it is not
  // reported just once.
  EXPECT_EQ(observe(d, list_tree(15)), std::vector{later});
}

TEST(Detector, ChangeOrHoverRestartsTheCount) {
  const auto tree = [](float shade) {
    // Node 5 is one of the rows, so a change deep inside the list has to reset the count of the
    // list as a whole.
    return list_tree(15, [shade](auto& t) { t.node(5).background = Color{shade, shade, shade, 1}; });
  };
  DetectorBoundaries d;
  for (int f = 1; f <= 30; ++f) (void)observe(d, tree(0.9f));
  // The frame that brings the change is already the first of the new count, so 29 are empty and
  // the thirtieth suggests again.
  for (int f = 1; f <= 29; ++f) ASSERT_TRUE(observe(d, tree(0.5f)).empty()) << "after a change, frame " << f;
  EXPECT_EQ(observe(d, tree(0.5f)).size(), 1u);
  EXPECT_TRUE(observe(d, tree(0.5f), 4).empty());  // pointer resting on a row
  // A hovered frame does not count itself, unlike a changed one: 30 more frames are needed after
  // it, and the last of them reports exactly 30.
  for (int f = 1; f <= 29; ++f) ASSERT_TRUE(observe(d, tree(0.5f)).empty()) << "after hover, frame " << f;
  EXPECT_EQ(observe(d, tree(0.5f)), std::vector{kList});
}

TEST(Detector, NeverSuggested) {
  struct Case {
    const char* name;
    std::function<void(compositor_test::TreeBuilder&)> tweak;
  };
  // Node 0 is the list's ancestor, node 1 the list and node 3 a row, so the cases cover a cause
  // above, on and below the candidate.
  const Case cases[] = {
      {"a boundary", [](auto& t) { t.node(1).rare.make().repaint_boundary = 4; }},
      {"inside a boundary", [](auto& t) { t.node(0).rare.make().repaint_boundary = 4; }},
      {"under opacity", [](auto& t) { t.node(0).alpha = 0.5f; }},
      {"under a transform", [](auto& t) { t.node(0).rare.make().transform = plat::geom::Affine::translate(1, 1); }},
      {"under a clip", [](auto& t) { t.node(0).clip = true; }},
      {"with live content", [](auto& t) { t.node(3).rare.make().hero = view::HeroSpec{}; }},
  };
  for (const Case& c : cases) {
    DetectorBoundaries d;
    // 35 frames go past the thirtieth, at which the same tree without the tweak would be
    // suggested.
    for (int f = 1; f <= 35; ++f) ASSERT_TRUE(observe(d, list_tree(15, c.tweak)).empty()) << c.name << " " << f;
  }
}

TEST(Detector, SuggestionCoversItsDescendantsAndNamesItsFirstText) {
  // The list holds a group of 5 nodes; with limits 4 nodes / 3 frames both
  // are candidates, but only the list is suggested.
  const auto tree = [] {
    // Pre-order indices: root 0, list 1, group 2, texts 3 to 6. The list spans 6 nodes and the
    // group 5, both over the limit of 4. The root's painter keeps it from being suggested in their
    // place.
    compositor_test::TreeBuilder t;
    t.open(R{0, 0, 100, 100}).painter = view::PainterFn([](auto&, auto&, float, float, float, float) {});
    t.open(R{0, 0, 50, 50});
    t.open(R{0, 0, 40, 40});
    for (int k = 0; k < 4; ++k)
      t.leaf(R{0, 10.0f * k, 40, 10}).text =
          view::TextSpec::aligned(k == 0 ? "Historial de mundos pasados y presentes" : "otro", 12, Color::kBlack,
                                  view::TextAlign::Start);
    t.close();
    t.close();
    t.close();
    return t;
  };
  DetectorBoundaries d = DetectorBoundaries::con(4, 3);
  EXPECT_EQ(d.min_nodos(), 4u);
  EXPECT_TRUE(observe(d, tree()).empty());
  EXPECT_TRUE(observe(d, tree()).empty());
  const auto got = observe(d, tree());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].primer, 1u);
  EXPECT_EQ(got[0].nodos, 6u);
  EXPECT_EQ(got[0].nombre, "Historial de mundos pasados y presentes");
  // The name is cut to 28 characters, which here leaves the space after "pasados" in place. The
  // suggestion itself holds the full text; only this line shortens it.
  EXPECT_EQ(describir(got[0]), "  nodo 1 · 6 nodos · (0,0 50×50) · 3 cuadros quieto «Historial de mundos pasados »");
  // Forgets the counts too: the next frame is the first of three again, so nothing is suggested.
  d.clear();
  EXPECT_TRUE(observe(d, tree()).empty());
}

TEST(Detector, DescribeLine) {
  EXPECT_EQ(describir({"Historial", 57, 40, {12, 300, 640, 48}, 30}),
            "  nodo 57 · 40 nodos · (12,300 640×48) · 30 cuadros quieto «Historial»");
  // Halves round to the even neighbour, 0.5 to 0, 1.5 and 2.5 to 2, and -0.4 prints as 0 without a
  // minus sign.
  EXPECT_EQ(describir({std::nullopt, 3, 16, {0.5f, 1.5f, 2.5f, -0.4f}, 31}),
            "  nodo 3 · 16 nodos · (0,2 2×0) · 31 cuadros quieto");
  // Characters, not bytes: ñ and · count once.
  EXPECT_EQ(describir({"ññññññññññ·ññññññññññ·ññññññññññ", 0, 16, {}, 30}),
            "  nodo 0 · 16 nodos · (0,0 0×0) · 30 cuadros quieto «ññññññññññ·ññññññññññ·ññññññ»");
}

TEST(LayerProbe, SwitchTreatsZeroAsOff) {
  struct Case {
    const char* value;
    bool on;
  };
  // Only the exact text "0" switches a set value off, so "00" and the empty string are on. The
  // byte \xff, which cannot occur in UTF-8, counts as off, like an unset variable.
  for (const Case c : {Case{nullptr, false}, Case{"", true}, Case{"0", false}, Case{"00", true}, Case{"1", true},
                       Case{"\xff", false}})
    EXPECT_EQ(medicion::sonda_capas_valor(c.value), c.on) << (c.value ? c.value : "(unset)");
}

TEST(LayerProbe, OneLinePerSecondMostFrequentFirst) {
  std::chrono::nanoseconds now{5'000'000'000};
  std::vector<std::string> lines;
  // Both lambdas capture by reference, so adding to now moves the probe's clock and finished lines
  // land in the vector with no waiting.
  medicion::SondaCapas sonda([&] { return now; }, [&](std::string_view l) { lines.emplace_back(l); });
  sonda.reportar(2, 1, 1, 40);
  now += std::chrono::milliseconds(500);
  sonda.reportar(3, 0, 0, 12);
  sonda.reportar(1, 0, 0, 12);
  now += std::chrono::milliseconds(499);  // 999 ms: not yet
  sonda.reportar(4, 2, 3, 40);
  EXPECT_TRUE(lines.empty());
  sonda.reportar(1, 0, 0, 12);
  now += std::chrono::milliseconds(1);  // 1000 ms
  // The report that completes the second is counted in the line it triggers, hence the 7n×1 entry.
  sonda.reportar(0, 0, 0, 7);
  ASSERT_EQ(lines.size(), 1u);
  // Reports are grouped by their last argument and sorted by how often each came. For 40 the image
  // counts add up, 1 + 2 = 3 and 1 + 3 = 4, while the depth is the largest seen, 4.
  EXPECT_EQ(lines[0],
            "nivora-capas · en 1s por árbol: 12n×3 img 0/0 prof 3 | 40n×2 img 3/4 prof 4 | 7n×1 img 0/0 prof 0 · "
            "pico histórico 4\n");
  now += std::chrono::milliseconds(999);
  sonda.reportar(1, 0, 0, 5);
  EXPECT_EQ(lines.size(), 1u);
  now += std::chrono::milliseconds(1);
  sonda.reportar(1, 0, 0, 5);
  ASSERT_EQ(lines.size(), 2u);
  // The second window starts from zero, so depth is back to 1, but the historic peak stays at 4.
  EXPECT_EQ(lines[1], "nivora-capas · en 1s por árbol: 5n×2 img 0/0 prof 1 · pico histórico 4\n");
  EXPECT_EQ(sonda.pico(), 4u);
}

}  // namespace
