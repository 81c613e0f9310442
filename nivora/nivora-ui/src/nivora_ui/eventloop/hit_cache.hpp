// The questions the input code asks of the last frame's hit data (the render
// cache): which node takes a click, a double tap, a long press, a pinch or a
// rotation, which selectable text lies under the pointer or carries a key.
//
// Every lookup on a cache answers from the overlay tree when an overlay is
// cached (the overlay takes pointer input exclusively, also where it has no
// node under the pointer), otherwise from the main tree. Nothing here
// changes the cache. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/view/handlers.hpp"
#include "nivora_compositor/view/text_spec.hpp"
#include "nivora_compositor/view/types.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "nivora_text/selection.hpp"
#include "nivora_text/typesetter.hpp"
#include "nivora_ui/eventloop/gestos.hpp"
#include "nivora_ui/eventloop/render_cache.hpp"

namespace nivora_ui {

// The text selection in one selectable text node, found again by its key.
struct TextSelection {
  nivora_text::Selection selection;
  std::uint64_t key = 0;
  bool dragging = false;  // a left press started it and the button is still down
};

}  // namespace nivora_ui

namespace nivora_ui::eventloop::input {

using nivora_compositor::render::montaje::Mounted;

// The click target of a press.
struct ClickHit {
  std::optional<std::uint64_t> drag_payload;
  nivora_compositor::view::OptMsg on_click;
  nivora_compositor::view::PositionFn on_click_at;
  nivora_compositor::view::DragFn on_drag;
  nivora_compositor::view::DragAtFn draggable_at;
  nivora_compositor::view::FlingFn on_fling;
  std::optional<nivora_layout::Rect> rect;
};

// The topmost node with a click, drag or fling handler at (x, y).
[[nodiscard]] std::optional<ClickHit> lookup_click_hit(const Mounted& mounted,
                                                       const nivora_layout::ComputedLayout& layout, float x, float y,
                                                       const nivora_compositor::render::hit::HitIndex* index = nullptr);
// The ClickHit of node `index`, a click target found in that tree.
[[nodiscard]] ClickHit click_hit_of(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                                    std::size_t index);

// A cached tree with its layout and its hit index.
struct Arbol {
  const Mounted& mounted;
  const nivora_layout::ComputedLayout& layout;
  const LazyHitIndex& hit_index;

  // Every question asked at (x, y), in one walk.
  [[nodiscard]] nivora_compositor::render::hit::HitAnswers preguntar(
      float x, float y, nivora_compositor::render::hit::HitQuestions asked) const {
    return nivora_compositor::render::hit::hit_test_questions(mounted, layout, x, y, asked,
                                                              hit_index.of(mounted, layout));
  }
  // The winner of one question at (x, y).
  [[nodiscard]] std::optional<std::size_t> preguntar(float x, float y,
                                                     nivora_compositor::render::hit::HitQuestion asked) const {
    return preguntar(x, y, nivora_compositor::render::hit::HitQuestions{asked})[asked];
  }
};
// What a frame asks of a tree it has just laid out (its hover, the drop
// target), in one walk culled by the tree's hit index, built on the way and
// handed to the render cache with the tree. Nothing asked: nothing walked,
// and the tree's index is left to its questions.
struct RespuestasDeCuadro {
  nivora_compositor::render::hit::HitAnswers answers;
  LazyHitIndex hit_index;
};
[[nodiscard]] RespuestasDeCuadro preguntar_al_cuadro(const Mounted& mounted,
                                                     const nivora_layout::ComputedLayout& layout, float x, float y,
                                                     nivora_compositor::render::hit::HitQuestions asked);
// The tree lookups answer from: the overlay's when one is cached.
[[nodiscard]] Arbol arbol_de(const RenderCache& cache);
// The main tree, whatever the overlay (drop targets live there).
[[nodiscard]] Arbol arbol_principal(const RenderCache& cache);

}  // namespace nivora_ui::eventloop::input

namespace nivora_ui::eventloop::helpers {

using nivora_compositor::render::montaje::Mounted;

// A pinch or rotation target: its handler and the point relative to it.
struct GestureHit {
  nivora_compositor::view::GestureFn handler;
  float x = 0;
  float y = 0;
};
// A selectable plain text under the pointer.
struct SelectableHit {
  nivora_compositor::view::TextSpec spec;
  std::uint64_t key = 0;
  nivora_layout::Rect rect;
};
// A selectable text found by its key.
struct SelectableNode {
  nivora_compositor::view::TextSpec spec;
  nivora_layout::Rect rect;
};
struct RippleHit {
  nivora_compositor::view::RippleSpec spec;
  float x = 0;
  float y = 0;
};

[[nodiscard]] std::optional<GestureHit> scale_hit_from_cache(const RenderCache& cache, float x, float y);
[[nodiscard]] std::optional<GestureHit> rotate_hit_from_cache(const RenderCache& cache, float x, float y);
// The double-tap target's action and its exclusive flag.
[[nodiscard]] std::optional<std::pair<GestureResolved, bool>> double_tap_hit_from_cache(const RenderCache& cache, float x,
                                                                                       float y);
[[nodiscard]] std::optional<GestureResolved> long_press_hit_from_cache(const RenderCache& cache, float x, float y);
// The topmost selectable node, when it is a plain text (no spans, no runs);
// lower nodes are not tried.
[[nodiscard]] std::optional<SelectableHit> selectable_hit_from_cache(const RenderCache& cache, float x, float y);
// The first node carrying `key`: in the overlay first, then in the main tree.
[[nodiscard]] std::optional<SelectableNode> selectable_by_key(const RenderCache& cache, std::uint64_t key);
[[nodiscard]] std::optional<SelectableNode> selectable_node_in(const Mounted& mounted,
                                                              const nivora_layout::ComputedLayout& layout,
                                                              std::uint64_t key);
[[nodiscard]] std::optional<RippleHit> ripple_hit_from_cache(const RenderCache& cache, float x, float y);

// The same lookups for a target already found under (x, y) in the cache's
// lookup tree (the winner of the matching question; none gives none).
[[nodiscard]] std::optional<std::pair<GestureResolved, bool>> double_tap_of(const RenderCache& cache,
                                                                            std::optional<std::size_t> target, float x,
                                                                            float y);
[[nodiscard]] std::optional<GestureResolved> long_press_of(const RenderCache& cache, std::optional<std::size_t> target,
                                                           float x, float y);
[[nodiscard]] std::optional<SelectableHit> selectable_of(const RenderCache& cache, std::optional<std::size_t> target);
[[nodiscard]] std::optional<RippleHit> ripple_of(const RenderCache& cache, std::optional<std::size_t> target, float x,
                                                 float y);

// The spec's text laid out as the painter lays out a node `width` wide.
[[nodiscard]] nivora_text::Layout build_selectable_layout(nivora_text::Typesetter& typesetter,
                                                          const nivora_compositor::view::TextSpec& spec, float width);

// The selected part of `spec`'s text: none when the range is reversed or
// not on character boundaries.
[[nodiscard]] std::optional<std::string> texto_seleccionado(const TextSelection& selection,
                                                            const nivora_compositor::view::TextSpec& spec);

}  // namespace nivora_ui::eventloop::helpers
