/*
 * Translates the tree model's roles and node fields into the numbers, names and state bits that
 * AT-SPI2 clients read. Role lookups share one table indexed by the role's own value, while state
 * bits are computed afresh from a node's fields on each call. Nothing here keeps mutable data, so
 * calls may come in any order. The state list and the state names let a caller walk the bits that
 * differ between two sets and name them.
 */
#include "plat/a11y/atspi.hpp"

#include <array>

namespace plat::a11y::atspi {
namespace {

// One row of the table below, whose rows must stay in the order of the Role enumerators. A row
// left out at the end would still compile and read as number 0 with an empty name.
struct RoleEntry {
  std::uint32_t number;
  std::string_view name;
};

// Indexed by Role.
constexpr std::array<RoleEntry, kRoleCount> kRoles{{
    {43, "push button"},     // Button
    {79, "entry"},           // TextInput
    {83, "heading"},         // Heading
    {7, "check box"},        // CheckBox
    {29, "label"},           // Label
    {88, "link"},            // Link
    {35, "menu item"},       // MenuItem
    {37, "page tab"},        // Tab
    {27, "image"},           // Image
    {51, "slider"},          // Slider
    {99, "grouping"},        // Group
    {38, "page tab list"},   // TabList
    {63, "tool bar"},        // Toolbar
    {34, "menu bar"},        // MenuBar
    {33, "menu"},            // Menu
    {31, "list"},            // List
    {32, "list item"},       // ListItem
    {65, "tree"},            // Tree
    {91, "tree item"},       // TreeItem
    {55, "table"},           // Table
    {90, "table row"},       // Row
    {56, "table cell"},      // Cell
    {10, "column header"},   // ColumnHeader
    {42, "progress bar"},    // ProgressIndicator
    {2, "alert"},            // Alert
    {54, "status bar"},      // Status
    {64, "tool tip"},        // Tooltip
    {62, "toggle button"},   // Switch
    {16, "dialog"},          // Dialog
    {79, "entry"},           // MultilineTextInput (with the multi-line state)
    {60, "terminal"},        // Terminal
    {50, "separator"},       // Splitter
    {39, "panel"},           // GenericContainer
    {23, "frame"},           // Window
}};

// Must hold each state that `states` can set: a caller walking a difference through this list
// would miss one that is absent.
constexpr std::array kStates{
    State::Active,     State::Checked,   State::Collapsed,  State::Editable, State::Enabled,
    State::Expandable, State::Expanded,  State::Focusable,  State::Focused,  State::MultiLine,
    State::Pressed,    State::Resizable, State::Sensitive,  State::Showing,  State::SingleLine,
    State::Visible,    State::Required,  State::Checkable,  State::ReadOnly,
};

// A value outside the table falls back to the generic container, so a role cast from 40 reads as
// 39, "panel".
const RoleEntry& entry(Role role) noexcept {
  const auto i = static_cast<std::size_t>(role);
  return kRoles[i < kRoles.size() ? i : static_cast<std::size_t>(Role::GenericContainer)];
}

}  // namespace

std::uint32_t role_number(Role role) noexcept { return entry(role).number; }
std::string_view role_name(Role role) noexcept { return entry(role).name; }
std::string_view application_role_name() noexcept { return "application"; }

// The switch has no default, which lets compilers warn when a new State lacks a name; the empty
// result is reached only by a value that is no enumerator.
std::string_view state_name(State state) noexcept {
  switch (state) {
    case State::Active: return "active";
    case State::Checked: return "checked";
    case State::Collapsed: return "collapsed";
    case State::Editable: return "editable";
    case State::Enabled: return "enabled";
    case State::Expandable: return "expandable";
    case State::Expanded: return "expanded";
    case State::Focusable: return "focusable";
    case State::Focused: return "focused";
    case State::MultiLine: return "multi-line";
    case State::Pressed: return "pressed";
    case State::Resizable: return "resizable";
    case State::Sensitive: return "sensitive";
    case State::Showing: return "showing";
    case State::SingleLine: return "single-line";
    case State::Visible: return "visible";
    case State::Required: return "required";
    case State::Checkable: return "checkable";
    case State::ReadOnly: return "read-only";
  }
  return "";
}

std::span<const State> all_states() noexcept { return kStates; }

// The root returns early with a fixed set, so its own flags and `focused` have no effect.
StateSet states(const Node& node, bool is_root, bool focused) noexcept {
  if (is_root) {
    return bit(State::Active) | bit(State::Enabled) | bit(State::Sensitive) | bit(State::Showing) |
           bit(State::Visible) | bit(State::Resizable);
  }
  StateSet s = bit(State::Visible);
  // Both comparisons are strict: bounds from x 10 to x 10 have no area and leave the node visible
  // but not showing.
  if (node.bounds && node.bounds->x1 > node.bounds->x0 && node.bounds->y1 > node.bounds->y0) s |= bit(State::Showing);
  if (!node.disabled) s |= bit(State::Enabled) | bit(State::Sensitive);
  if (node.supports(Action::Focus)) s |= bit(State::Focusable);
  if (focused) s |= bit(State::Focused);
  // An absent `toggled` differs from false: a check box with false is still Checkable, one without
  // a value is not. A button only ever gains Pressed.
  if (node.toggled) {
    if (node.role == Role::Button) {
      if (*node.toggled) s |= bit(State::Pressed);
    } else {
      s |= bit(State::Checkable);
      if (*node.toggled) s |= bit(State::Checked);
    }
  }
  if (node.expanded) s |= bit(State::Expandable) | (*node.expanded ? bit(State::Expanded) : bit(State::Collapsed));
  const bool text_input = node.role == Role::TextInput || node.role == Role::MultilineTextInput;
  if (text_input) {
    // A disabled input that is not read-only gets neither Editable nor ReadOnly.
    if (!node.read_only && !node.disabled) s |= bit(State::Editable);
    s |= node.role == Role::TextInput ? bit(State::SingleLine) : bit(State::MultiLine);
  }
  if (node.read_only) s |= bit(State::ReadOnly);
  if (node.required) s |= bit(State::Required);
  return s;
}

}  // namespace plat::a11y::atspi
