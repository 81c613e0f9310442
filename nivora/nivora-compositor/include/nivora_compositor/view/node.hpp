// The untyped view node behind View<Msg>, its boxed rare attributes and the
// attribute record that mounting moves, unchanged, into MountedNode.
//
// Everything here is message-type free: messages are AnyMsg, closures are
// SharedFn. Nodes are owned through NodePtr; dropping a tree of any depth
// runs in constant stack.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "nivora_compositor/view/handlers.hpp"
#include "nivora_compositor/view/semantics.hpp"
#include "nivora_compositor/view/text_spec.hpp"
#include "nivora_compositor/view/types.hpp"
#include "plat/flexgrid/style.hpp"

namespace nivora_compositor::view {

// The layout engine's style record, handed unchanged to the layout tree.
using Style = plat::flexgrid::Style;

// A memoised subtree: the builder (taken out before mounting), its key and the
// hash of what the content depends on.
struct MemoNode {
  MemoBuilderFn builder;
  std::uint64_t key = 0;
  std::uint64_t deps = 0;
};

// Attributes few nodes use. Closures are empty when absent.
struct ViewRare {
  // shape
  std::optional<std::array<double, 4>> corner_radii;  // top-left, top-right, bottom-right, bottom-left
  std::optional<BoxShadow> shadow;
  std::optional<Border> border;
  std::vector<NodeEffect> effects;
  std::optional<float> backdrop_blur;
  std::optional<BlendMode> blend;
  // fill
  std::optional<Gradient> background_gradient;  // used when no colour applies
  std::optional<Color> drop_hover_fill;
  // image
  std::optional<ImageBrush> image;
  std::optional<ImageFit> image_fit;  // absent behaves as Contain
  // mask
  std::optional<ImageBrush> mask;
  std::vector<ExtraMask> extra_masks;
  std::optional<MaskPlacement> mask_placement;
  // clip
  std::optional<Insets> clip_box_inset;
  std::optional<Insets> clip_inset;
  std::optional<ClipPolygon> clip_polygon;
  std::optional<ClipSvgPath> clip_svg_path;
  std::optional<ClipEllipse> clip_ellipse;
  // transform
  std::optional<Affine> transform;
  std::optional<std::pair<double, double>> translate_fraction;
  std::optional<TransformOrigin> transform_origin;  // absent = the centre
  // position and layout
  std::optional<Sticky> sticky;
  std::optional<std::pair<float, float>> intrinsic_size;  // leaf width, height
  LayoutBuilderFn layout_builder;
  // cache
  std::optional<MemoNode> memo;
  std::optional<std::uint64_t> repaint_boundary;
  // animation
  std::optional<AnimSpec> anim;
  std::optional<SizeAnimSpec> size_anim;
  std::optional<HeroSpec> hero;
  std::optional<RippleSpec> ripple;
  // focus and semantics
  std::optional<std::uint64_t> focus_id;
  std::optional<std::uint64_t> selectable;  // keys the text selection
  SharedText alt_text;
  // input
  CursorKind cursor = CursorKind::NoRequest;
  std::optional<std::uint64_t> drag_payload;
  bool double_tap_exclusive = false;
  // messages
  OptMsg on_right_click;
  OptMsg on_middle_click;
  OptMsg on_pointer_enter;
  OptMsg on_pointer_leave;
  OptMsg on_double_tap;
  OptMsg on_long_press;
  // handlers
  PositionFn on_click_at;
  PositionFn on_right_click_at;
  PositionFn on_double_tap_at;
  PositionFn on_long_press_at;
  PositionFn on_pointer_move_at;
  ScreenRectFn on_click_screen;
  ScreenRectFn on_right_click_screen;
  ScrollFn on_scroll;
  ScrollRestFn on_scroll_rest;
  GestureFn on_scale;
  GestureFn on_rotate;
  DragFn on_drag;
  DragAtFn draggable_at;
  FlingFn on_fling;
  DropFn on_drop;
  // painters
  PainterFn paint_over;
  GpuPainterFn paint_gpu;

  // The record every absent box stands for.
  [[nodiscard]] static const ViewRare& defaults();
};

// The rare box: absent until first written. Reading an absent box reads the
// defaults; copying copies the record (closures stay shared).
class RareBox {
 public:
  RareBox() = default;
  RareBox(RareBox&&) noexcept = default;
  RareBox& operator=(RareBox&&) noexcept = default;
  RareBox(const RareBox& other) : box_(other.box_ ? std::make_unique<ViewRare>(*other.box_) : nullptr) {}
  RareBox& operator=(const RareBox& other) {
    if (this != &other) box_ = other.box_ ? std::make_unique<ViewRare>(*other.box_) : nullptr;
    return *this;
  }

  [[nodiscard]] bool has_value() const noexcept { return box_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  [[nodiscard]] const ViewRare& operator*() const noexcept { return box_ ? *box_ : ViewRare::defaults(); }
  [[nodiscard]] const ViewRare* operator->() const noexcept { return &**this; }
  // The box for writing, created with its defaults on first use.
  [[nodiscard]] ViewRare& make() {
    if (!box_) box_ = std::make_unique<ViewRare>();
    return *box_;
  }
  // The box for writing if it exists.
  [[nodiscard]] ViewRare* get_mut() noexcept { return box_.get(); }
  void reset() noexcept { box_.reset(); }

 private:
  std::unique_ptr<ViewRare> box_;
};

// The attributes a view hands to its mounted node.
struct NodeAttributes {
  std::optional<TextSpec> text;  // absent = not a text node
  OptMsg on_click;
  std::optional<float> alpha;  // 0..1, of the whole subtree
  std::optional<SemanticsSpec> semantics;
  double radius = 0;
  PainterFn painter;  // after background, border and image, before text
  std::optional<Color> background;
  std::optional<Color> hover_background;
  bool over_layer = false;
  bool clip = false;
  RareBox rare;
};

// One view: its attributes, its style and its children.
struct Node : NodeAttributes {
  Style style;
  std::vector<NodePtr> children;

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Drops the subtree without recursion.
  ~Node();
};

[[nodiscard]] NodePtr make_node();

}  // namespace nivora_compositor::view
