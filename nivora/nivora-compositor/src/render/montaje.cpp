#include "nivora_compositor/render/montaje.hpp"

#include <utility>

#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::montaje {

namespace detail {

// Steps taken when a view is entered: its attributes move into a new node at
// the end of the list, and its children (none for a memo placeholder) are
// queued for mounting.
void enter(view::NodePtr view, Mounted& out, MountStack& stack) {
  INVARIANT(view != nullptr, "view to mount");
  const std::size_t index = stack.next++;
  MountedNode& node = index < out.nodes.size() ? out.nodes[index] : out.nodes.emplace_back();
  node.reset_mount_fields();

  std::optional<std::pair<float, float>> intrinsic;
  bool memo_placeholder = false;
  if (const view::ViewRare* rare = view->rare.get_mut()) {
    intrinsic = rare->intrinsic_size;
    memo_placeholder = rare->memo.has_value();
  }

  static_cast<view::NodeAttributes&>(node) = std::move(static_cast<view::NodeAttributes&>(*view));
  if (view::ViewRare* rare = node.rare.get_mut()) {
    node.has_layout_builder = static_cast<bool>(rare->layout_builder);
    rare->layout_builder = {};
    if (rare->memo) node.memo = rare->memo->key;
    rare->memo.reset();
    rare->intrinsic_size.reset();
  }

  const std::size_t child_count = memo_placeholder ? 0 : view->children.size();
  stack.frames.push_back({std::move(view), index, stack.child_keys.size(), 0, child_count, intrinsic});
}

}  // namespace detail

template LayoutKey mount_recursive<LayoutTree>(LayoutTree&, view::NodePtr, Mounted&,
                                               std::optional<std::span<const LayoutKey>>, MountStack&);

Mounted mount(LayoutTree& tree, view::NodePtr view) {
  Mounted out;
  MountStack stack;
  out.root = mount_recursive(tree, std::move(view), out, std::nullopt, stack);
  return out;
}

void TextMeasure::assign(const view::TextSpec& spec) {
  static_cast<nivora_text::TextSettings&>(*this) = spec;
  nowrap = spec.nowrap;
  max_lines = spec.max_lines;
  ellipsis = spec.ellipsis;
  if (!spec.spans)
    spans.reset();
  else if (spans)
    *spans = *spec.spans;
  else
    spans.emplace(*spec.spans);
}

}  // namespace nivora_compositor::render::montaje
