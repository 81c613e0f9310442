/*
 * Turns the mounted nodes and their computed layout into the flat node list of an accessibility
 * tree update. The window root takes kRootId and the node at index i takes kFirstNodeId + i, so
 * index and id differ by a fixed offset. Nodes lie in preorder, each followed by its descendants
 * up to subtree_end, and both the child lists and the click search rely on that order.
 * focused_index gives the index that build_tree accepts as its focus.
 */
#include <utility>

#include "nivora_ui/a11y/tree.hpp"

namespace nivora_ui::a11y {
namespace {

using plat::a11y::Role;

// Reads rare without a check, so every mounted node must have it set.
bool has_click_handler(const MountedNode& node) { return node.on_click.has_value() || bool(node.rare->on_click_at); }

// A node with no semantics or the Generic role is not an element of its own for clicks:
// click_target may lend its handler to an enclosing node that has a real role.
bool transparent_for_clicks(const MountedNode& node) {
  return !node.semantics || node.semantics->role == SemanticRole::Generic;
}

std::optional<std::string> text_of(const nivora_compositor::view::SharedText& text) {
  if (!text) return std::nullopt;
  return *text;
}

}  // namespace

// There is no default label, so -Wswitch can point out an enumerator that lacks a case.
Role role_of(SemanticRole role) noexcept {
  switch (role) {
    case SemanticRole::Button: return Role::Button;
    case SemanticRole::TextInput: return Role::TextInput;
    case SemanticRole::Heading: return Role::Heading;
    case SemanticRole::CheckBox: return Role::CheckBox;
    case SemanticRole::Label: return Role::Label;
    case SemanticRole::Link: return Role::Link;
    case SemanticRole::MenuItem: return Role::MenuItem;
    case SemanticRole::Tab: return Role::Tab;
    case SemanticRole::Image: return Role::Image;
    case SemanticRole::Slider: return Role::Slider;
    case SemanticRole::Group: return Role::Group;
    case SemanticRole::TabList: return Role::TabList;
    case SemanticRole::Toolbar: return Role::Toolbar;
    case SemanticRole::MenuBar: return Role::MenuBar;
    case SemanticRole::Menu: return Role::Menu;
    case SemanticRole::List: return Role::List;
    case SemanticRole::ListItem: return Role::ListItem;
    case SemanticRole::Tree: return Role::Tree;
    case SemanticRole::TreeItem: return Role::TreeItem;
    case SemanticRole::Table: return Role::Table;
    case SemanticRole::Row: return Role::Row;
    case SemanticRole::Cell: return Role::Cell;
    case SemanticRole::ColumnHeader: return Role::ColumnHeader;
    case SemanticRole::ProgressBar: return Role::ProgressIndicator;
    case SemanticRole::Alert: return Role::Alert;
    case SemanticRole::Status: return Role::Status;
    case SemanticRole::Tooltip: return Role::Tooltip;
    case SemanticRole::Switch: return Role::Switch;
    case SemanticRole::Dialog: return Role::Dialog;
    case SemanticRole::TextArea: return Role::MultilineTextInput;
    case SemanticRole::Terminal: return Role::Terminal;
    case SemanticRole::Splitter: return Role::Splitter;
    case SemanticRole::Generic: return Role::GenericContainer;
  }
  // A value outside the enumeration (read from outside as a number).
  return Role::GenericContainer;
}

// Writes only what the spec sets; an unset field leaves the node's own value, and a false flag
// counts as unset.
void apply_semantics(plat::a11y::Node& node, const SemanticsSpec& semantics) {
  if (semantics.label) node.label = *semantics.label;
  if (semantics.description) node.description = *semantics.description;
  if (semantics.value) node.value = *semantics.value;
  // Both states share toggled, so pressed is read only when checked is unset.
  if (semantics.checked) node.toggled = *semantics.checked;
  else if (semantics.pressed) node.toggled = *semantics.pressed;
  if (semantics.expanded) node.expanded = *semantics.expanded;
  if (semantics.disabled.value_or(false)) node.disabled = true;
  if (semantics.read_only.value_or(false)) node.read_only = true;
  if (semantics.required.value_or(false)) node.required = true;
}

plat::a11y::TreeUpdate build_tree(const Mounted& mounted, const ComputedLayout& layout,
                                  std::optional<std::size_t> focused, std::string_view root_name,
                                  const plat::a11y::TreeId& tree_id) {
  const auto& nodes = mounted.nodes;
  plat::a11y::TreeUpdate update;
  update.nodes.reserve(nodes.size() + 1);
  update.tree = plat::a11y::TreeInfo{.root = kRootId};
  update.tree_id = tree_id;

  plat::a11y::Node root;
  root.role = Role::Window;
  root.label = std::string(root_name);
  // Only node 0 hangs from the window; the others are reached through its subtree.
  if (!nodes.empty()) root.children.push_back(kFirstNodeId);
  update.nodes.emplace_back(kRootId, std::move(root));

  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const MountedNode& m = nodes[i];
    plat::a11y::Node node;
    node.role = m.semantics ? role_of(m.semantics->role) : Role::GenericContainer;
    // A node without a rectangle gets no bounds. Bounds are corners, not sizes: x 10 with w 30
    // gives x1 40.
    if (auto rect = layout.get(m.layout_id)) {
      const float x1 = rect->x + rect->w;
      const float y1 = rect->y + rect->h;
      node.bounds = plat::a11y::Bounds{rect->x, rect->y, x1, y1};
    }
    if (!m.semantics) {
      if (m.text) node.label = m.text->text;
    } else {
      apply_semantics(node, *m.semantics);
      // An explicit label wins, then the node's text, then the image's alternative text.
      if (!m.semantics->label) {
        if (m.text) node.label = m.text->text;
        else node.label = text_of(m.rare->alt_text);
      }
    }
    if (m.rare->focus_id) node.add_action(plat::a11y::Action::Focus);
    // Offered also when the handler sits on a descendant, so whoever carries out the click must
    // resolve it through click_target again.
    if (click_target(mounted, i)) node.add_action(plat::a11y::Action::Click);
    const std::size_t end = std::min(m.subtree_end, nodes.size());
    // Jumps from sibling to sibling by skipping each child's subtree. If node 0 ends at 5 and node
    // 1 at 3, j goes 1, 3, 5 and the children are 1 and 3. The max with j + 1 keeps the loop
    // advancing whatever subtree_end holds.
    for (std::size_t j = i + 1; j < end; j = std::max(nodes[j].subtree_end, j + 1))
      node.children.push_back(kFirstNodeId + j);
    update.nodes.emplace_back(kFirstNodeId + i, std::move(node));
  }
  // Without a focus, or with an index past the nodes, the focus falls on the window.
  update.focus = focused && *focused < nodes.size() ? kFirstNodeId + *focused : kRootId;
  return update;
}

// A node's own handler wins. Otherwise a node with a real role borrows the single handler found
// among its transparent descendants: a Button at 4 over a Generic node at 5 with a handler yields
// 5.
std::optional<std::size_t> click_target(const Mounted& mounted, std::size_t index) {
  const auto& nodes = mounted.nodes;
  if (index >= nodes.size()) return std::nullopt;
  const MountedNode& node = nodes[index];
  if (has_click_handler(node)) return index;
  if (transparent_for_clicks(node)) return std::nullopt;
  std::optional<std::size_t> candidate;
  const std::size_t end = std::min(node.subtree_end, nodes.size());
  for (std::size_t j = index + 1; j < end; ++j) {
    const MountedNode& d = nodes[j];
    // A descendant with its own role is passed over, but the nodes beneath it are still examined.
    if (!transparent_for_clicks(d) || !has_click_handler(d)) continue;
    if (candidate) return std::nullopt;  // two handlers: the click is ambiguous
    candidate = j;
  }
  return candidate;
}

std::optional<std::size_t> focused_index(const Mounted& mounted, std::optional<std::uint64_t> focus) {
  // Two empty optionals compare equal, so without this return an absent focus would match the
  // first node that has no focus_id.
  if (!focus) return std::nullopt;
  for (std::size_t i = 0; i < mounted.nodes.size(); ++i)
    if (mounted.nodes[i].rare->focus_id == focus) return i;
  return std::nullopt;
}

}  // namespace nivora_ui::a11y
