// Storage record of one node and its measurement cache (internal).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "plat/flexgrid/tree.hpp"

namespace plat::flexgrid {

inline constexpr std::uint32_t no_slot = 0xffff'ffffu;

// What a computation of one node depends on besides its (unchanged) subtree.
enum class RunMode : std::uint8_t { ComputeSize, PerformLayout };
enum class SizingMode : std::uint8_t { ContentSize, InherentSize };

struct LayoutInput {
  RunMode run = RunMode::ComputeSize;
  SizingMode sizing = SizingMode::InherentSize;
  Size<std::optional<float>> known{};   // border box
  Size<std::optional<float>> parent{};  // the parent's content box, for percentages
  Size<AvailableSpace> available{};     // for the border box (margins already taken off)
};

struct CacheEntry {
  bool valid = false;
  SizingMode sizing = SizingMode::InherentSize;
  Size<std::optional<float>> known{};
  Size<std::optional<float>> parent{};
  Size<AvailableSpace> available{};
  Size<float> result{};

  [[nodiscard]] bool matches(const LayoutInput& in) const noexcept {
    return valid && sizing == in.sizing && known == in.known && parent == in.parent && available == in.available;
  }
  void store(const LayoutInput& in, Size<float> out) noexcept {
    *this = {true, in.sizing, in.known, in.parent, in.available, out};
  }
};

struct NodeCache {
  CacheEntry final_layout;                 // the last PerformLayout: children placed for it
  std::array<CacheEntry, 8> measurements;  // ComputeSize results, replaced round-robin
  std::uint8_t next = 0;

  void clear() noexcept { *this = NodeCache{}; }
};

struct Tree::Node {
  Style style;
  std::vector<std::uint32_t> children;  // slots
  std::uint32_t parent = no_slot;
  std::uint32_t generation = 0;
  bool live = false;
  bool dirty = true;
  NodeCache cache;
  Layout unrounded{};
  Layout rounded{};
};

[[nodiscard]] inline NodeId make_id(std::uint32_t slot, std::uint32_t generation) noexcept {
  return NodeId{(static_cast<std::uint64_t>(generation) << 32) | slot};
}
[[nodiscard]] inline std::uint32_t slot_of(NodeId id) noexcept { return static_cast<std::uint32_t>(id.value); }
[[nodiscard]] inline std::uint32_t generation_of(NodeId id) noexcept { return static_cast<std::uint32_t>(id.value >> 32); }

}  // namespace plat::flexgrid
