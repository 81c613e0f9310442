/*
 * Connects the platform's accessibility adapter with the runtime: its callbacks become A11yEvents
 * passed to the post functions, and the mounted tree goes out as an update.
 */
#include "nivora_ui/a11y/adapter.hpp"

namespace nivora_ui::a11y {

A11yAction action_of(plat::a11y::Action action) noexcept {
  switch (action) {
    case plat::a11y::Action::Click: return A11yAction::Click;
    case plat::a11y::Action::Focus: return A11yAction::Focus;
  }
  // Reached by a value outside the two cases; `resolve_action` answers `Other` with `Ignore`.
  return A11yAction::Other;
}

// Each handler owns its post function and a copy of the window id, so none of them refers back to
// the window.
plat::a11y::Handlers posting_handlers(std::uint64_t window_id, Post activation, Post action, Post deactivation) {
  return plat::a11y::Handlers{
      .activated = [window_id, post = std::move(activation)] {
        post(A11yEvent{window_id, A11yEvent::InitialTreeRequested{}});
      },
      .action =
          [window_id, post = std::move(action)](plat::a11y::ActionRequest request) {
            post(A11yEvent{window_id, A11yEvent::ActionRequested{action_of(request.action), request.target,
                                                                 std::move(request.data)}});
          },
      .deactivated = [window_id, post = std::move(deactivation)] {
        post(A11yEvent{window_id, A11yEvent::Deactivated{}});
      },
  };
}

void publish_tree(AdapterCell& cell, const Mounted& mounted, const ComputedLayout& layout,
                  std::optional<std::uint64_t> focus, const plat::a11y::TreeId& tree_id) {
  cell.with([&](plat::a11y::Adapter& adapter) {
    // The builder captures by reference, so it is valid only during this call.
    auto events = adapter.update_if_active(
        [&] { return build_tree(mounted, layout, focused_index(mounted, focus), kRootName, tree_id); });
    if (events) std::move(*events).raise();
  });
}

}  // namespace nivora_ui::a11y
