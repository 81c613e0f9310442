/*
 * Answers what lies under a point, using the mounted tree and layout kept in the render cache. A
 * question yields a node index, which is then joined with its rectangle and handlers to make a
 * result with coordinates local to the node. The functions ending in _of take an index already
 * found, so one walk can serve many of them, while those ending in _from_cache ask first and then
 * call the same code. With an overlay present the point lookups see only the overlay's tree.
 */
#include "nivora_ui/eventloop/hit_cache.hpp"

#include <utility>

#include "nivora_compositor/render/hit.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_ui::eventloop::input {

namespace hit = nivora_compositor::render::hit;

RespuestasDeCuadro preguntar_al_cuadro(const Mounted& mounted, const nivora_layout::ComputedLayout& layout, float x,
                                       float y, hit::HitQuestions asked) {
  if (asked.empty()) return {};
  // Built once for this walk, then moved into the result so that later questions on the same tree
  // can reuse it.
  hit::HitIndex index = hit::HitIndex::build(mounted, layout);
  const hit::HitAnswers answers = hit::hit_test_questions(mounted, layout, x, y, asked, &index);
  return {answers, LazyHitIndex(std::move(index))};
}

// The returned tree refers to the cache, so it must not be used after the cache is dropped.
// Indices from one tree mean nothing in the other.
Arbol arbol_de(const RenderCache& cache) {
  if (cache.overlay) return {cache.overlay->mounted, cache.overlay->layout, cache.overlay->hit_index};
  return arbol_principal(cache);
}

Arbol arbol_principal(const RenderCache& cache) { return {cache.mounted, cache.layout, cache.hit_index}; }

// The result is still read after the caller has dropped the tree, so its fields must not point
// into it. The rectangle stays optional, as the layout may have none for the node.
ClickHit click_hit_of(const Mounted& mounted, const nivora_layout::ComputedLayout& layout, std::size_t index) {
  const auto& node = mounted.nodes[index];
  const auto& rare = *node.rare;
  return ClickHit{.drag_payload = rare.drag_payload,
                  .on_click = node.on_click,
                  .on_click_at = rare.on_click_at,
                  .on_drag = rare.on_drag,
                  .draggable_at = rare.draggable_at,
                  .on_fling = rare.on_fling,
                  .rect = layout.get(node.layout_id)};
}

// Does its own walk for the click question alone, for callers that have no batch of answers for
// this tree.
std::optional<ClickHit> lookup_click_hit(const Mounted& mounted, const nivora_layout::ComputedLayout& layout, float x,
                                         float y, const hit::HitIndex* index) {
  const auto target = hit::hit_test_pred(mounted, layout, x, y, hit::IsClickTarget{}, index);
  if (!target) return std::nullopt;
  return click_hit_of(mounted, layout, *target);
}

}  // namespace nivora_ui::eventloop::input

namespace nivora_ui::eventloop::helpers {

namespace hit = nivora_compositor::render::hit;
using hit::HitQuestion;
using input::arbol_de;

namespace {

// Both selection lookups accept only text without runs or spans, so a selection can be treated as
// a range of one plain string.
bool texto_llano(const nivora_compositor::render::montaje::MountedNode& node) {
  return node.text && !node.text->runs && !node.text->spans;
}

// A target found in the lookup tree, with its rectangle.
std::optional<std::pair<std::size_t, nivora_layout::Rect>> con_rect(const RenderCache& cache,
                                                                    std::optional<std::size_t> target) {
  if (!target) return std::nullopt;
  // The index is applied to the tree arbol_de picks now, so it must come from a question put to
  // that same tree.
  const auto arbol = arbol_de(cache);
  const auto rect = arbol.layout.get(arbol.mounted.nodes[*target].layout_id);
  if (!rect) return std::nullopt;
  return std::pair{*target, *rect};
}

std::optional<std::pair<std::size_t, nivora_layout::Rect>> encima(const RenderCache& cache, float x, float y,
                                                                  HitQuestion question) {
  return con_rect(cache, arbol_de(cache).preguntar(x, y, question));
}

// Dereferences the rare data unchecked: pass only an index found by a question whose targets carry
// it.
const nivora_compositor::view::ViewRare& rare_de(const RenderCache& cache, std::size_t index) {
  return *arbol_de(cache).mounted.nodes[index].rare;
}

// Serves pinch and rotation alike and gives the point relative to the node: x 130 over a node at
// 100 becomes 30.
std::optional<GestureHit> gesto(const RenderCache& cache, float x, float y, HitQuestion question) {
  const auto found = encima(cache, x, y, question);
  if (!found) return std::nullopt;
  const auto& rare = rare_de(cache, found->first);
  return GestureHit{question == HitQuestion::Pinch ? rare.on_scale : rare.on_rotate, x - found->second.x,
                    y - found->second.y};
}

// A handler that wants the position wins over a fixed message. Without the handler the message is
// dereferenced, so the node must have one of the two.
GestureResolved resolver(const nivora_compositor::view::PositionFn& handler,
                         const nivora_compositor::view::OptMsg& message, const nivora_layout::Rect& r, float x,
                         float y) {
  if (handler) return {GestureResolved::Handler{handler, x - r.x, y - r.y, r.w, r.h}};
  return {GestureResolved::Message{*message}};
}

}  // namespace

std::optional<GestureHit> scale_hit_from_cache(const RenderCache& cache, float x, float y) {
  return gesto(cache, x, y, HitQuestion::Pinch);
}

std::optional<GestureHit> rotate_hit_from_cache(const RenderCache& cache, float x, float y) {
  return gesto(cache, x, y, HitQuestion::Rotate);
}

// The flag in the pair tells the press code whether a double tap here excludes the single click.
std::optional<std::pair<GestureResolved, bool>> double_tap_of(const RenderCache& cache,
                                                              std::optional<std::size_t> target, float x, float y) {
  const auto found = con_rect(cache, target);
  if (!found) return std::nullopt;
  const auto& rare = rare_de(cache, found->first);
  return std::pair{resolver(rare.on_double_tap_at, rare.on_double_tap, found->second, x, y), rare.double_tap_exclusive};
}

std::optional<std::pair<GestureResolved, bool>> double_tap_hit_from_cache(const RenderCache& cache, float x, float y) {
  return double_tap_of(cache, arbol_de(cache).preguntar(x, y, HitQuestion::DoubleTap), x, y);
}

std::optional<GestureResolved> long_press_of(const RenderCache& cache, std::optional<std::size_t> target, float x,
                                             float y) {
  const auto found = con_rect(cache, target);
  if (!found) return std::nullopt;
  const auto& rare = rare_de(cache, found->first);
  return resolver(rare.on_long_press_at, rare.on_long_press, found->second, x, y);
}

std::optional<GestureResolved> long_press_hit_from_cache(const RenderCache& cache, float x, float y) {
  return long_press_of(cache, arbol_de(cache).preguntar(x, y, HitQuestion::LongPress), x, y);
}

std::optional<SelectableHit> selectable_of(const RenderCache& cache, std::optional<std::size_t> target) {
  const auto found = con_rect(cache, target);
  if (!found) return std::nullopt;
  const auto& node = arbol_de(cache).mounted.nodes[found->first];
  // A node may be marked selectable and still be refused here, because its text is not plain.
  if (!texto_llano(node)) return std::nullopt;
  return SelectableHit{*node.text, *node.rare->selectable, found->second};
}

std::optional<SelectableHit> selectable_hit_from_cache(const RenderCache& cache, float x, float y) {
  return selectable_of(cache, arbol_de(cache).preguntar(x, y, HitQuestion::Selectable));
}

// Scans in node order, and the first node with the key settles the result: if it has no plain text
// or no rectangle, the search ends empty instead of trying a later one.
std::optional<SelectableNode> selectable_node_in(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                                                 std::uint64_t key) {
  for (const auto& node : mounted.nodes) {
    if (!node.rare.has_value() || node.rare->selectable != std::optional(key)) continue;
    const auto rect = layout.get(node.layout_id);
    if (!texto_llano(node) || !rect) return std::nullopt;
    return SelectableNode{*node.text, *rect};
  }
  return std::nullopt;
}

// Looks in the overlay first but falls back to the main tree, so a selection made there is still
// found while an overlay is open.
std::optional<SelectableNode> selectable_by_key(const RenderCache& cache, std::uint64_t key) {
  if (cache.overlay)
    if (auto found = selectable_node_in(cache.overlay->mounted, cache.overlay->layout, key)) return found;
  return selectable_node_in(cache.mounted, cache.layout, key);
}

std::optional<RippleHit> ripple_of(const RenderCache& cache, std::optional<std::size_t> target, float x, float y) {
  const auto found = con_rect(cache, target);
  if (!found) return std::nullopt;
  return RippleHit{*rare_de(cache, found->first).ripple, x - found->second.x, y - found->second.y};
}

std::optional<RippleHit> ripple_hit_from_cache(const RenderCache& cache, float x, float y) {
  return ripple_of(cache, arbol_de(cache).preguntar(x, y, HitQuestion::Ripple), x, y);
}

// Press and move both lay the text out through here, so points and offsets refer to the same line
// breaks. A node 200 wide wraps at 201, and nowrap text has no limit.
nivora_text::Layout build_selectable_layout(nivora_text::Typesetter& typesetter,
                                            const nivora_compositor::view::TextSpec& t, float width) {
  // The painter wraps a node's text one pixel wider than the node.
  const std::optional<float> limit = t.nowrap ? std::nullopt : std::optional<float>(width + 1);
  return typesetter.layout_clamped(nivora_text::shape_key_of(t, limit), t.max_lines, t.ellipsis);
}

std::optional<std::string> texto_seleccionado(const TextSelection& selection,
                                              const nivora_compositor::view::TextSpec& spec) {
  const auto range = selection.selection.text_range();
  const std::string_view text = spec.text;
  // The offsets were taken from an earlier layout and the text may have changed since, so a range
  // beyond its end gives nothing.
  if (range.start > range.end || range.end > text.size()) return std::nullopt;
  // Offsets count bytes. In UTF-8 é takes two, and a cut between them would yield broken text, so
  // it is refused.
  if (!plat::base::is_char_boundary(text, range.start) || !plat::base::is_char_boundary(text, range.end))
    return std::nullopt;
  return std::string(text.substr(range.start, range.end - range.start));
}

}  // namespace nivora_ui::eventloop::helpers
