// Accessibility information of a node and the pointer cursor it asks for.
// Both enums are one byte and keep their numbers: the accessibility bridge
// and the window runtime map them by value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nivora_compositor::view {

enum class SemanticRole : std::uint8_t {
  Button = 0,
  TextInput = 1,
  Heading = 2,
  CheckBox = 3,
  Label = 4,
  Link = 5,
  MenuItem = 6,
  Tab = 7,
  Image = 8,
  Slider = 9,
  Group = 10,
  TabList = 11,
  Toolbar = 12,
  MenuBar = 13,
  Menu = 14,
  List = 15,
  ListItem = 16,
  Tree = 17,
  TreeItem = 18,
  Table = 19,
  Row = 20,
  Cell = 21,
  ColumnHeader = 22,
  ProgressBar = 23,  // progress indicator
  Alert = 24,
  Status = 25,
  Tooltip = 26,
  Switch = 27,
  Dialog = 28,
  TextArea = 29,  // multi-line text input
  Terminal = 30,
  Splitter = 31,
  Generic = 32,  // generic container; also a node without semantics
};
inline constexpr std::uint8_t kSemanticRoleCount = 33;

// The standard CSS cursor names, in this order; NoRequest (19) means the node
// asks for no cursor and is the default.
enum class CursorKind : std::uint8_t {
  Default = 0,
  Pointer = 1,
  Text = 2,
  Crosshair = 3,
  Move = 4,
  Grab = 5,
  Grabbing = 6,
  NotAllowed = 7,
  Wait = 8,
  Progress = 9,
  Help = 10,
  ColResize = 11,
  RowResize = 12,
  EwResize = 13,
  NsResize = 14,
  NeswResize = 15,
  NwseResize = 16,
  ZoomIn = 17,
  ZoomOut = 18,
  NoRequest = 19,
};

// Immutable text shared between the view, the mounted node and the
// accessibility tree without copying.
using SharedText = std::shared_ptr<const std::string>;

struct SemanticsSpec {
  SharedText label;
  SharedText description;
  SharedText value;
  SemanticRole role = SemanticRole::Generic;
  std::optional<bool> checked;
  std::optional<bool> pressed;
  std::optional<bool> expanded;
  std::optional<bool> disabled;
  std::optional<bool> read_only;
  std::optional<bool> required;
};

}  // namespace nivora_compositor::view
