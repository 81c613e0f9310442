// The accessibility tree of a window, built from the mounted main tree of the
// last frame and its layout.
//
// Ids: the window's root node is 1; the mounted node at pre-order index i is
// 1000 + i. The root (window role, labelled with the root name) has the
// first mounted node as its only child. Each mounted node gets its role from
// its semantics (generic container without), its layout rectangle as bounds,
// a label (semantics label, else its text, else its alt text), the Focus
// action when it carries a focus id, the Click action when a click on it
// reaches a handler (`click_target`), and every direct child in order.
//
// A node is transparent for clicks when it has no semantics or its role is
// Generic; every other node with semantics is an element of its own.
// Pure functions of their arguments; UI thread only (the mounted tree holds
// the application's closures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/view/semantics.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/a11y/tree.hpp"

namespace nivora_ui::a11y {

using nivora_compositor::render::montaje::Mounted;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::SemanticRole;
using nivora_compositor::view::SemanticsSpec;
using nivora_layout::ComputedLayout;

inline constexpr plat::a11y::NodeId kRootId = 1;
inline constexpr plat::a11y::NodeId kFirstNodeId = 1000;
// The name of the window's root node.
inline constexpr std::string_view kRootName = "Nivora";

[[nodiscard]] plat::a11y::Role role_of(SemanticRole role) noexcept;

// Copies label, description, value, toggled (checked, else pressed),
// expanded and the disabled, read-only and required flags onto `node`.
void apply_semantics(plat::a11y::Node& node, const SemanticsSpec& semantics);

[[nodiscard]] plat::a11y::TreeUpdate build_tree(const Mounted& mounted, const ComputedLayout& layout,
                                                std::optional<std::size_t> focused, std::string_view root_name,
                                                const plat::a11y::TreeId& tree_id);

// The node a click on node `index` activates: the node itself when it has a
// click message or click-position handler; none when it is transparent for
// clicks; otherwise the one transparent descendant with a handler (elements
// of their own are skipped, their descendants are not), none when there are
// none or several.
[[nodiscard]] std::optional<std::size_t> click_target(const Mounted& mounted, std::size_t index);

// The index of the first node whose focus id is `focus`.
[[nodiscard]] std::optional<std::size_t> focused_index(const Mounted& mounted, std::optional<std::uint64_t> focus);

}  // namespace nivora_ui::a11y
