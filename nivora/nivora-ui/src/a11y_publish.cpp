#include "nivora_ui/a11y/adapter.hpp"

namespace nivora_ui::a11y {

A11yAction action_of(plat::a11y::Action action) noexcept {
  switch (action) {
    case plat::a11y::Action::Click: return A11yAction::Click;
    case plat::a11y::Action::Focus: return A11yAction::Focus;
  }
  return A11yAction::Other;
}

void publish_tree(AdapterCell& cell, const Mounted& mounted, const ComputedLayout& layout,
                  std::optional<std::uint64_t> focus) {
  cell.with([&](plat::a11y::Adapter& adapter) {
    auto events = adapter.update_if_active(
        [&] { return build_tree(mounted, layout, focused_index(mounted, focus), kRootName, kTreeId); });
    if (events) std::move(*events).raise();
  });
}

}  // namespace nivora_ui::a11y
