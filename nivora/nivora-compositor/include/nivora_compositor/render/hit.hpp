// Hit testing: which node of the last drawn tree lies under a point, the
// keyboard focus order, and the scroll chain under a point.
//
// The walk follows the painter: nodes in pre-order (a later node lies on top
// of an earlier one), each tested in its own transformed space, clipping
// nodes hiding what of their subtrees lies outside their rectangle, and any
// qualifying node of an over-layer subtree beating every node outside over
// layers. Rectangles are half-open: left and top edges belong to a node,
// right and bottom edges do not. It deliberately differs from painting in
// three places: sticky offsets are not applied, clip shapes clip by the
// node's rectangle, and clipping nodes clip at any depth.
//
// Bad input hits nothing and is no error: a point that is not a number, a
// subtree under a transform whose determinant is below kMinDeterminant, a node
// whose rectangle is missing or not finite (its descendants are still tested).
//
// An event that asks several questions at one point answers them all in one
// walk (hit_test_questions). A caller that asks many questions of the same
// tree can build its HitIndex once and pass it to every query: the walk then
// passes over the subtrees its boxes rule out, with the same answers.
//
// Stateless, UI thread only; the tree and layout are borrowed for one call.
// A query allocates nothing unless transforms nest more than
// kInlineTransformDepth deep. Indices returned are valid only for the tree
// that was walked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "nivora_compositor/render/hit_walk.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/view/message.hpp"
#include "nivora_compositor/view/types.hpp"
#include "nivora_layout/computed_layout.hpp"

namespace nivora_compositor::render::hit {

using montaje::Mounted;
using montaje::MountedNode;

// The topmost node under (x, y) for which `pred(node)` holds: the last in
// pre-order, except that one inside an over-layer subtree beats every node
// outside over layers. `pred` tests the node's own fields only.
template <class Pred>
[[nodiscard]] std::optional<std::size_t> hit_test_pred(const Mounted& mounted,
                                                       const nivora_layout::ComputedLayout& layout, float x, float y,
                                                       Pred&& pred, const HitIndex* index = nullptr) {
  std::optional<std::size_t> over_hit, ordinary_hit;
  walk_point(mounted, layout, index, x, y, pred,
             [&](std::size_t i, bool in_over_layer, bool) { (in_over_layer ? over_hit : ordinary_hit) = i; });
  return over_hit ? over_hit : ordinary_hit;
}

// The twelve questions the runtime asks, one predicate each. Every attribute
// but on_click and hover_background lives in the rare box, which most nodes
// lack: the box is tested first so that those nodes cost one pointer test.
struct IsClickTarget {
  bool operator()(const MountedNode& n) const noexcept {
    if (n.on_click) return true;
    if (!n.rare.has_value()) return false;
    const view::ViewRare& r = *n.rare;
    return r.on_click_at || r.on_click_screen || r.on_drag || r.draggable_at || r.on_fling;
  }
};
struct IsMiddleClickTarget {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->on_middle_click; }
};
struct IsRightClickTarget {
  bool operator()(const MountedNode& n) const noexcept {
    return n.rare.has_value() && (n.rare->on_right_click || n.rare->on_right_click_at || n.rare->on_right_click_screen);
  }
};
struct IsDoubleTapTarget {
  bool operator()(const MountedNode& n) const noexcept {
    return n.rare.has_value() && (n.rare->on_double_tap || n.rare->on_double_tap_at);
  }
};
struct IsLongPressTarget {
  bool operator()(const MountedNode& n) const noexcept {
    return n.rare.has_value() && (n.rare->on_long_press || n.rare->on_long_press_at);
  }
};
// Pointer enter and leave messages go to this node too.
struct IsHoverTarget {
  bool operator()(const MountedNode& n) const noexcept { return n.hover_background.has_value(); }
};
struct IsPointerMoveTarget {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->on_pointer_move_at; }
};
struct IsDropTarget {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->on_drop; }
};
struct IsPinchTarget {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->on_scale; }
};
struct IsRotateTarget {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->on_rotate; }
};
struct IsSelectableText {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->selectable; }
};
struct IsRippleTarget {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->ripple; }
};

struct RequestsCursor {
  bool operator()(const MountedNode& n) const noexcept {
    return n.rare.has_value() && n.rare->cursor != view::CursorKind::NoRequest;
  }
};
struct IsFocusable {
  bool operator()(const MountedNode& n) const noexcept { return n.rare.has_value() && n.rare->focus_id.has_value(); }
};

// The cursor of the topmost node that requests one; NoRequest (19) when none
// under the point does.
[[nodiscard]] view::CursorKind hit_test_cursor(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                                               float x, float y, const HitIndex* index = nullptr);

// The focus id of the topmost node that has one.
[[nodiscard]] std::optional<std::uint64_t> hit_test_focusable(const Mounted& mounted,
                                                              const nivora_layout::ComputedLayout& layout, float x,
                                                              float y, const HitIndex* index = nullptr);

// The questions one walk answers together: the twelve targets above, the
// node that requests a cursor (RequestsCursor) and the focusable node
// (IsFocusable).
enum class HitQuestion : std::uint8_t {
  Click,
  MiddleClick,
  RightClick,
  DoubleTap,
  LongPress,
  Hover,
  PointerMove,
  Drop,
  Pinch,
  Rotate,
  Selectable,
  Ripple,
  Cursor,
  Focusable,
};
inline constexpr std::size_t kHitQuestionCount = 14;

// A set of questions.
class HitQuestions {
 public:
  constexpr HitQuestions() noexcept = default;
  constexpr HitQuestions(std::initializer_list<HitQuestion> questions) noexcept {
    for (const HitQuestion q : questions) bits_ |= bit(q);
  }
  [[nodiscard]] constexpr bool contains(HitQuestion q) const noexcept { return (bits_ & bit(q)) != 0; }
  [[nodiscard]] constexpr bool empty() const noexcept { return bits_ == 0; }
  // This set and `q` when `when` holds, else this set.
  [[nodiscard]] constexpr HitQuestions with(HitQuestion q, bool when = true) const noexcept {
    HitQuestions joined = *this;
    if (when) joined.bits_ |= bit(q);
    return joined;
  }
  [[nodiscard]] constexpr std::uint32_t bits() const noexcept { return bits_; }
  [[nodiscard]] static constexpr std::uint32_t bit(HitQuestion q) noexcept {
    return std::uint32_t{1} << static_cast<unsigned>(q);
  }

 private:
  std::uint32_t bits_ = 0;
};

// The questions of `asked` that node `n` qualifies for, each by the
// predicate that hit_test_pred uses for it.
[[nodiscard]] std::uint32_t questions_of(const MountedNode& n, HitQuestions asked) noexcept;

// The winner of every question asked, each exactly as a walk for that
// question alone finds it; none for questions not asked.
class HitAnswers {
 public:
  [[nodiscard]] std::optional<std::size_t> operator[](HitQuestion q) const noexcept {
    return winners_[static_cast<std::size_t>(q)];
  }
  void set(HitQuestion q, std::optional<std::size_t> winner) noexcept {
    winners_[static_cast<std::size_t>(q)] = winner;
  }

 private:
  std::array<std::optional<std::size_t>, kHitQuestionCount> winners_{};
};

// All the questions one event asks at (x, y), in one walk (none for an
// empty set).
[[nodiscard]] HitAnswers hit_test_questions(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                                            float x, float y, HitQuestions asked, const HitIndex* index = nullptr);

// Every focus id in tree order, of nodes that have a layout rectangle.
[[nodiscard]] std::vector<std::uint64_t> focus_order(const Mounted& mounted, const nivora_layout::ComputedLayout& layout);

// The focus after `current` in `order` (before it when `backwards`), wrapping
// around at both ends. Without a current focus, or with one no longer in the
// order, the first id (the last when backwards). An id listed more than once
// counts at its first position only, so Tab reaches every id. None for an
// empty order.
[[nodiscard]] std::optional<std::uint64_t> next_focus(std::span<const std::uint64_t> order,
                                                      std::optional<std::uint64_t> current, bool backwards) noexcept;

// Every node under (x, y) with a scroll handler (on_scroll or
// on_scroll_rest), innermost and topmost first: the reverse of pre-order.
// Over layers take no precedence here.
[[nodiscard]] std::vector<std::size_t> hit_test_scroll_chain(const Mounted& mounted,
                                                             const nivora_layout::ComputedLayout& layout, float x,
                                                             float y, const HitIndex* index = nullptr);

// Offers (dx, dy) to the chain's nodes in order and returns the messages they
// produced. A node with on_scroll_rest passes on its rest, clamped by
// clamp_rest; one with only on_scroll either takes the whole delta (when it
// returns a message: the chain stops) or passes it on unchanged. The chain
// stops once both components are within 1e-4 of zero, before any node. A
// component that is not a number counts as 0, so it never reaches a handler.
// An index beyond the tree is a program fault.
[[nodiscard]] std::vector<view::AnyMsg> consume_scroll_chain(const Mounted& mounted, std::span<const std::size_t> chain,
                                                             float dx, float dy);

// The rest a handler passes on, clamped to the closed interval between 0 and
// the delta it received: it can neither reverse the scroll nor pass on more
// than it got. A rest that is not a number is returned unchanged; a delta that
// is not a number leaves 0.
[[nodiscard]] float clamp_rest(float rest, float delta) noexcept;

}  // namespace nivora_compositor::render::hit
