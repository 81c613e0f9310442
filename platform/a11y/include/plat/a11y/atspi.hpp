// How the tree model looks to AT-SPI2 clients: the role and state numbers of
// the AT-SPI2 protocol (they travel on the bus as plain integers) and the
// names clients show. Pure functions; nothing here touches the bus.
//
// A node's states follow from the node alone plus whether it has the focus:
//   every node            visible; showing when its bounds have an area
//   not disabled          enabled, sensitive
//   Focus action          focusable; focused when it is the focus
//   toggled (Button)      pressed when true
//   toggled (other roles) checkable; checked when true
//   expanded              expandable; expanded or collapsed
//   text inputs           editable unless read-only or disabled; single-
//                         or multi-line by role
//   read-only, required   read-only, required
// The window (the tree's root) is active, enabled, sensitive, showing,
// visible and resizable.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plat/a11y/tree.hpp"

namespace plat::a11y::atspi {

// Role number of the application object itself.
inline constexpr std::uint32_t kRoleApplication = 75;

[[nodiscard]] std::uint32_t role_number(Role role) noexcept;
// The role's name as clients print it ("push button", "frame").
[[nodiscard]] std::string_view role_name(Role role) noexcept;
[[nodiscard]] std::string_view application_role_name() noexcept;

// AT-SPI2 state numbers this library sets.
enum class State : std::uint8_t {
  Active = 1,
  Checked = 4,
  Collapsed = 5,
  Editable = 7,
  Enabled = 8,
  Expandable = 9,
  Expanded = 10,
  Focusable = 11,
  Focused = 12,
  MultiLine = 17,
  Pressed = 20,
  Resizable = 21,
  Sensitive = 24,
  Showing = 25,
  SingleLine = 26,
  Visible = 30,
  Required = 33,
  Checkable = 41,
  ReadOnly = 43,
};
// The detail of a state-changed event ("focused", "read-only").
[[nodiscard]] std::string_view state_name(State state) noexcept;

// A set of states as the protocol's 64 bits (bit n = state number n).
using StateSet = std::uint64_t;
[[nodiscard]] constexpr StateSet bit(State s) noexcept { return StateSet{1} << static_cast<unsigned>(s); }

[[nodiscard]] StateSet states(const Node& node, bool is_root, bool focused) noexcept;

// The states `states` can set, in number order (for walking a difference).
[[nodiscard]] std::span<const State> all_states() noexcept;

}  // namespace plat::a11y::atspi
