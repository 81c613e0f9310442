// Storage record of one node and its measurement cache (internal).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "plat/flexgrid/tree.hpp"

namespace plat::flexgrid {

inline constexpr std::uint32_t no_slot = 0xffff'ffffu;
// The parent link of a node being adopted while its new parent's child list
// is checked; never a real slot (no tree holds four billion nodes).
inline constexpr std::uint32_t claimed_slot = 0xffff'fffeu;

// What a computation of one node depends on besides its (unchanged) subtree.
enum class RunMode : std::uint8_t { ComputeSize, PerformLayout };
enum class SizingMode : std::uint8_t { ContentSize, InherentSize };

struct LayoutInput {
  RunMode run = RunMode::ComputeSize;
  SizingMode sizing = SizingMode::InherentSize;
  Size<std::optional<float>> known{};   // border box
  Size<std::optional<float>> parent{};  // the parent's content box, for percentages
  Size<AvailableSpace> available{};     // for the border box (margins already taken off)
  // Whether a known height is definite, so that percentages of the node's
  // children resolve against it. A height the parent found from content (an
  // unstretched item, an auto-height column's item) is not: CSS treats
  // percentages against it as auto.
  bool height_definite = true;
};

struct CacheEntry {
  bool valid = false;
  SizingMode sizing = SizingMode::InherentSize;
  Size<std::optional<float>> known{};
  Size<std::optional<float>> parent{};
  Size<AvailableSpace> available{};
  bool height_definite = true;
  Size<float> result{};

  [[nodiscard]] bool matches(const LayoutInput& in) const noexcept {
    if (!valid || sizing != in.sizing || parent != in.parent || height_definite != in.height_definite) return false;
    // A dimension matches when asked the same way, or when it is now known
    // and equal to the size this entry found for it: a node sized to W
    // lays out the same as the node told that its size is W.
    auto axis = [](std::optional<float> k, AvailableSpace a, std::optional<float> k0, AvailableSpace a0, float r0) {
      if (k == k0) return k.has_value() || a == a0;
      return k.has_value() && !k0.has_value() && *k == r0;
    };
    return axis(in.known.width, in.available.width, known.width, available.width, result.width) &&
           axis(in.known.height, in.available.height, known.height, available.height, result.height);
  }
  void store(const LayoutInput& in, Size<float> out) noexcept {
    *this = {true, in.sizing, in.known, in.parent, in.available, in.height_definite, out};
  }
};

struct NodeCache {
  CacheEntry final_layout;                 // the last PerformLayout: children placed for it
  std::array<CacheEntry, 12> measurements;  // ComputeSize results, replaced round-robin
  std::uint8_t next = 0;

  void clear() noexcept { *this = NodeCache{}; }
};

// What a node's result can depend on besides the known and available sizes;
// inputs that cannot matter are left out of its cache keys, so that probes
// differing only there share one entry (without this, nested auto-sized
// containers multiply the distinct probes of their descendants).
struct InputUse {
  bool parent_size = true;  // a percentage of its own size, padding or border
  bool sizing = true;       // a size, minimum, maximum or aspect ratio of its own

  [[nodiscard]] static InputUse of(const Style& s) noexcept {
    auto pct = [](const Dimension& d) { return d.unit == Dimension::Unit::Percent; };
    auto set = [](const Dimension& d) { return !d.is_auto(); };
    InputUse u;
    u.parent_size = pct(s.size.width) || pct(s.size.height) || pct(s.min_size.width) || pct(s.min_size.height) ||
                    pct(s.max_size.width) || pct(s.max_size.height) || pct(s.padding.left) || pct(s.padding.right) ||
                    pct(s.padding.top) || pct(s.padding.bottom) || pct(s.border.left) || pct(s.border.right) ||
                    pct(s.border.top) || pct(s.border.bottom);
    u.sizing = set(s.size.width) || set(s.size.height) || set(s.min_size.width) || set(s.min_size.height) ||
               set(s.max_size.width) || set(s.max_size.height) || s.aspect_ratio.has_value();
    return u;
  }

  // The input with what cannot matter made uniform.
  [[nodiscard]] LayoutInput normalize(LayoutInput in) const noexcept {
    if (!parent_size) in.parent = {};
    if (!sizing) in.sizing = SizingMode::InherentSize;
    if (in.known.width) in.available.width = AvailableSpace::definite(*in.known.width);
    if (in.known.height) in.available.height = AvailableSpace::definite(*in.known.height);
    else in.height_definite = true;  // nothing known: nothing to be definite
    return in;
  }
};

struct Tree::Node {
  // Fields every walk reads come first, to share a cache line.
  Layout rounded{};
  Layout unrounded{};
  std::vector<std::uint32_t> children;  // slots
  std::uint32_t parent = no_slot;
  std::uint32_t generation = 0;
  bool live = false;
  bool dirty = true;
  InputUse use;
  Style style;
  NodeCache cache;
};

[[nodiscard]] inline NodeId make_id(std::uint32_t slot, std::uint32_t generation) noexcept {
  return NodeId{(static_cast<std::uint64_t>(generation) << 32) | slot};
}
[[nodiscard]] inline std::uint32_t slot_of(NodeId id) noexcept { return static_cast<std::uint32_t>(id.value); }
[[nodiscard]] inline std::uint32_t generation_of(NodeId id) noexcept { return static_cast<std::uint32_t>(id.value >> 32); }

}  // namespace plat::flexgrid
