// How the tree is addressed on the bus: object paths of nodes, the actions a
// node offers in client order, and its extents in whole pixels.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/a11y/published_tree.hpp"
#include "plat/base/numeric.hpp"

namespace plat::a11y::detail {

// Has no trailing slash; `parse_path` and `path_of` both put one between it and the decimal id.
constexpr const char* kPrefix = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kCache = "org.a11y.atspi.Cache";
constexpr const char* kEventObject = "org.a11y.atspi.Event.Object";

// The node a path names: 0 for the application object.
inline std::optional<NodeId> parse_path(std::string_view path) {
  // The application object is reachable by this path alone, since an id of 0 in digits is refused
  // below.
  if (path == kRootPath) return kApplicationObject;
  const std::string_view prefix = kPrefix;
  // The length test comes first, so that indexing the character after the prefix stays in range; a
  // prefix with nothing after the slash is refused too.
  if (path.size() <= prefix.size() + 1 || path.substr(0, prefix.size()) != prefix || path[prefix.size()] != '/')
    return std::nullopt;
  const std::string_view digits = path.substr(prefix.size() + 1);
  NodeId id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // The whole rest must be one number that fits 64 bits: "42" gives 42, while "42x", "-1" and an
  // overflowing number give nothing.
  if (ec != std::errc{} || end != digits.data() + digits.size() || id == kApplicationObject) return std::nullopt;
  return id;
}

// The inverse of `parse_path`: the path made for an id parses back to that id.
inline std::string path_of(NodeId id) {
  if (id == kApplicationObject) return kRootPath;
  return std::string(kPrefix) + "/" + std::to_string(id);
}

// Actions a node offers, in the order clients index them.
inline std::vector<Action> actions_of(const Node& node) {
  // Unsupported actions leave no gap, so a node with only Focus has it at index 0, not 1.
  std::vector<Action> out;
  for (Action a : {Action::Click, Action::Focus})
    if (node.supports(a)) out.push_back(a);
  return out;
}

inline std::string_view action_name(Action a) { return a == Action::Click ? "click" : "focus"; }
inline std::string_view action_description(Action a) { return a == Action::Click ? "Click" : "Focus"; }

struct Extents {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// Rounds the edges rather than the size, so neighbours sharing an edge still meet in whole pixels.
// Bounds from 0.4 to 10.6 become x 0 and width 11; reversed edges give size 0.
inline Extents extents_of(const std::optional<Bounds>& b) {
  if (!b) return {};
  using plat::base::saturate_cast;
  const auto x0 = saturate_cast<std::int32_t>(std::round(b->x0));
  const auto y0 = saturate_cast<std::int32_t>(std::round(b->y0));
  const auto x1 = saturate_cast<std::int32_t>(std::round(b->x1));
  const auto y1 = saturate_cast<std::int32_t>(std::round(b->y1));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Tests the unrounded bounds, with the right and bottom edges excluded, so a point on a shared
// edge belongs to one neighbour only. A node without bounds contains nothing.
inline bool contains(const std::optional<Bounds>& b, double x, double y) {
  return b && x >= b->x0 && x < b->x1 && y >= b->y0 && y < b->y1;
}

}  // namespace plat::a11y::detail
