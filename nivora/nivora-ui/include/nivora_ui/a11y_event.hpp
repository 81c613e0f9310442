// What the accessibility adapter of a window reports back into the event
// loop: assistive technology asked for the initial tree, requested an action
// on a node, or went away. Built on the adapter's threads, handled on the UI
// thread (it travels inside `UserEvent`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace nivora_ui {

// Actions a screen reader can request. The runtime acts on Click and Focus;
// it ignores every other one.
enum class A11yAction : std::uint8_t { Click = 0, Focus = 1, Other = 2 };

struct A11yEvent {
  struct InitialTreeRequested {};
  struct ActionRequested {
    A11yAction action = A11yAction::Other;
    std::uint64_t target = 0;         // node id: 1 for the root, 1000 + pre-order index
    std::optional<std::string> data;  // carried as the platform gave it; never used
  };
  struct Deactivated {};

  std::uint64_t window_id = 0;
  std::variant<InitialTreeRequested, ActionRequested, Deactivated> kind;
};

}  // namespace nivora_ui
