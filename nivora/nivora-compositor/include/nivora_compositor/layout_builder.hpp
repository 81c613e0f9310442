// Size-dependent builders: a view's `layout_builder` builds its content from
// the width and height the view gets. The tree is first laid out with the
// builders unexpanded (each builder view sized by its own style), the size of
// every builder view is collected in pre-order, the tree is built from the
// model a second time and each builder view's children are replaced by what
// its builder returns for that size. A view returned by a builder is not
// visited again: builders inside it stay unexpanded for that frame. The
// application's view function therefore runs twice in such a frame.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "nivora_compositor/view/view.hpp"

namespace nivora_text {
class Typesetter;
}

namespace nivora_compositor::layout_builder {

using BuilderSize = std::pair<float, float>;  // width, height

// Replaces the children of every builder view of `view` (pre-order, not
// below another builder view) by its builder's result for the size at
// `counter` in `sizes`, (0, 0) past the end; `counter` advances once per
// builder. Returns the same tree.
[[nodiscard]] view::NodePtr expand_rec(view::NodePtr view, std::span<const BuilderSize> sizes, std::size_t& counter);

// Whether any view of the tree has a layout builder.
[[nodiscard]] bool has_layout_builders(const view::Node& view);

// The first pass: the sizes, in pre-order, of the builder views of `view`
// laid out unexpanded for a window of width × height.
[[nodiscard]] std::vector<BuilderSize> builder_sizes(view::NodePtr view, nivora_text::Typesetter& typesetter,
                                                     float width, float height);

// The runtime's resolution: `build` makes the view from the model; with no
// builder in it, that view is the frame's; otherwise the sizes of the first
// pass are handed to expand_rec on a second build.
[[nodiscard]] view::NodePtr resolve(const std::function<view::NodePtr()>& build, nivora_text::Typesetter& typesetter,
                                    float width, float height);
template <class Msg, class F>
  requires std::is_invocable_r_v<view::View<Msg>, F&>
[[nodiscard]] view::View<Msg> resolve(F&& build, nivora_text::Typesetter& typesetter, float width, float height) {
  return view::View<Msg>::from_node(
      resolve([&build]() { return build().into_node(); }, typesetter, width, height));
}

}  // namespace nivora_compositor::layout_builder
