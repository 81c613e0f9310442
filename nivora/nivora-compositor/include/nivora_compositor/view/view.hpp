// View<Msg>: the declarative view node applications and widgets build their
// windows from, typed by the application's message type.
//
// A View is a move-only handle to a heap node (view::Node). Builders consume
// the view and return it (`std::move(v).background(c)` or, on temporaries,
// `View<Msg>{}.background(c).children(a, b)`). Messages and closures are
// stored type-erased (AnyMsg, SharedFn), so everything downstream (mounting,
// painting, hit testing, animation) is ordinary untyped code; the runtime
// casts messages back to Msg when it dispatches them.
//
// Setting a rare attribute creates the rare box on first use; ordinary
// attributes never do. A builder that sets an optional attribute replaces the
// previous value. Builders on a moved-from view are a program fault.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "nivora_compositor/view/node.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_compositor::view {

template <class Msg>
class View;

namespace detail {
template <class Msg>
OptMsg erase(std::optional<Msg>&& m) {
  if (!m) return std::nullopt;
  return OptMsg(std::in_place, std::move(*m));
}
// Semantics record created by any builder but `role`: role Generic, the rest absent.
SemanticsSpec& semantics_of(NodeAttributes& node);
SharedText share_text(std::string_view text);
void set_text(Node& node, TextSpec spec);
void set_spans(Node& node, std::vector<TextSpan> spans);
void set_runs(Node& node, std::vector<TextRun> runs);
}  // namespace detail

template <class Msg>
class [[nodiscard]] View {
  static_assert(std::is_copy_constructible_v<Msg>, "a message type must be copyable");

 public:
  // The default style, every attribute absent.
  View() : node_(make_node()) {}
  View(View&&) noexcept = default;
  View& operator=(View&&) noexcept = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Wraps an untyped node whose messages are of type Msg.
  [[nodiscard]] static View from_node(NodePtr node) {
    INVARIANT(node != nullptr, "node for the view");
    return View(std::move(node));
  }
  // The untyped node, for mounting; the view is consumed.
  [[nodiscard]] NodePtr into_node() && {
    INVARIANT(node_ != nullptr, "view not yet consumed");
    return std::move(node_);
  }
  [[nodiscard]] const Node& node() const {
    INVARIANT(node_ != nullptr, "view not yet consumed");
    return *node_;
  }

  // ---- text -------------------------------------------------------------
  // Replaces the text with a fresh TextSpec: the four arguments (text
  // made valid UTF-8), weight 400, line height 1.2, width 100.
  View text_aligned(std::string_view text, float size, Color colour, TextAlign align) && {
    detail::set_text(n(), TextSpec::aligned(text, size, colour, align));
    return std::move(*this);
  }
  // Replaces the whole TextSpec (text made valid UTF-8, spans and
  // runs with a bound inside a character dropped).
  View text(TextSpec spec) && {
    detail::set_text(n(), std::move(spec));
    return std::move(*this);
  }
  // On a text view: max_lines = n (1 when n is 0) and ellipsis on; on a view
  // without text, nothing.
  View ellipsis(std::uint32_t lines) && {
    if (auto& t = n().text) {
      t->max_lines = lines == 0 ? 1 : lines;
      t->ellipsis = true;
    }
    return std::move(*this);
  }
  // The other text settings; like `ellipsis`, they act only on a text view.
  View max_lines(std::uint32_t lines) && { return text_set([&](TextSpec& t) { t.max_lines = lines; }); }
  View line_height(float factor) && { return text_set([&](TextSpec& t) { t.line_height = factor; }); }
  View weight(float w) && { return text_set([&](TextSpec& t) { t.weight = w; }); }
  View font_width(float percent) && { return text_set([&](TextSpec& t) { t.width = percent; }); }
  View letter_spacing(float s) && { return text_set([&](TextSpec& t) { t.letter_spacing = s; }); }
  View word_spacing(float s) && { return text_set([&](TextSpec& t) { t.word_spacing = s; }); }
  View italic() && { return text_set([](TextSpec& t) { t.italic = true; }); }
  View underline() && { return text_set([](TextSpec& t) { t.underline = true; }); }
  View strikethrough() && { return text_set([](TextSpec& t) { t.strikethrough = true; }); }
  View nowrap() && { return text_set([](TextSpec& t) { t.nowrap = true; }); }
  View break_anywhere() && { return text_set([](TextSpec& t) { t.break_anywhere = true; }); }
  View family(std::string_view name) && {
    return text_set([&](TextSpec& t) { t.family = plat_sanitize(name); });
  }
  View font_features(std::string_view settings) && {
    return text_set([&](TextSpec& t) { t.font_features = plat_sanitize(settings); });
  }
  View font_variations(std::string_view settings) && {
    return text_set([&](TextSpec& t) { t.font_variations = plat_sanitize(settings); });
  }
  // The levels the bidirectional algorithm gave the text as a part of a
  // longer line: the paragraph's, then one per character (see
  // nivora_text::GivenBidiLevels).
  View bidi_levels(std::uint8_t paragraph, std::string levels) && {
    return text_set([&](TextSpec& t) { t.bidi_levels = {paragraph, std::move(levels)}; });
  }
  // Styled ranges (rich text); ranges with a bound inside a character are dropped.
  View spans(std::vector<TextSpan> list) && {
    detail::set_spans(n(), std::move(list));
    return std::move(*this);
  }
  // Coloured ranges; ranges with a bound inside a character are dropped.
  View runs(std::vector<TextRun> list) && {
    detail::set_runs(n(), std::move(list));
    return std::move(*this);
  }

  // ---- children ---------------------------------------------------------
  // Replaces the children.
  template <class... Children>
    requires(std::same_as<std::remove_cvref_t<Children>, View> && ...)
  View children(Children&&... list) && {
    auto& c = n().children;
    c.clear();
    c.reserve(sizeof...(Children));
    (c.push_back(std::move(list).into_node()), ...);
    return std::move(*this);
  }
  View children(std::vector<View> list) && {
    auto& c = n().children;
    c.clear();
    c.reserve(list.size());
    for (View& v : list) c.push_back(std::move(v).into_node());
    return std::move(*this);
  }
  // Appends one child.
  View child(View v) && {
    n().children.push_back(std::move(v).into_node());
    return std::move(*this);
  }

  // ---- ordinary attributes ----------------------------------------------
  View on_click(Msg msg) && {
    n().on_click.emplace(std::move(msg));
    return std::move(*this);
  }
  // Opacity of the subtree, clamped to 0..1; NaN counts as fully opaque, so a
  // broken fade computation never hides content.
  View alpha(float a) && {
    n().alpha = std::isnan(a) ? 1.0f : (a > 0 ? (a < 1 ? a : 1.0f) : 0.0f);
    return std::move(*this);
  }
  // Called with (scene, typesetter, x, y, w, h) after the node's background,
  // border and image and before its text and children.
  template <class F>
  View paint_with(F&& painter) && {
    n().painter = as_fn<PainterFn>(std::forward<F>(painter));
    return std::move(*this);
  }
  View background(Color c) && { return set(&NodeAttributes::background, c); }
  View hover_background(Color c) && { return set(&NodeAttributes::hover_background, c); }
  View radius(double r) && { return set(&NodeAttributes::radius, r); }
  View clip() && { return set(&NodeAttributes::clip, true); }
  View over_layer() && { return set(&NodeAttributes::over_layer, true); }

  // ---- semantics --------------------------------------------------------
  View aria_label(std::string_view label) && {
    detail::semantics_of(n()).label = detail::share_text(label);
    return std::move(*this);
  }
  View aria_label(SharedText label) && {
    detail::semantics_of(n()).label = std::move(label);
    return std::move(*this);
  }
  View aria_description(std::string_view text) && {
    detail::semantics_of(n()).description = detail::share_text(text);
    return std::move(*this);
  }
  View aria_value(std::string_view text) && {
    detail::semantics_of(n()).value = detail::share_text(text);
    return std::move(*this);
  }
  // A value already well-formed UTF-8, shared as it is.
  View aria_value(SharedText text) && {
    detail::semantics_of(n()).value = std::move(text);
    return std::move(*this);
  }
  View aria_pressed(bool b) && {
    detail::semantics_of(n()).pressed = b;
    return std::move(*this);
  }
  View aria_disabled(bool b) && {
    detail::semantics_of(n()).disabled = b;
    return std::move(*this);
  }
  View aria_checked(bool b) && {
    detail::semantics_of(n()).checked = b;
    return std::move(*this);
  }
  View aria_expanded(bool b) && {
    detail::semantics_of(n()).expanded = b;
    return std::move(*this);
  }
  View aria_read_only(bool b) && {
    detail::semantics_of(n()).read_only = b;
    return std::move(*this);
  }
  View aria_required(bool b) && {
    detail::semantics_of(n()).required = b;
    return std::move(*this);
  }
  View role(SemanticRole r) && {
    detail::semantics_of(n()).role = r;
    return std::move(*this);
  }

  // ---- style ------------------------------------------------------------
  View style(Style s) && { return set(&Node::style, std::move(s)); }
  // Edits the style in place, for the settings without a builder of their own.
  template <class F>
    requires std::invocable<F&, Style&>
  View with_style(F&& edit) && {
    edit(n().style);
    return std::move(*this);
  }
  View width(plat::flexgrid::Dimension d) && { return styled([&](Style& s) { s.size.width = d; }); }
  View height(plat::flexgrid::Dimension d) && { return styled([&](Style& s) { s.size.height = d; }); }
  View size(plat::flexgrid::Dimension w, plat::flexgrid::Dimension h) && {
    return styled([&](Style& s) { s.size = {w, h}; });
  }
  View min_size(plat::flexgrid::Dimension w, plat::flexgrid::Dimension h) && {
    return styled([&](Style& s) { s.min_size = {w, h}; });
  }
  View max_size(plat::flexgrid::Dimension w, plat::flexgrid::Dimension h) && {
    return styled([&](Style& s) { s.max_size = {w, h}; });
  }
  // Absolute position at (left, top) pixels of the parent's padding box.
  View absolute(float left, float top) && {
    return styled([&](Style& s) {
      s.position = plat::flexgrid::Position::Absolute;
      s.inset.left = plat::flexgrid::px(left);
      s.inset.top = plat::flexgrid::px(top);
    });
  }
  View padding(float all) && { return std::move(*this).padding(all, all, all, all); }
  View padding(float top, float right, float bottom, float left) && {
    return styled([&](Style& s) {
      s.padding = {plat::flexgrid::px(left), plat::flexgrid::px(right), plat::flexgrid::px(top), plat::flexgrid::px(bottom)};
    });
  }
  View margin(float top, float right, float bottom, float left) && {
    return styled([&](Style& s) {
      s.margin = {plat::flexgrid::px(left), plat::flexgrid::px(right), plat::flexgrid::px(top), plat::flexgrid::px(bottom)};
    });
  }
  View gap(float column, float row) && {
    return styled([&](Style& s) { s.gap = {plat::flexgrid::px(column), plat::flexgrid::px(row)}; });
  }
  View row() && { return styled([](Style& s) { s.flex_direction = plat::flexgrid::FlexDirection::Row; }); }
  View column() && { return styled([](Style& s) { s.flex_direction = plat::flexgrid::FlexDirection::Column; }); }
  View wrap() && { return styled([](Style& s) { s.flex_wrap = plat::flexgrid::FlexWrap::Wrap; }); }
  View grow(float g) && { return styled([&](Style& s) { s.flex_grow = g; }); }
  View shrink(float f) && { return styled([&](Style& s) { s.flex_shrink = f; }); }
  View align_items(plat::flexgrid::AlignItems a) && { return styled([&](Style& s) { s.align_items = a; }); }
  View align_self(plat::flexgrid::AlignItems a) && { return styled([&](Style& s) { s.align_self = a; }); }
  View justify_content(plat::flexgrid::AlignContent a) && {
    return styled([&](Style& s) { s.justify_content = a; });
  }

  // ---- rare attributes --------------------------------------------------
  View radius_corners(double top_left, double top_right, double bottom_right, double bottom_left) && {
    return rare(&ViewRare::corner_radii, std::array<double, 4>{top_left, top_right, bottom_right, bottom_left});
  }
  View shadow(BoxShadow s) && { return rare(&ViewRare::shadow, s); }
  View border(double width, Color colour) && { return rare(&ViewRare::border, Border{colour, width}); }
  View effects(std::vector<NodeEffect> list) && { return rare(&ViewRare::effects, std::move(list)); }
  // Radius of a blur of what lies behind the node; negative stores 0.
  View backdrop_blur(float r) && { return rare(&ViewRare::backdrop_blur, r < 0 ? 0.0f : r); }
  View blend(BlendMode m) && { return rare(&ViewRare::blend, m); }
  View background_gradient(Gradient g) && { return rare(&ViewRare::background_gradient, std::move(g)); }
  View drop_hover_fill(Color c) && { return rare(&ViewRare::drop_hover_fill, c); }
  View image(ImageBrush brush) && { return rare(&ViewRare::image, std::move(brush)); }
  View image_fit(ImageFit fit) && { return rare(&ViewRare::image_fit, fit); }
  View mask(ImageBrush brush) && { return rare(&ViewRare::mask, std::move(brush)); }
  View extra_masks(std::vector<ExtraMask> list) && { return rare(&ViewRare::extra_masks, std::move(list)); }
  View mask_placement(MaskPlacement p) && { return rare(&ViewRare::mask_placement, std::move(p)); }
  View clip_box_inset(Insets i) && { return rare(&ViewRare::clip_box_inset, i); }
  View clip_inset(Insets i) && { return rare(&ViewRare::clip_inset, i); }
  View clip_polygon(std::uint8_t fill_rule, std::vector<PolygonPoint> points) && {
    return rare(&ViewRare::clip_polygon, ClipPolygon{fill_rule, std::move(points)});
  }
  View clip_svg_path(std::uint8_t fill_rule, std::string_view path) && {
    return rare(&ViewRare::clip_svg_path, ClipSvgPath{fill_rule, plat_sanitize(path)});
  }
  View clip_ellipse(ClipEllipse e) && { return rare(&ViewRare::clip_ellipse, e); }
  View transform(Affine m) && { return rare(&ViewRare::transform, m); }
  View translate_fraction(double fx, double fy) && {
    return rare(&ViewRare::translate_fraction, std::pair<double, double>{fx, fy});
  }
  View transform_origin(TransformOrigin o) && { return rare(&ViewRare::transform_origin, o); }
  View sticky(Sticky s) && { return rare(&ViewRare::sticky, s); }
  // Natural size of a leaf, read by the measure callback.
  View intrinsic_size(float width, float height) && {
    return rare(&ViewRare::intrinsic_size, std::pair<float, float>{width, height});
  }
  // Content built from the size the view gets: F(width, height) → View<Msg>.
  template <class F>
    requires std::is_invocable_r_v<View, const std::remove_cvref_t<F>&, float, float>
  View layout_builder(F&& builder) && {
    return rare(&ViewRare::layout_builder,
                LayoutBuilderFn([f = std::forward<F>(builder)](float w, float h) { return f(w, h).into_node(); }));
  }
  // A memoised subtree: F() → View<Msg>, rebuilt only when `deps` or the
  // placeholder's size changes.
  template <class F>
    requires std::is_invocable_r_v<View, const std::remove_cvref_t<F>&>
  View memo(std::uint64_t key, std::uint64_t deps, F&& builder) && {
    return rare(&ViewRare::memo,
                MemoNode{MemoBuilderFn([f = std::forward<F>(builder)]() { return f().into_node(); }), key, deps});
  }
  View repaint_boundary(std::uint64_t key) && { return rare(&ViewRare::repaint_boundary, key); }
  View anim(AnimSpec spec) && { return rare(&ViewRare::anim, spec); }
  View size_anim(SizeAnimSpec spec) && { return rare(&ViewRare::size_anim, spec); }
  View hero(HeroSpec spec) && { return rare(&ViewRare::hero, spec); }
  View ripple(RippleSpec spec) && { return rare(&ViewRare::ripple, spec); }
  View focus_id(std::uint64_t id) && { return rare(&ViewRare::focus_id, id); }
  View selectable(std::uint64_t key) && { return rare(&ViewRare::selectable, key); }
  View alt_text(std::string_view text) && { return rare(&ViewRare::alt_text, detail::share_text(text)); }
  View cursor(CursorKind kind) && { return rare(&ViewRare::cursor, kind); }
  View drag_payload(std::uint64_t payload) && { return rare(&ViewRare::drag_payload, payload); }
  View double_tap_exclusive() && { return rare(&ViewRare::double_tap_exclusive, true); }

  View on_right_click(Msg m) && { return rare_msg(&ViewRare::on_right_click, std::move(m)); }
  View on_middle_click(Msg m) && { return rare_msg(&ViewRare::on_middle_click, std::move(m)); }
  View on_pointer_enter(Msg m) && { return rare_msg(&ViewRare::on_pointer_enter, std::move(m)); }
  View on_pointer_leave(Msg m) && { return rare_msg(&ViewRare::on_pointer_leave, std::move(m)); }
  View on_double_tap(Msg m) && { return rare_msg(&ViewRare::on_double_tap, std::move(m)); }
  View on_long_press(Msg m) && { return rare_msg(&ViewRare::on_long_press, std::move(m)); }

  // Handlers. Each takes a closure returning std::optional<Msg> (or the
  // untyped SharedFn, to share one closure between views).
  template <class F>
  View on_click_at(F&& f) && { return rare(&ViewRare::on_click_at, msg_fn<PositionFn, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_right_click_at(F&& f) && { return rare(&ViewRare::on_right_click_at, msg_fn<PositionFn, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_double_tap_at(F&& f) && { return rare(&ViewRare::on_double_tap_at, msg_fn<PositionFn, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_long_press_at(F&& f) && { return rare(&ViewRare::on_long_press_at, msg_fn<PositionFn, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_pointer_move_at(F&& f) && { return rare(&ViewRare::on_pointer_move_at, msg_fn<PositionFn, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_click_screen(F&& f) && { return rare(&ViewRare::on_click_screen, msg_fn<ScreenRectFn, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_right_click_screen(F&& f) && { return rare(&ViewRare::on_right_click_screen, msg_fn<ScreenRectFn, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_scroll(F&& f) && { return rare(&ViewRare::on_scroll, msg_fn<ScrollFn, float, float>(std::forward<F>(f))); }
  // F(dx, dy) → std::tuple<std::optional<Msg>, float rest_dx, float rest_dy>.
  template <class F>
  View on_scroll_rest(F&& f) && {
    if constexpr (std::is_same_v<std::remove_cvref_t<F>, ScrollRestFn>) {
      return rare(&ViewRare::on_scroll_rest, std::forward<F>(f));
    } else {
      return rare(&ViewRare::on_scroll_rest, ScrollRestFn([g = std::forward<F>(f)](float dx, float dy) {
                    std::tuple<std::optional<Msg>, float, float> r = g(dx, dy);
                    return ScrollRest{detail::erase(std::move(std::get<0>(r))), std::get<1>(r), std::get<2>(r)};
                  }));
    }
  }
  template <class F>
  View on_scale(F&& f) && { return rare(&ViewRare::on_scale, msg_fn<GestureFn, std::uint8_t, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_rotate(F&& f) && { return rare(&ViewRare::on_rotate, msg_fn<GestureFn, std::uint8_t, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_drag(F&& f) && { return rare(&ViewRare::on_drag, msg_fn<DragFn, bool, float, float>(std::forward<F>(f))); }
  template <class F>
  View draggable_at(F&& f) && { return rare(&ViewRare::draggable_at, msg_fn<DragAtFn, bool, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_fling(F&& f) && { return rare(&ViewRare::on_fling, msg_fn<FlingFn, bool, float, float, float, float>(std::forward<F>(f))); }
  template <class F>
  View on_drop(F&& f) && { return rare(&ViewRare::on_drop, msg_fn<DropFn, std::uint64_t>(std::forward<F>(f))); }
  // Painter of the over layer, same arguments as paint_with.
  template <class F>
  View paint_over(F&& painter) && { return rare(&ViewRare::paint_over, as_fn<PainterFn>(std::forward<F>(painter))); }
  // Direct GPU painter: (device, queue, encoder, target view, x, y, w, h,
  // target width, target height).
  template <class F>
  View paint_gpu(F&& painter) && { return rare(&ViewRare::paint_gpu, as_fn<GpuPainterFn>(std::forward<F>(painter))); }

 private:
  explicit View(NodePtr node) : node_(std::move(node)) {}

  Node& n() {
    INVARIANT(node_ != nullptr, "view not yet consumed");
    return *node_;
  }
  template <class Field, class Value>
  View set(Field field, Value&& v) {
    n().*field = std::forward<Value>(v);
    return std::move(*this);
  }
  template <class Field, class Value>
  View rare(Field field, Value&& v) {
    n().rare.make().*field = std::forward<Value>(v);
    return std::move(*this);
  }
  template <class Field>
  View rare_msg(Field field, Msg&& m) {
    (n().rare.make().*field).emplace(std::move(m));
    return std::move(*this);
  }
  template <class Edit>
  View text_set(Edit&& edit) {
    if (auto& t = n().text) edit(*t);
    return std::move(*this);
  }
  template <class Edit>
  View styled(Edit&& edit) {
    edit(n().style);
    return std::move(*this);
  }
  static std::string plat_sanitize(std::string_view s) { return plat::base::sanitize_utf8(s); }

  // A closure as the untyped SharedFn (or the SharedFn itself).
  template <class Fn, class F>
  static Fn as_fn(F&& f) {
    if constexpr (std::is_same_v<std::remove_cvref_t<F>, Fn>) return std::forward<F>(f);
    else return Fn(std::forward<F>(f));
  }
  // A closure returning std::optional<Msg> as the untyped SharedFn.
  template <class Fn, class... A, class F>
  static Fn msg_fn(F&& f) {
    if constexpr (std::is_same_v<std::remove_cvref_t<F>, Fn>) {
      return std::forward<F>(f);
    } else {
      static_assert(std::is_invocable_r_v<std::optional<Msg>, const std::remove_cvref_t<F>&, A...>,
                    "a handler returns std::optional<Msg>");
      return Fn([g = std::forward<F>(f)](A... args) { return detail::erase<Msg>(g(args...)); });
    }
  }

  NodePtr node_;
};

}  // namespace nivora_compositor::view
