/*
 * Turns an accessibility request on a node into an outcome the caller applies: a message, a focus
 * change or nothing.
 */
#include "nivora_ui/a11y/action.hpp"

namespace nivora_ui::a11y {

ActionOutcome resolve_action(const Mounted& mounted, const ComputedLayout& layout, A11yAction action,
                             std::uint64_t target) {
  // The lower bound is tested first so that the unsigned subtraction cannot wrap; `kFirstNodeId`
  // itself gives index 0.
  if (target < kFirstNodeId || target - kFirstNodeId >= mounted.nodes.size()) return Ignore{};
  const auto index = static_cast<std::size_t>(target - kFirstNodeId);
  switch (action) {
    case A11yAction::Click: {
      const auto t = click_target(mounted, index);
      if (!t) return Ignore{};
      const MountedNode& node = mounted.nodes[*t];
      nivora_compositor::view::OptMsg msg;
      if (node.rare->on_click_at) {
        // The request carries no pointer position, so the centre is used: (100, 20) for 200 by 40.
        if (auto rect = layout.get(node.layout_id)) msg = node.rare->on_click_at(rect->w / 2, rect->h / 2, rect->w, rect->h);
      } else {
        msg = node.on_click;
      }
      if (!msg) return Ignore{};
      return Dispatch{std::move(*msg)};
    }
    case A11yAction::Focus: return MoveFocus{mounted.nodes[index].rare->focus_id};
    case A11yAction::Other: break;
  }
  return Ignore{};
}

}  // namespace nivora_ui::a11y
