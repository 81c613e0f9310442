// Laid-out texts kept by the retained tree: a frame whose labels did not
// change asks the typesetter nothing, whatever their number, and every frame
// paints exactly what a fresh mount with a fresh typesetter paints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"
#include "support.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;
using montaje::LayoutTree;
using montaje::Mounted;
using plat::flexgrid::px;

using V = View<int>;
const Color kInk{0, 0, 0, 1};

std::shared_ptr<const plat::fonts::InstalledFonts> no_installed_fonts() {
  return std::make_shared<plat::fonts::InstalledFonts>();
}

// Lays `view` out in 400 × 300 and paints it: the scene's commands as text.
std::string paint(LayoutTree& tree, Mounted& mounted, nivora_text::Typesetter& ts,
                  std::optional<nivora_layout::ComputedLayout>& layout) {
  auto computed = tree.compute_with_measure_reciclando(mounted.root, 400, 300, montaje::LeafMeasure(ts, mounted),
                                                       std::move(layout));
  EXPECT_TRUE(computed.has_value());
  layout = std::move(*computed);
  plat::scene::Scene scene;
  plat::geom::Affine xf;
  rango::paint_range(scene, mounted, *layout, ts, {}, {}, 0, mounted.nodes.size(), xf);
  return compositor_test::dump(scene);
}

// A fresh mount laid out and painted with a typesetter of its own.
std::string fresh_paint(V view) {
  nivora_text::Typesetter ts(no_installed_fonts());
  LayoutTree tree;
  Mounted mounted = montaje::mount(tree, std::move(view));
  std::optional<nivora_layout::ComputedLayout> layout;
  return paint(tree, mounted, ts, layout);
}

// The redraw's chain, frame after frame, with one typesetter.
struct Frames {
  nivora_text::Typesetter ts{no_installed_fonts()};
  LayoutTree tree;
  std::optional<retenido::RetainedLayout> state;
  std::optional<Mounted> last;
  std::optional<nivora_layout::ComputedLayout> layout;

  std::string frame(V view) {
    retenido::Remount r = retenido::mount_incremental_reciclando(tree, std::move(view).into_node(), std::move(state),
                                                                 std::move(last));
    state = std::move(r.retained);
    last = std::move(r.mounted);
    return paint(tree, *last, ts, layout);
  }
  [[nodiscard]] std::uint64_t typesetter_calls() const { return ts.cache().hits + ts.cache().misses; }
};

// More distinct labels than the typesetter's two cache generations hold.
V many_labels(int count, std::string_view changed = {}) {
  std::vector<V> rows;
  for (int i = 0; i < count; ++i) {
    std::string text = i == 0 && !changed.empty() ? std::string(changed) : "fila " + std::to_string(i);
    rows.push_back(V{}.text_aligned(text, 3, kInk, TextAlign::Start).size(px(60), px(3)));
  }
  return V{}.row().wrap().size(px(400), px(300)).children(std::move(rows));
}

TEST(RetainedTexts, SteadyFramesAskTheTypesetterNothing) {
  constexpr int kLabels = 2 * static_cast<int>(nivora_text::ShapeCache::kLimit) + 100;
  Frames f;
  const std::string first = f.frame(many_labels(kLabels));
  const std::uint64_t misses = f.ts.cache().misses;
  EXPECT_GE(misses, static_cast<std::uint64_t>(kLabels));
  const std::uint64_t calls = f.typesetter_calls();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(f.frame(many_labels(kLabels)), first);
  EXPECT_EQ(f.typesetter_calls(), calls);

  // One changed label is shaped again; the others still are not.
  const std::string changed = f.frame(many_labels(kLabels, "otra cosa"));
  EXPECT_NE(changed, first);
  EXPECT_LT(f.ts.cache().misses - misses, 10u);  // that label at the few widths it is measured and painted at
  EXPECT_EQ(changed, fresh_paint(many_labels(kLabels, "otra cosa")));
}

// A label in a box whose width, and the label's own settings, vary.
struct Label {
  std::string text = "una etiqueta larga";
  float box = 120;
  Color colour = kInk;
  bool underline = false;
  bool strikethrough = false;
  TextAlign align = TextAlign::Start;
  std::optional<std::uint32_t> max_lines;
  bool nowrap = false;
  bool extra_child = false;  // changes the shape: a fresh mount

  [[nodiscard]] V view() const {
    V t = V{}.text_aligned(text, 16, colour, align);
    if (underline) t = std::move(t).underline();
    if (strikethrough) t = std::move(t).strikethrough();
    if (max_lines) t = std::move(t).ellipsis(*max_lines);
    if (nowrap) t = std::move(t).nowrap();
    V box_view = V{}.size(px(box), px(80)).child(std::move(t));
    V root = V{}.row().children(std::move(box_view), V{}.child(V{}.text_aligned("fija", 12, kInk, TextAlign::End)));
    if (extra_child) root = std::move(root).child(V{});
    return root;
  }
};

TEST(RetainedTexts, EveryChangePaintsWhatAFreshMountPaints) {
  struct Case {
    const char* name;
    void (*change)(Label&);
  };
  const Case cases[] = {
      {"nothing", [](Label&) {}},
      {"text", [](Label& l) { l.text = "otra etiqueta"; }},
      {"colour", [](Label& l) { l.colour = Color{1, 0, 0, 1}; }},
      {"underline", [](Label& l) { l.underline = true; }},
      {"strikethrough", [](Label& l) { l.strikethrough = true; }},
      {"narrower box wraps", [](Label& l) { l.box = 50; }},
      {"alignment", [](Label& l) { l.align = TextAlign::Center; }},
      {"one line with ellipsis", [](Label& l) { l.max_lines = 1, l.box = 50; }},
      {"no wrapping", [](Label& l) { l.nowrap = true, l.box = 50; }},
      {"shape change", [](Label& l) { l.extra_child = true; }},
  };
  for (const Case& c : cases) {
    Frames f;
    Label label;
    f.frame(label.view());
    f.frame(label.view());
    c.change(label);
    EXPECT_EQ(f.frame(label.view()), fresh_paint(label.view())) << c.name;
    EXPECT_EQ(f.frame(label.view()), fresh_paint(label.view())) << c.name << ", steady";
  }
}

// A change of the tree's shape mounts afresh, but the labels that stayed the
// same keep their layouts.
TEST(RetainedTexts, ANewShapeKeepsTheLabelsItStillShows) {
  constexpr int kLabels = 2 * static_cast<int>(nivora_text::ShapeCache::kLimit) + 100;
  auto grown = [](V labels) { return V{}.column().children(std::move(labels), V{}.size(px(10), px(10))); };
  Frames f;
  f.frame(many_labels(kLabels));
  f.frame(many_labels(kLabels));
  const std::uint64_t calls = f.typesetter_calls();
  EXPECT_EQ(f.frame(grown(many_labels(kLabels))), fresh_paint(grown(many_labels(kLabels))));
  EXPECT_EQ(f.typesetter_calls(), calls);

  // Back to the first shape with one label changed: only that one is laid out.
  const std::uint64_t misses = f.ts.cache().misses;
  EXPECT_EQ(f.frame(many_labels(kLabels, "otra cosa")), fresh_paint(many_labels(kLabels, "otra cosa")));
  EXPECT_GT(f.ts.cache().misses, misses);
  EXPECT_LT(f.ts.cache().misses - misses, 10u);
}

// An unwrapped layout serves a wrap width only where laying the text out at
// that width gives the very same layout.
TEST(RetainedTexts, AnUnwrappedLayoutServesOnlyWidthsItIsExactFor) {
  nivora_text::Typesetter ts(no_installed_fonts());
  const std::string_view texts[] = {"celda 12",
                                    "una etiqueta bastante larga con varias palabras",
                                    "  espacios delante y detrás  ",
                                    "dos\npárrafos",
                                    "",
                                    "palabra",
                                    "שלום עולם",
                                    "mezcla עם hebreo"};
  auto lay_out = [&](std::string_view text, std::optional<float> limit) {
    return ts.layout(text, 14, limit, nivora_text::TextAlign::Start, 1.2f, false, std::nullopt, 400, false, false,
                     0, 0);
  };
  int served = 0;
  for (std::string_view text : texts) {
    const plat::fonts::Layout unwrapped = lay_out(text, std::nullopt);
    const float fit = texto::unwrapped_fit_width(unwrapped);
    for (const float limit : {unwrapped.width - 1, unwrapped.width, fit, fit + 0.01f, unwrapped.full_width + 1,
                              std::nextafter(fit, 0.0f), 1000.0f}) {
      if (!(fit <= limit)) continue;
      ++served;
      EXPECT_EQ(lay_out(text, limit), unwrapped) << text << " at " << limit;
    }
  }
  EXPECT_GT(served, 20);
  EXPECT_EQ(texto::unwrapped_fit_width(lay_out("שלום עולם", std::nullopt)), std::numeric_limits<float>::infinity());
}

// Fonts changed through the typesetter: kept layouts are not theirs any more.
TEST(RetainedTexts, NewFontsLayTextsOutAgain) {
  Frames f;
  const Label label;
  const std::string first = f.frame(label.view());
  (void)f.ts.font_context_mut();
  const std::uint64_t misses = f.ts.cache().misses;
  EXPECT_EQ(f.frame(label.view()), first);
  EXPECT_GT(f.ts.cache().misses, misses);
}

}  // namespace
