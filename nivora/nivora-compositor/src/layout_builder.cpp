/*
 * Resolves views whose content depends on the size they are given. The model's view is built once
 * and, if it holds builders, mounted and laid out to collect their sizes; it is then built again
 * and each builder reached is replaced by its content. Sizes are matched by position alone, so
 * both builds must yield their builders in the same order.
 */
#include "nivora_compositor/layout_builder.hpp"

#include "nivora_compositor/render/montaje.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_compositor::layout_builder {

view::NodePtr expand_rec(view::NodePtr view, std::span<const BuilderSize> sizes, std::size_t& counter) {
  INVARIANT(view != nullptr, "view to expand");
  // Pre-order with an explicit stack, so that the counter follows the order
  // in which the first pass collected the sizes, at any depth.
  std::vector<view::Node*> pending{view.get()};
  while (!pending.empty()) {
    view::Node* node = pending.back();
    pending.pop_back();
    if (view::ViewRare* rare = node->rare.get_mut(); rare && rare->layout_builder) {
      const view::LayoutBuilderFn builder = std::move(rare->layout_builder);
      // A moved-from callable need not be empty, so it is cleared explicitly; otherwise
      // has_layout_builders could still report this node.
      rare->layout_builder = {};
      const BuilderSize size = counter < sizes.size() ? sizes[counter] : BuilderSize{0, 0};
      ++counter;
      view::NodePtr content = builder(size.first, size.second);
      INVARIANT(content != nullptr, "view from the layout builder");
      node->children.clear();
      node->children.push_back(std::move(content));
      // The new content is not queued, so a builder nested in it stays unexpanded and uses up no
      // size.
      continue;
    }
    // Pushed in reverse because the stack pops the last entry first: children A, B go in as B, A
    // and A is visited first.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      if (*it) pending.push_back(it->get());
  }
  return view;
}

bool has_layout_builders(const view::Node& view) {
  std::vector<const view::Node*> pending{&view};
  while (!pending.empty()) {
    const view::Node* node = pending.back();
    pending.pop_back();
    if (node->rare && node->rare->layout_builder) return true;
    for (const view::NodePtr& child : node->children)
      if (child) pending.push_back(child.get());
  }
  return false;
}

std::vector<BuilderSize> builder_sizes(view::NodePtr view, nivora_text::Typesetter& typesetter, float width,
                                       float height) {
  render::montaje::LayoutTree tree;
  render::montaje::Mounted m = render::montaje::mount(tree, std::move(view));
  auto layout =
      tree.compute_with_measure_reciclando(m.root, width, height, render::montaje::LeafMeasure(typesetter, m));
  INVARIANT(layout.has_value(), "layout layout_builder pasada 1");
  std::vector<BuilderSize> sizes;
  for (const render::montaje::MountedNode& node : m.nodes) {
    // Mounting empties the builder itself and leaves this flag in its place.
    if (!node.has_layout_builder) continue;
    const auto rect = layout->get(node.layout_id);
    // A node without a rectangle still adds an entry, or the sizes after it would shift to the
    // wrong builders.
    sizes.push_back(rect ? BuilderSize{rect->w, rect->h} : BuilderSize{0, 0});
  }
  return sizes;
}

view::NodePtr resolve(const std::function<view::NodePtr()>& build, nivora_text::Typesetter& typesetter, float width,
                      float height) {
  view::NodePtr first = build();
  INVARIANT(first != nullptr, "view from the model");
  if (!has_layout_builders(*first)) return first;
  const std::vector<BuilderSize> sizes = builder_sizes(std::move(first), typesetter, width, height);
  std::size_t counter = 0;
  // Mounting consumed the first tree, so the content goes into a freshly built one.
  return expand_rec(build(), sizes, counter);
}

}  // namespace nivora_compositor::layout_builder
