/*
 * Answers which nodes lie under a point, steps keyboard focus and delivers scroll deltas. The
 * point queries share the walking code and may be given a HitIndex, while the caller keeps the
 * mounted tree and layout that node indices refer to. Two pairs of functions feed each other:
 * focus_order produces the list that next_focus steps through, and hit_test_scroll_chain produces
 * the indices that consume_scroll_chain resolves against the same mounted tree.
 */
#include "nivora_compositor/render/hit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::hit {

view::CursorKind hit_test_cursor(const Mounted& mounted, const nivora_layout::ComputedLayout& layout, float x, float y,
                                 const HitIndex* index) {
  const std::optional<std::size_t> i = hit_test_pred(mounted, layout, x, y, RequestsCursor{}, index);
  return i ? mounted.nodes[*i].rare->cursor : view::CursorKind::NoRequest;
}

std::optional<std::uint64_t> hit_test_focusable(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                                                float x, float y, const HitIndex* index) {
  const std::optional<std::size_t> i = hit_test_pred(mounted, layout, x, y, IsFocusable{}, index);
  return i ? mounted.nodes[*i].rare->focus_id : std::nullopt;
}

std::uint32_t questions_of(const MountedNode& n, HitQuestions asked) noexcept {
  std::uint32_t found = 0;
  const auto test = [&](HitQuestion q, auto pred) {
    // A predicate runs only for a question that was asked, so a narrow set of questions costs
    // little per node.
    if (asked.contains(q) && pred(n)) found |= HitQuestions::bit(q);
  };
  // The two attributes outside the rare box first: most nodes have no box.
  test(HitQuestion::Click, IsClickTarget{});
  test(HitQuestion::Hover, IsHoverTarget{});
  // A predicate that reads something outside the rare box has to be tested above this return, or
  // nodes without a box would be missed.
  if (!n.rare.has_value()) return found;
  test(HitQuestion::MiddleClick, IsMiddleClickTarget{});
  test(HitQuestion::RightClick, IsRightClickTarget{});
  test(HitQuestion::DoubleTap, IsDoubleTapTarget{});
  test(HitQuestion::LongPress, IsLongPressTarget{});
  test(HitQuestion::PointerMove, IsPointerMoveTarget{});
  test(HitQuestion::Drop, IsDropTarget{});
  test(HitQuestion::Pinch, IsPinchTarget{});
  test(HitQuestion::Rotate, IsRotateTarget{});
  test(HitQuestion::Selectable, IsSelectableText{});
  test(HitQuestion::Ripple, IsRippleTarget{});
  test(HitQuestion::Cursor, RequestsCursor{});
  test(HitQuestion::Focusable, IsFocusable{});
  return found;
}

HitAnswers hit_test_questions(const Mounted& mounted, const nivora_layout::ComputedLayout& layout, float x, float y,
                              HitQuestions asked, const HitIndex* index) {
  if (asked.empty()) return {};
  // Hits inside and outside over layers are kept apart, because the choice between them is made
  // per question after the whole walk.
  std::array<std::optional<std::size_t>, kHitQuestionCount> over_hit{}, ordinary_hit{};
  walk_point(
      mounted, layout, index, x, y, [&](const MountedNode& n) { return questions_of(n, asked); },
      [&](std::size_t i, bool in_over_layer, std::uint32_t found) {
        auto& hits = in_over_layer ? over_hit : ordinary_hit;
        // Each round handles the lowest set bit and then clears it: 1010 in binary writes slot 3
        // after slot 1. Later visits overwrite earlier ones, so the last matching node wins.
        for (; found != 0; found &= found - 1) hits[static_cast<std::size_t>(std::countr_zero(found))] = i;
      });
  HitAnswers answers;
  // A hit in an over layer beats an ordinary one for the same question, even if the ordinary node
  // was visited later. A question with no hit in an over layer still falls back to the ordinary
  // content.
  for (std::size_t q = 0; q < kHitQuestionCount; ++q)
    answers.set(static_cast<HitQuestion>(q), over_hit[q] ? over_hit[q] : ordinary_hit[q]);
  return answers;
}

std::vector<std::uint64_t> focus_order(const Mounted& mounted, const nivora_layout::ComputedLayout& layout) {
  std::vector<std::uint64_t> order;
  for (const MountedNode& node : mounted.nodes)
    if (node.rare->focus_id && layout.contains(node.layout_id)) order.push_back(*node.rare->focus_id);
  return order;
}

std::optional<std::uint64_t> next_focus(std::span<const std::uint64_t> order, std::optional<std::uint64_t> current,
                                        bool backwards) noexcept {
  const std::size_t n = order.size();
  if (n == 0) return std::nullopt;
  const auto found = current ? std::find(order.begin(), order.end(), *current) : order.end();
  // With no current focus, or one that has left the list, traversal starts from the end it would
  // enter by.
  if (found == order.end()) return backwards ? order.back() : order.front();
  // Traversal steps over the ids at their first positions only: an id listed
  // twice would otherwise send focus back to its first place and trap Tab in
  // a loop that never reaches the ids after the second copy. Without
  // duplicates this is plain stepping with wrap-around.
  const auto first_at = [&](std::size_t j) {
    return std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(j), order[j]) ==
           order.begin() + static_cast<std::ptrdiff_t>(j);
  };
  // For the order 5, 7, 5, 9, going forwards from 7 skips the second 5 and gives 9, and from 9
  // wraps to 5. Going backwards from 9 gives 7, and from 5 wraps to 9.
  const std::size_t k = static_cast<std::size_t>(found - order.begin());
  if (!backwards) {
    for (std::size_t j = k + 1; j < n; ++j)
      if (first_at(j)) return order[j];
    return order.front();
  }
  // The test comes before the decrement, so the unsigned index visits k - 1 down to 0 without
  // wrapping below zero.
  for (std::size_t j = k; j-- > 0;)
    if (first_at(j)) return order[j];
  for (std::size_t j = n; j-- > 0;)
    if (first_at(j)) return order[j];
  return order.front();
}

std::vector<std::size_t> hit_test_scroll_chain(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                                               float x, float y, const HitIndex* index) {
  std::vector<std::size_t> chain;
  const auto scrolls = [](const MountedNode& n) {
    return n.rare.has_value() && (n.rare->on_scroll || n.rare->on_scroll_rest);
  };
  // Every scrolling node under the point is kept, not just the last, and over layers share one
  // list with ordinary content. The reversal then offers the delta first to the node visited last.
  walk_point(mounted, layout, index, x, y, scrolls, [&](std::size_t i, bool, bool) { chain.push_back(i); });
  std::reverse(chain.begin(), chain.end());
  return chain;
}

namespace {

// A delta component that is not a number scrolls nothing.
float finite_or_zero(float v) noexcept { return std::isnan(v) ? 0.0f : v; }

}  // namespace

std::vector<view::AnyMsg> consume_scroll_chain(const Mounted& mounted, std::span<const std::size_t> chain, float dx,
                                               float dy) {
  constexpr float kEpsilon = 1e-4f;
  std::vector<view::AnyMsg> messages;
  dx = finite_or_zero(dx);
  dy = finite_or_zero(dy);
  for (const std::size_t i : chain) {
    if (std::fabs(dx) <= kEpsilon && std::fabs(dy) <= kEpsilon) break;
    // The indices mean nothing in another tree. This check catches only those past the end of the
    // list.
    INVARIANT(i < mounted.nodes.size(), "scroll chain index within the tree it was built from");
    const view::ViewRare& rare = *mounted.nodes[i].rare;
    // When a node has both handlers, on_scroll_rest takes precedence. If it gets dy = 30 and
    // leaves 10, the next node in the chain is offered 10.
    if (rare.on_scroll_rest) {
      view::ScrollRest rest = rare.on_scroll_rest(dx, dy);
      if (rest.msg) messages.push_back(std::move(*rest.msg));
      // Clamping keeps a handler from enlarging or reversing the delta, and a NaN rest counts as
      // fully consumed.
      dx = finite_or_zero(clamp_rest(rest.rest_dx, dx));
      dy = finite_or_zero(clamp_rest(rest.rest_dy, dy));
    } else if (rare.on_scroll) {
      // This handler reports no remainder, so a message ends the chain. Without a message the
      // delta passes on unchanged.
      if (std::optional<view::AnyMsg> msg = rare.on_scroll(dx, dy)) {
        messages.push_back(std::move(*msg));
        break;
      }
    }
  }
  return messages;
}

// Keeps the rest between zero and the delta, on the delta's side. For delta 30, a rest of 40
// becomes 30 and -5 becomes 0. For delta -30, a rest of -40 becomes -30 and 5 becomes 0.
float clamp_rest(float rest, float delta) noexcept {
  if (std::isnan(rest)) return rest;
  if (std::isnan(delta)) return 0.0f;
  if (delta >= 0) return std::min(delta, std::max(0.0f, rest));
  return std::min(0.0f, std::max(delta, rest));
}

}  // namespace nivora_compositor::render::hit
