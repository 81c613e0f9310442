// Builders of View<Msg>, the rare box, semantics, text validation and the
// type-erased messages and handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "plat/gpu/objects.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;

// Drives the View builders with a small message type and reads the outcome back through node().
// Builders are chained, each handing on the view, and a setting lands either on the node itself or
// in its rare box, which appears only when a setting needs it. Typed messages and handlers are
// erased on the way in and recovered with as<Msg>(), which is why Msg has equality. The remaining
// tests cover how text and byte ranges are cleaned, how nodes are counted, and how very deep trees
// are dropped.
struct Msg {
  std::string what;
  float x = 0;
  friend bool operator==(const Msg&, const Msg&) = default;
};
using V = View<Msg>;

static_assert(!std::is_copy_constructible_v<V>, "views are move-only");
// Copies are deleted, so a growing vector has to move its views; a move that could throw would
// leave it half moved with no way back.
static_assert(std::is_nothrow_move_constructible_v<V>);
static_assert(sizeof(V) == sizeof(void*), "a view is one pointer");

const Color kRed{1, 0, 0, 1};

V text_view(std::string_view text = "hola") { return V{}.text_aligned(text, 14, kRed, TextAlign::Start); }

// NaN compares false with both bounds, so an ordinary clamp would let it through; it has to be
// turned into 1 separately.
TEST(ViewBuilders, AlphaIsClampedAndNaNIsOpaque) {
  struct Case {
    float in;
    float out;
  };
  // Negative zero equals zero in a float comparison, so its row passes with either sign stored.
  const Case cases[] = {{-0.5f, 0.0f}, {3.0f, 1.0f}, {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f},
                        {-0.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f}, {-std::numeric_limits<float>::infinity(), 0.0f}};
  for (const Case& c : cases) {
    V v = V{}.alpha(c.in);
    ASSERT_TRUE(v.node().alpha.has_value());
    EXPECT_EQ(*v.node().alpha, c.out) << "alpha(" << c.in << ")";
    // Alpha is kept on the node, so even a clamped value must not create the rare box.
    EXPECT_FALSE(v.node().rare.has_value());
  }
}

TEST(ViewBuilders, BackdropBlurNegativeStoresZero) {
  // The temporary view lives until the end of the full expression, so reading through it is valid
  // here; a reference kept past the statement would dangle.
  EXPECT_EQ(*V{}.backdrop_blur(-4.0f).node().rare->backdrop_blur, 0.0f);
  EXPECT_EQ(*V{}.backdrop_blur(6.0f).node().rare->backdrop_blur, 6.0f);
}

// A limit of 0 lines is raised to 1, while 3 is kept. On a view without text these builders do
// nothing, so the text has to be set before them.
TEST(ViewBuilders, EllipsisOnlyActsOnText) {
  V t = text_view().ellipsis(0);
  EXPECT_EQ(t.node().text->max_lines, 1u);
  EXPECT_TRUE(t.node().text->ellipsis);
  EXPECT_EQ(text_view().ellipsis(3).node().text->max_lines, 3u);

  V plain = V{}.ellipsis(2).max_lines(4).nowrap();
  EXPECT_FALSE(plain.node().text.has_value());
}

TEST(ViewBuilders, TextAlignedDefaults) {
  V v = text_view("abc");
  const TextSpec& t = *v.node().text;
  EXPECT_EQ(t.text, "abc");
  EXPECT_EQ(t.size, 14.0f);
  EXPECT_EQ(t.colour, kRed);
  EXPECT_EQ(t.weight, 400.0f);
  EXPECT_EQ(t.line_height, 1.2f);
  EXPECT_EQ(t.width, 100.0f);
  // Optionals in this condition count as true when they hold a value, so a list that is present
  // but empty would fail here too.
  EXPECT_FALSE(t.max_lines || t.ellipsis || t.family || t.runs || t.spans);
  // text_aligned replaces the whole TextSpec.
  V again = text_view("abc").ellipsis(2).text_aligned("x", 10, kRed, TextAlign::End);
  EXPECT_FALSE(again.node().text->max_lines.has_value());
  EXPECT_EQ(again.node().text->align, TextAlign::End);
}

TEST(ViewBuilders, OrdinaryBuildersNeverCreateTheRareBox) {
  // Moving the storage of one of these settings into ViewRare makes this test fail, since a single
  // rare setting in the chain is enough to create the box.
  V v = text_view()
            .background(kRed)
            .hover_background(kRed)
            .radius(4)
            .clip()
            .over_layer()
            .alpha(0.5f)
            .on_click(Msg{"a"})
            .aria_label("x")
            .role(SemanticRole::Button)
            .paint_with([](plat::scene::Scene&, nivora_text::Typesetter&, float, float, float, float) {})
            .padding(3)
            .size(plat::flexgrid::px(10), plat::flexgrid::percent(100))
            .grow(1)
            .column()
            .children(V{}, V{});
  EXPECT_FALSE(v.node().rare.has_value());
  EXPECT_TRUE(v.node().clip);
  EXPECT_TRUE(v.node().over_layer);
  EXPECT_EQ(v.node().children.size(), 2u);
}

TEST(ViewBuilders, RareBoxIsCreatedOnFirstRareAttributeWithDefaults) {
  V v;
  EXPECT_FALSE(v.node().rare.has_value());
  // Reading an absent box reads the defaults.
  EXPECT_EQ(v.node().rare->cursor, CursorKind::NoRequest);
  // Pins the number behind the enumerator, so renumbering the enum shows here.
  EXPECT_EQ(static_cast<int>(v.node().rare->cursor), 19);

  // The builder consumes v, so from here on only c is read; r points into the box that c owns.
  V c = std::move(v).cursor(CursorKind::Text);
  ASSERT_TRUE(c.node().rare.has_value());
  const ViewRare& r = *c.node().rare;
  EXPECT_EQ(r.cursor, CursorKind::Text);
  EXPECT_FALSE(r.blend.has_value());
  EXPECT_FALSE(r.image_fit.has_value());
  EXPECT_FALSE(r.memo || r.anim || r.on_click_at || r.drag_payload);
  EXPECT_FALSE(r.double_tap_exclusive);
}

TEST(ViewBuilders, EveryRareBuilderCreatesTheBox) {
  using Build = V (*)();
  // Each entry starts from a fresh view, so a box can only come from the builder named beside it.
  // The lambdas capture nothing, which lets them convert to the plain function pointer.
  const std::vector<std::pair<const char*, Build>> cases = {
      {"radius_corners", [] { return V{}.radius_corners(1, 2, 3, 4); }},
      {"shadow", [] { return V{}.shadow({}); }},
      {"border", [] { return V{}.border(1, kRed); }},
      {"transform", [] { return V{}.transform(Affine::translate(1, 2)); }},
      {"drag_payload", [] { return V{}.drag_payload(7); }},
      {"drop_hover_fill", [] { return V{}.drop_hover_fill(kRed); }},
      {"double_tap_exclusive", [] { return V{}.double_tap_exclusive(); }},
      {"on_double_tap", [] { return V{}.on_double_tap(Msg{"d"}); }},
      {"on_pointer_enter", [] { return V{}.on_pointer_enter(Msg{"e"}); }},
      {"intrinsic_size", [] { return V{}.intrinsic_size(2, 3); }},
      {"memo", [] { return V{}.memo(1, 2, [] { return V{}; }); }},
      {"layout_builder", [] { return V{}.layout_builder([](float, float) { return V{}; }); }},
      {"on_scroll", [] { return V{}.on_scroll([](float, float) { return std::optional<Msg>{}; }); }},
      {"alt_text", [] { return V{}.alt_text("x"); }},
  };
  for (const auto& [name, build] : cases) EXPECT_TRUE(build().node().rare.has_value()) << name;
}

// A single state is enough to create the semantics, with the Generic role. Calling role()
// afterwards changes the role alone, so the order of role and states does not matter here.
TEST(ViewBuilders, SemanticsStartGenericAndKeepStatesAcrossRole) {
  V v = V{}.aria_pressed(true);
  ASSERT_TRUE(v.node().semantics);
  const SemanticsSpec& s = *v.node().semantics;
  EXPECT_EQ(s.role, SemanticRole::Generic);
  EXPECT_EQ(static_cast<int>(s.role), 32);
  EXPECT_EQ(s.pressed, true);
  EXPECT_FALSE(s.label || s.description || s.value);
  EXPECT_FALSE(s.checked || s.expanded || s.disabled || s.read_only || s.required);

  V b = std::move(v).role(SemanticRole::Button);
  EXPECT_EQ(b.node().semantics->role, SemanticRole::Button);
  EXPECT_EQ(b.node().semantics->pressed, true);

  // An empty string is a value that was given, and must stay distinct from one never set.
  V e = V{}.aria_value("").aria_description("");
  ASSERT_TRUE(e.node().semantics->value);
  EXPECT_EQ(*e.node().semantics->value, "");
}

// A node has one slot per setting, so a second click message takes the place of the first and is
// not queued after it.
TEST(ViewBuilders, LaterBuilderReplacesEarlierValue) {
  V v = V{}.on_click(Msg{"first"}).on_click(Msg{"second"}).background(kRed).background(Color::kWhite);
  EXPECT_EQ(v.node().on_click->as<Msg>().what, "second");
  EXPECT_EQ(*v.node().background, Color::kWhite);
}

TEST(ViewBuilders, ChildrenFromVectorAndVariadicReplace) {
  std::vector<V> list;
  // An initializer list would need to copy its elements, which move-only views forbid, so the
  // vector is filled by pushing.
  for (int i = 0; i < 3; ++i) list.push_back(V{}.radius(i));
  // children() replaces what was there, so 2 and then 3 children leave 3, whereas child() below
  // appends and makes 4.
  V v = V{}.children(V{}, V{}).children(std::move(list));
  ASSERT_EQ(v.node().children.size(), 3u);
  // The radius was set from the loop counter, so 2 in the last place shows that the order was
  // kept.
  EXPECT_EQ(v.node().children[2]->radius, 2.0);
  V w = std::move(v).child(V{});
  EXPECT_EQ(w.node().children.size(), 4u);
}

// Text from outside is made valid UTF-8; ranges that cut a character are
// dropped, while empty, reversed and out-of-range ones stay for the layout
// to ignore.
TEST(ViewText, InvalidUtf8BecomesReplacementCharacter) {
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape before it. The lone byte ff gives one replacement character, and the unfinished
  // sequence e2 82 gives one as well, not two.
  V v = text_view(std::string_view("a\xff" "b\xe2\x82", 5)).family(std::string_view("Int\xc0r", 5));
  EXPECT_EQ(v.node().text->text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(*v.node().text->family, "Int\xEF\xBF\xBDr");
  V label = V{}.aria_label(std::string_view("\xfe", 1));
  EXPECT_EQ(*label.node().semantics->label, "\xEF\xBF\xBD");
}

TEST(ViewText, SpansAndRunsCuttingACharacterAreDropped) {
  // "añb": 'ñ' takes bytes 1..3.
  const std::string text = "a\xC3\xB1" "b";
  struct Case {
    ByteSpan range;
    bool kept;
  };
  // The text has 4 bytes, and offset 2 is the only one inside a character. So the rows with a 2 at
  // either end are dropped, even the empty {2, 2}, while the empty {1, 1} stays.
  const Case cases[] = {
      {{0, 1}, true},   {{1, 3}, true},  {{0, 4}, true},
      {{2, 3}, false},  {{1, 2}, false}, {{2, 2}, false},  // inside 'ñ'
      {{3, 1}, true},   {{1, 1}, true},                    // reversed and empty: for the layout to ignore
      {{3, 99}, true},  {{50, 60}, true},                  // out of range: likewise
  };
  for (const Case& c : cases) {
    TextSpan span;
    span.range = c.range;
    // Each range goes in once as a span and once as a run, so both builders have to follow the
    // same rule.
    V v = text_view(text).spans({span}).runs({{c.range, RunBrush{}}});
    EXPECT_EQ(v.node().text->spans->size(), c.kept ? 1u : 0u) << c.range.start << ".." << c.range.end;
    EXPECT_EQ(v.node().text->runs->size(), c.kept ? 1u : 0u) << c.range.start << ".." << c.range.end;
  }
  // Without text, spans and runs are not set.
  V none = V{}.spans({TextSpan{}});
  EXPECT_FALSE(none.node().text.has_value());
}

TEST(ViewText, DeepCopyDuplicatesEverything) {
  // A text too long for the short-string buffer sits on the heap, so the pointer check below
  // compares heap blocks; a short one would differ merely by lying inside each object.
  TextSpec a = TextSpec::aligned("texto largo que no cabe en el búfer corto", 12, kRed, TextAlign::Center);
  a.family = "Inter";
  TextSpan span;
  span.range = {0, 5};
  span.family = "DejaVu Sans";
  a.spans = std::vector<TextSpan>{span};
  a.runs = std::vector<TextRun>{{{0, 3}, RunBrush{1, 0, 0, 1}}};
  TextSpec b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(a.text.data(), b.text.data());
  EXPECT_NE(a.spans->data(), b.spans->data());
  // Writing through the copy and then reading the original catches storage shared at the level of
  // single spans and runs.
  b.spans->front().family = "x";
  b.runs->front().second.red = 0;
  EXPECT_EQ(a.spans->front().family, "DejaVu Sans");
  EXPECT_EQ(a.runs->front().second.red, 1.0f);
}

// Having both lists keeps the text rich but makes is_measured() false, so code that tests one must
// not assume the other.
TEST(ViewText, BothSpansAndRunsIsRichButNotMeasured) {
  TextSpan span;
  span.range = {0, 2};
  V v = text_view("hola").spans({span}).runs({{{0, 2}, RunBrush{}}});
  EXPECT_TRUE(v.node().text->is_rich());
  EXPECT_FALSE(v.node().text->is_measured());
}

TEST(ViewMessages, HandlersEraseAndCastBack) {
  V v = V{}.on_click_at([](float x, float y, float w, float h) -> std::optional<Msg> {
             // With a 10 by 10 box, x = 3 gives a message and x = 30 gives nullopt, which must
             // arrive as an empty OptMsg.
             if (x > w || y > h) return std::nullopt;
             return Msg{"at", x};
           })
            .on_scroll_rest([](float dx, float dy) {
              // The third value of the tuple comes back as rest_dy: a scroll of 50 leaves 50 - 10
              // = 40.
              return std::tuple<std::optional<Msg>, float, float>{Msg{"scroll", dx}, 0.0f, dy - 10};
            })
            .on_drop([](std::uint64_t payload) { return std::optional<Msg>{Msg{"drop", float(payload)}}; });
  const ViewRare& r = *v.node().rare;
  OptMsg hit = r.on_click_at(3, 4, 10, 10);
  ASSERT_TRUE(hit);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(hit->as<Msg>(), (Msg{"at", 3}));
  EXPECT_FALSE(r.on_click_at(30, 4, 10, 10));
  ScrollRest rest = r.on_scroll_rest(5, 50);
  EXPECT_EQ(rest.msg->as<Msg>().what, "scroll");
  EXPECT_EQ(rest.rest_dy, 40.0f);
  EXPECT_EQ(r.on_drop(9)->as<Msg>().x, 9.0f);
}

TEST(ViewMessages, AnyMsgCopiesByValueAndKnowsItsType) {
  AnyMsg a(Msg{"uno"});
  AnyMsg b = a;
  EXPECT_TRUE(b.holds<Msg>());
  EXPECT_FALSE(b.holds<int>());
  // Asking for the wrong type gives a null pointer, so get() can be used to probe a message.
  EXPECT_EQ(b.get<int>(), nullptr);
  EXPECT_NE(a.get<Msg>(), b.get<Msg>());
  // The cast from an rvalue may take the message out of b, but a holds its own copy and still
  // reads "uno".
  Msg moved = std::move(b).as<Msg>();
  EXPECT_EQ(moved.what, "uno");
  EXPECT_EQ(a.as<Msg>().what, "uno");
}

// A small plain message is kept inside the record, a larger one on the
// heap: copies, moves and casts behave alike for both.
template <class M>
void copies_moves_and_casts(const M& value, const M& other) {
  AnyMsg a(value);
  AnyMsg b = a;
  ASSERT_NE(a.get<M>(), nullptr);
  EXPECT_NE(a.get<M>(), b.get<M>());
  EXPECT_EQ(*b.get<M>(), value);
  // The target already holds another value, so the assignment has to dispose of it and not just
  // fill an empty record.
  AnyMsg c(other);
  c = b;
  EXPECT_EQ(c.as<M>(), value);
  AnyMsg d(std::move(c));
  EXPECT_EQ(c.get<M>(), nullptr);  // moved from
  EXPECT_EQ(d.as<M>(), value);
  AnyMsg e(other);
  e = std::move(d);
  EXPECT_EQ(e.as<M>(), value);
  EXPECT_EQ(std::move(e).as<M>(), value);
  // After all the moves above, a still holds its message, but under a type other than double.
  EXPECT_EQ(a.get<double>(), nullptr);
}

TEST(ViewMessages, SmallAndLargeMessagesBehaveAlike) {
  copies_moves_and_casts<int>(7, 8);
  copies_moves_and_casts<std::uint64_t>(~std::uint64_t{0}, 1);
  // A 40-character string owns heap memory, so duplicating its bytes without its copy constructor
  // would leave two owners of one block.
  copies_moves_and_casts<std::string>(std::string(40, 'x'), "y");
  copies_moves_and_casts<std::pair<std::uint64_t, std::uint64_t>>({1, 2}, {3, 4});
}

TEST(ViewMessages, SharedHandlersAreSharedNotCopied) {
  PositionFn shared([](float, float, float, float) -> OptMsg { return AnyMsg(Msg{"s"}); });
  V a = V{}.on_click_at(shared);
  V b = V{}.on_click_at(shared);
  EXPECT_TRUE(a.node().rare->on_click_at.same(b.node().rare->on_click_at));
  // The local handle plus one in each view makes 3; copying the callable instead would leave the
  // count at 1.
  EXPECT_EQ(shared.use_count(), 3);
}

TEST(ViewMessages, BuildersAndMemoWrapTypedViews) {
  V v = V{}.memo(5, 6, [] { return V{}.on_click(Msg{"dentro"}); })
            .layout_builder([](float w, float h) { return V{}.intrinsic_size(w, h); });
  const ViewRare& r = *v.node().rare;
  EXPECT_EQ(r.memo->key, 5u);
  EXPECT_EQ(r.memo->deps, 6u);
  // The stored builder returns an untyped node, and from_node puts the message type back. It has
  // to be the type the builder was written with, because as<Msg>() relies on it.
  V built = V::from_node(r.memo->builder());
  EXPECT_EQ(built.node().on_click->as<Msg>().what, "dentro");
  V sized = V::from_node(r.layout_builder(30, 40));
  EXPECT_EQ(sized.node().rare->intrinsic_size, (std::pair<float, float>{30, 40}));
}

// The painter signature names the GPU layer's own classes.
TEST(ViewMessages, GpuPainterTakesTheGpuLayerTypes) {
  // Compiling is most of the check: the lambda is accepted only if its parameters fit the painter
  // signature. It is stored and not run, so no GPU device is needed.
  V v = V{}.paint_gpu([](plat::gpu::Device&, plat::gpu::Queue&, plat::gpu::CommandEncoder&,
                         const plat::gpu::TextureView&, float, float, float, float, std::uint32_t, std::uint32_t) {});
  EXPECT_TRUE(static_cast<bool>(v.node().rare->paint_gpu));
}

TEST(ViewCensus, CountsNodesAndRareBoxesInPreOrder) {
  V tree = V{}.children(V{}.cursor(CursorKind::Pointer).children(V{}, V{}.drag_payload(1)), V{});
  Census c;
  // The five nodes are the root, its two children and the two below the first child. The cursor
  // and the drag payload account for the two rare boxes.
  censo_rec(tree, c);
  EXPECT_EQ(c.nodes, 5u);
  EXPECT_EQ(c.rare, 2u);
}

V chain(int depth) {
  V v;
  // Builds from the inside out: each turn makes the view so far the child of a new one. A depth of
  // n gives n + 1 nodes, and a depth of 0 a single empty view.
  for (int i = 0; i < depth; ++i) v = V{}.child(std::move(v));
  return v;
}

TEST(ViewCensus, DeepTreesAreCountedAndDroppedWithoutRecursion) {
  // A walk or destructor that called itself for each level would need 100,000 nested calls here,
  // so the depth is what gives this test its force.
  V deep = chain(100'000);
  Census c;
  censo_rec(deep, c);
  EXPECT_EQ(c.nodes, 100'001u);
  // Dropping it must not overflow the stack.
  { V gone = std::move(deep); }
  SUCCEED();
}

}  // namespace
