// What an action requested by assistive technology does, decided from the
// mounted main tree and layout of the last frame:
//   - a target id below 1000, or past the last node: nothing;
//   - Click: the message of the node `click_target` picks: its click-position
//     handler called with the centre and size of its rectangle (nothing when
//     it has no rectangle), else a copy of its click message;
//   - Focus: the keyboard focus moves to the node's focus id (none clears it);
//   - any other action: nothing.
// The caller applies the outcome (update, invalidate, redraw) on the UI
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "nivora_compositor/view/message.hpp"
#include "nivora_ui/a11y/tree.hpp"
#include "nivora_ui/a11y_event.hpp"

namespace nivora_ui::a11y {

struct Ignore {};
struct Dispatch {
  nivora_compositor::view::AnyMsg msg;
};
struct MoveFocus {
  std::optional<std::uint64_t> focus;
};
using ActionOutcome = std::variant<Ignore, Dispatch, MoveFocus>;

[[nodiscard]] ActionOutcome resolve_action(const Mounted& mounted, const ComputedLayout& layout, A11yAction action,
                                           std::uint64_t target);

}  // namespace nivora_ui::a11y
