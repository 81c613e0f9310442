// The accessibility tree as the toolkit hands it over: plain values, no
// platform types. One update is the complete tree of a window (every node,
// root first); the adapter compares it with what the platform last received.
//
// Ids are chosen by the caller and stay stable for a node across updates;
// 0 is never a node id (the adapter uses it for the application object).
// Bounds are in window pixels, (x0, y0) the top-left and (x1, y1) the
// bottom-right corner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat::a11y {

using NodeId = std::uint64_t;

// Roles a node can have. The numbers are this library's own; the platform
// mapping lives with the platform server.
enum class Role : std::uint8_t {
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
  ProgressIndicator = 23,
  Alert = 24,
  Status = 25,
  Tooltip = 26,
  Switch = 27,
  Dialog = 28,
  MultilineTextInput = 29,
  Terminal = 30,
  Splitter = 31,
  GenericContainer = 32,
  Window = 33,
};
inline constexpr std::size_t kRoleCount = 34;

// Actions assistive technology may request on a node.
enum class Action : std::uint8_t { Click = 0, Focus = 1 };

struct Bounds {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Node {
  Role role = Role::GenericContainer;
  std::optional<std::string> label;
  std::optional<std::string> description;
  std::optional<std::string> value;
  std::optional<bool> toggled;
  std::optional<bool> expanded;
  std::optional<Bounds> bounds;
  std::vector<NodeId> children;
  std::uint8_t actions = 0;  // one bit per Action
  bool disabled = false;
  bool read_only = false;
  bool required = false;

  void add_action(Action a) noexcept { actions |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(a)); }
  [[nodiscard]] bool supports(Action a) const noexcept {
    return (actions >> static_cast<unsigned>(a)) & 1u;
  }
};

// Which node is the root, and who made the tree (both names may be absent).
struct TreeInfo {
  NodeId root = 0;
  std::optional<std::string> toolkit_name;
  std::optional<std::string> toolkit_version;
};

// Identifies one tree of a window; all zero names the window's own tree.
using TreeId = std::array<std::uint8_t, 16>;

struct TreeUpdate {
  std::vector<std::pair<NodeId, Node>> nodes;  // root first, then tree order
  std::optional<TreeInfo> tree;
  TreeId tree_id{};
  NodeId focus = 0;
};

}  // namespace plat::a11y
