#include "nivora_compositor/render/montaje.hpp"

#include <utility>

#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::montaje {

namespace {

// Steps taken when a view is entered: its attributes move into a new node at
// the end of the list, and its children (none for a memo placeholder) are
// queued for mounting.
void enter(view::NodePtr view, Mounted& out, MountStack& stack) {
  INVARIANT(view != nullptr, "view to mount");
  const std::size_t index = out.nodes.size();
  MountedNode& node = out.nodes.emplace_back();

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

// Steps taken when all children of a view are mounted: its layout node, its
// subtree end and, for a leaf, its measure data.
LayoutKey finish(LayoutTree& tree, MountStack::Frame& frame, Mounted& out,
                 std::optional<std::span<const LayoutKey>> retained, MountStack& stack) {
  const std::size_t pushed = stack.child_keys.size() - frame.depth;
  view::Style& style = frame.view->style;
  LayoutKey key;
  if (!retained) {
    if (pushed == 0) {
      auto leaf = tree.leaf(std::move(style));
      INVARIANT(leaf.has_value(), "layout leaf");
      key = *leaf;
    } else {
      auto inner = tree.node(std::move(style), std::span(stack.child_keys).subspan(frame.depth, pushed));
      INVARIANT(inner.has_value(), "layout node");
      key = *inner;
    }
  } else {
    // The shape is unchanged, so children stay attached; only a style that
    // really changed may dirty the engine's caches.
    INVARIANT(frame.index < retained->size(), "layout node");
    key = (*retained)[frame.index];
    INVARIANT(tree.is_live(key), "retained layout key live in the tree");
    auto current = tree.style(key);
    INVARIANT(current.has_value(), "retained layout key live in the tree");
    if (!(**current == style)) {
      auto replaced = tree.set_style(key, std::move(style));
      INVARIANT(replaced.has_value(), "retained layout key live in the tree");
    }
  }
  stack.child_keys.resize(frame.depth);

  MountedNode& node = out.nodes[frame.index];
  node.layout_id = key;
  node.subtree_end = out.nodes.size();
  if (pushed == 0) {
    if (frame.intrinsic_size)
      out.intrinsic_sizes.slot(key) = IntrinsicSize{frame.intrinsic_size->first, frame.intrinsic_size->second};
    if (node.text && !node.text->runs) out.text_measures.slot(key).assign(*node.text);
  }
  frame.view.reset();  // with it, the children a memo placeholder set aside
  return key;
}

}  // namespace

LayoutKey mount_recursive(LayoutTree& tree, view::NodePtr view, Mounted& out,
                          std::optional<std::span<const LayoutKey>> retained, MountStack& stack) {
  // Depth-first with an explicit stack: any depth mounts in constant C++ stack.
  const std::size_t base = stack.frames.size();
  const std::size_t base_keys = stack.child_keys.size();
  enter(std::move(view), out, stack);
  LayoutKey root{};
  while (stack.frames.size() > base) {
    MountStack::Frame& frame = stack.frames.back();
    if (frame.next_child < frame.child_count) {
      view::NodePtr child = std::move(frame.view->children[frame.next_child++]);
      enter(std::move(child), out, stack);
      continue;
    }
    const LayoutKey key = finish(tree, frame, out, retained, stack);
    stack.frames.pop_back();
    if (stack.frames.size() > base)
      stack.child_keys.push_back(key);
    else
      root = key;
  }
  INVARIANT(stack.child_keys.size() == base_keys, "child key stack left as found");
  return root;
}

Mounted mount(LayoutTree& tree, view::NodePtr view) {
  Mounted out;
  MountStack stack;
  out.root = mount_recursive(tree, std::move(view), out, std::nullopt, stack);
  return out;
}

void TextMeasure::assign(const view::TextSpec& spec) {
  text.assign(spec.text);
  size = spec.size;
  line_height = spec.line_height;
  weight = spec.weight;
  letter_spacing = spec.letter_spacing;
  word_spacing = spec.word_spacing;
  width = spec.width;
  italic = spec.italic;
  ellipsis = spec.ellipsis;
  underline = spec.underline;
  strikethrough = spec.strikethrough;
  nowrap = spec.nowrap;
  break_anywhere = spec.break_anywhere;
  align = spec.align;
  max_lines = spec.max_lines;
  if (!spec.family)
    family.reset();
  else if (family)
    family->assign(*spec.family);
  else
    family.emplace(*spec.family);
  font_features.assign(spec.font_features);
  font_variations.assign(spec.font_variations);
  if (!spec.spans)
    spans.reset();
  else if (spans)
    *spans = *spec.spans;
  else
    spans.emplace(*spec.spans);
}

}  // namespace nivora_compositor::render::montaje
