// The role and state numbers against the AT-SPI2 constants header, and the
// state set each kind of node exposes.
#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include "plat/a11y/atspi.hpp"

namespace plat::a11y::atspi {
namespace {

// Checks the adapter's own role and state tables against the constants of the installed AT-SPI2
// header, then the rules that turn a node into a state set. The first two tests walk a table of
// enum value, header constant and protocol name, and compare the table's length with the library's
// count, so that a value added without a row is noticed. The last one builds small nodes that
// differ from a plain one in a single respect and compares complete sets, so a state too many
// fails as well as one too few.
TEST(AtspiRoles, EveryRoleMapsToTheProtocolNumber) {
  struct Case {
    Role role;
    unsigned expected;
    std::string_view name;
  };
  // Two rows share a number and a name: the single-line and the multi-line text input are both
  // entries, and a client tells them apart by their states.
  const Case cases[] = {
      {Role::Button, ATSPI_ROLE_PUSH_BUTTON, "push button"},
      {Role::TextInput, ATSPI_ROLE_ENTRY, "entry"},
      {Role::Heading, ATSPI_ROLE_HEADING, "heading"},
      {Role::CheckBox, ATSPI_ROLE_CHECK_BOX, "check box"},
      {Role::Label, ATSPI_ROLE_LABEL, "label"},
      {Role::Link, ATSPI_ROLE_LINK, "link"},
      {Role::MenuItem, ATSPI_ROLE_MENU_ITEM, "menu item"},
      {Role::Tab, ATSPI_ROLE_PAGE_TAB, "page tab"},
      {Role::Image, ATSPI_ROLE_IMAGE, "image"},
      {Role::Slider, ATSPI_ROLE_SLIDER, "slider"},
      {Role::Group, ATSPI_ROLE_GROUPING, "grouping"},
      {Role::TabList, ATSPI_ROLE_PAGE_TAB_LIST, "page tab list"},
      {Role::Toolbar, ATSPI_ROLE_TOOL_BAR, "tool bar"},
      {Role::MenuBar, ATSPI_ROLE_MENU_BAR, "menu bar"},
      {Role::Menu, ATSPI_ROLE_MENU, "menu"},
      {Role::List, ATSPI_ROLE_LIST, "list"},
      {Role::ListItem, ATSPI_ROLE_LIST_ITEM, "list item"},
      {Role::Tree, ATSPI_ROLE_TREE, "tree"},
      {Role::TreeItem, ATSPI_ROLE_TREE_ITEM, "tree item"},
      {Role::Table, ATSPI_ROLE_TABLE, "table"},
      {Role::Row, ATSPI_ROLE_TABLE_ROW, "table row"},
      {Role::Cell, ATSPI_ROLE_TABLE_CELL, "table cell"},
      {Role::ColumnHeader, ATSPI_ROLE_COLUMN_HEADER, "column header"},
      {Role::ProgressIndicator, ATSPI_ROLE_PROGRESS_BAR, "progress bar"},
      {Role::Alert, ATSPI_ROLE_ALERT, "alert"},
      {Role::Status, ATSPI_ROLE_STATUS_BAR, "status bar"},
      {Role::Tooltip, ATSPI_ROLE_TOOL_TIP, "tool tip"},
      {Role::Switch, ATSPI_ROLE_TOGGLE_BUTTON, "toggle button"},
      {Role::Dialog, ATSPI_ROLE_DIALOG, "dialog"},
      {Role::MultilineTextInput, ATSPI_ROLE_ENTRY, "entry"},
      {Role::Terminal, ATSPI_ROLE_TERMINAL, "terminal"},
      {Role::Splitter, ATSPI_ROLE_SEPARATOR, "separator"},
      {Role::GenericContainer, ATSPI_ROLE_PANEL, "panel"},
      {Role::Window, ATSPI_ROLE_FRAME, "frame"},
  };
  // Stops here when the counts differ, before the rows are compared.
  ASSERT_EQ(std::size(cases), kRoleCount);
  for (const Case& c : cases) {
    // Names the failing row by its enum value, since the protocol name is not unique.
    SCOPED_TRACE(static_cast<int>(c.role));
    EXPECT_EQ(role_number(c.role), c.expected);
    EXPECT_EQ(role_name(c.role), c.name);
  }
  // Kept out of the table because the application object is not a node and has no Role value.
  EXPECT_EQ(kRoleApplication, unsigned{ATSPI_ROLE_APPLICATION});
}

// The enum values are themselves the protocol numbers, so a plain cast must give the header's
// constant.
TEST(AtspiStates, NumbersAndNamesMatchTheProtocol) {
  struct Case {
    State state;
    unsigned expected;
    std::string_view name;
  };
  const Case cases[] = {
      {State::Active, ATSPI_STATE_ACTIVE, "active"},
      {State::Checked, ATSPI_STATE_CHECKED, "checked"},
      {State::Collapsed, ATSPI_STATE_COLLAPSED, "collapsed"},
      {State::Editable, ATSPI_STATE_EDITABLE, "editable"},
      {State::Enabled, ATSPI_STATE_ENABLED, "enabled"},
      {State::Expandable, ATSPI_STATE_EXPANDABLE, "expandable"},
      {State::Expanded, ATSPI_STATE_EXPANDED, "expanded"},
      {State::Focusable, ATSPI_STATE_FOCUSABLE, "focusable"},
      {State::Focused, ATSPI_STATE_FOCUSED, "focused"},
      {State::MultiLine, ATSPI_STATE_MULTI_LINE, "multi-line"},
      {State::Pressed, ATSPI_STATE_PRESSED, "pressed"},
      {State::Resizable, ATSPI_STATE_RESIZABLE, "resizable"},
      {State::Sensitive, ATSPI_STATE_SENSITIVE, "sensitive"},
      {State::Showing, ATSPI_STATE_SHOWING, "showing"},
      {State::SingleLine, ATSPI_STATE_SINGLE_LINE, "single-line"},
      {State::Visible, ATSPI_STATE_VISIBLE, "visible"},
      {State::Required, ATSPI_STATE_REQUIRED, "required"},
      {State::Checkable, ATSPI_STATE_CHECKABLE, "checkable"},
      {State::ReadOnly, ATSPI_STATE_READ_ONLY, "read-only"},
  };
  // all_states() is also what PublishedTree walks to report state changes; a state absent from it
  // would change without an event.
  ASSERT_EQ(std::size(cases), all_states().size());
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<unsigned>(c.state), c.expected) << c.name;
    EXPECT_EQ(state_name(c.state), c.name);
  }
}

TEST(AtspiStates, FollowTheNode) {
  // Starts from a node with an area, so that it counts as showing, and lets the case alter it.
  auto with = [](auto change) {
    Node n;
    n.bounds = Bounds{0, 0, 10, 10};
    change(n);
    return n;
  };
  // What a plain enabled node with an area has; most rows add to it or take from it.
  const StateSet base = bit(State::Visible) | bit(State::Showing) | bit(State::Enabled) | bit(State::Sensitive);
  struct Case {
    const char* what;
    Node node;
    // Passed in and not read from the node: the focus belongs to the tree, which gives it to one
    // node at a time.
    bool focused;
    StateSet expected;
  };
  // Some states depend on two fields. `toggled` gives Checked on a check box but Pressed on a
  // button, and `read_only` replaces Editable with ReadOnly. An area needs both dimensions: bounds
  // 5,5,5,9 are 4 high but 5 - 5 = 0 wide, so that node is not showing. Disabling takes away
  // Enabled and Sensitive together.
  const Case cases[] = {
      {"plain", with([](Node&) {}), false, base},
      {"no bounds: not showing", with([](Node& n) { n.bounds.reset(); }), false, base & ~bit(State::Showing)},
      {"empty bounds: not showing", with([](Node& n) { n.bounds = Bounds{5, 5, 5, 9}; }), false,
       base & ~bit(State::Showing)},
      {"disabled", with([](Node& n) { n.disabled = true; }), false,
       bit(State::Visible) | bit(State::Showing)},
      {"focusable, focused", with([](Node& n) { n.add_action(Action::Focus); }), true,
       base | bit(State::Focusable) | bit(State::Focused)},
      {"check box on", with([](Node& n) { n.role = Role::CheckBox; n.toggled = true; }), false,
       base | bit(State::Checkable) | bit(State::Checked)},
      {"check box off", with([](Node& n) { n.role = Role::CheckBox; n.toggled = false; }), false,
       base | bit(State::Checkable)},
      {"toggle button pressed", with([](Node& n) { n.role = Role::Button; n.toggled = true; }), false,
       base | bit(State::Pressed)},
      {"collapsed", with([](Node& n) { n.expanded = false; }), false,
       base | bit(State::Expandable) | bit(State::Collapsed)},
      {"expanded", with([](Node& n) { n.expanded = true; }), false,
       base | bit(State::Expandable) | bit(State::Expanded)},
      {"text input", with([](Node& n) { n.role = Role::TextInput; }), false,
       base | bit(State::Editable) | bit(State::SingleLine)},
      {"read-only text area", with([](Node& n) { n.role = Role::MultilineTextInput; n.read_only = true; }), false,
       base | bit(State::MultiLine) | bit(State::ReadOnly)},
      {"required", with([](Node& n) { n.required = true; }), false, base | bit(State::Required)},
  };
  // The second argument says whether the node is the root; it is false for all of these.
  for (const Case& c : cases) EXPECT_EQ(states(c.node, false, c.focused), c.expected) << c.what;
  // The root is showing even without bounds, unlike the nodes above, and it gains Active and
  // Resizable as a top-level window.
  EXPECT_EQ(states(Node{}, true, false), bit(State::Active) | bit(State::Enabled) | bit(State::Sensitive) |
                                             bit(State::Showing) | bit(State::Visible) | bit(State::Resizable));
}

}  // namespace
}  // namespace plat::a11y::atspi
