#include "nivora_compositor/render/montaje.hpp"

#include <atomic>
#include <utility>

#include "nivora_compositor/render/cache.hpp"

#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::montaje {

namespace detail {

// Steps taken when a view is entered: its attributes move into a new node at
// the end of the list, and its children (none for a memo placeholder) are
// queued for mounting.
void enter(view::NodePtr view, Mounted& out, MountStack& stack) {
  INVARIANT(view != nullptr, "view to mount");
  const std::size_t index = stack.next++;
  const bool overwrites = index < out.nodes.size();  // a node of the mount before, at the same index
  MountedNode& node = overwrites ? out.nodes[index] : out.nodes.emplace_back();
  node.reset_mount_fields();

  std::optional<std::pair<float, float>> intrinsic;
  bool memo_placeholder = false;
  bool boundary = false;
  if (const view::ViewRare* rare = view->rare.get_mut()) {
    intrinsic = rare->intrinsic_size;
    memo_placeholder = rare->memo.has_value();
    boundary = rare->repaint_boundary.has_value();
  }
  if (stack.mark_changes) {
    // Only boundaries' nodes are compared: nothing else is recorded.
    const bool compared = overwrites && (boundary || stack.open_boundaries > 0);
    const bool same = compared && cache::same_painted_attributes(node, *view);
    INVARIANT(out.changed.size() == index, "one change mark per entered node");
    out.changed.push_back(same ? 0 : 1);
  }
  if (boundary) ++stack.open_boundaries;

  static_cast<view::NodeAttributes&>(node) = std::move(static_cast<view::NodeAttributes&>(*view));
  if (view::ViewRare* rare = node.rare.get_mut()) {
    node.has_layout_builder = static_cast<bool>(rare->layout_builder);
    rare->layout_builder = {};
    if (rare->memo) node.memo = rare->memo->key;
    rare->memo.reset();
    rare->intrinsic_size.reset();
  }

  const std::size_t child_count = memo_placeholder ? 0 : view->children.size();
  stack.frames.push_back({std::move(view), index, stack.child_keys.size(), 0, child_count, intrinsic, boundary});
}

}  // namespace detail

template LayoutKey mount_recursive<LayoutTree>(LayoutTree&, view::NodePtr, Mounted&,
                                               std::optional<std::span<const LayoutKey>>, MountStack&);

MountNumber MountNumber::next() noexcept {
  static std::atomic<std::uint64_t> counter{0};
  return MountNumber(counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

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
