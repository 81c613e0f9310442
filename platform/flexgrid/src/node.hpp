// Storage record of one node and its measurement cache (internal).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "plat/base/numeric.hpp"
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

// One cached result: the inputs it was computed for and the size found.
// Every node carries thirteen of these, so presence bits and space kinds sit
// in one word beside plain floats.
class CacheEntry {
 public:
  [[nodiscard]] bool valid() const noexcept { return (flags_ & kValid) != 0; }
  void invalidate() noexcept { flags_ = 0; }
  [[nodiscard]] Size<float> result() const noexcept { return result_; }
  // The input this entry was computed for, asked in `run`.
  [[nodiscard]] LayoutInput input(RunMode run) const noexcept {
    return {run,
            sizing(),
            {known_width(), known_height()},
            parent(),
            {available_width(), available_height()},
            height_definite()};
  }

  // Whether this entry was computed for `in` (normalised, see InputUse). A
  // size found for a dimension left unknown never answers for that
  // dimension known, even at the same value: a known size is definite for
  // the node's children (their percentages resolve against it, stretched
  // items take it) and is what the measure is told, so the node may come out
  // otherwise. Served anyway, the answer would depend on which queries came
  // first, and a relayout would differ from a layout from scratch.
  // Sizes match to the bit: a node laid out for -0 may come out with a zero
  // of the other sign than for +0, which equal keys would hand on.
  [[nodiscard]] bool matches(const LayoutInput& in) const noexcept {
    if (!valid() || sizing() != in.sizing || height_definite() != in.height_definite) return false;
    const Size<std::optional<float>> p = parent();
    if (!same(p.width, in.parent.width) || !same(p.height, in.parent.height)) return false;
    auto axis = [](std::optional<float> k, AvailableSpace a, std::optional<float> k0, AvailableSpace a0) {
      return same(k, k0) && (k.has_value() || same(a, a0));
    };
    return axis(in.known.width, in.available.width, known_width(), available_width()) &&
           axis(in.known.height, in.available.height, known_height(), available_height());
  }
  void store(const LayoutInput& in, Size<float> out) noexcept {
    flags_ = kValid;
    if (in.sizing == SizingMode::InherentSize) flags_ |= kInherent;
    if (in.height_definite) flags_ |= kHeightDefinite;
    put(in.known.width, kKnownWidth, known_.width);
    put(in.known.height, kKnownHeight, known_.height);
    put(in.parent.width, kParentWidth, parent_.width);
    put(in.parent.height, kParentHeight, parent_.height);
    flags_ |= static_cast<std::uint16_t>(static_cast<unsigned>(in.available.width.kind) << kWidthKindShift);
    flags_ |= static_cast<std::uint16_t>(static_cast<unsigned>(in.available.height.kind) << kHeightKindShift);
    available_ = {in.available.width.value, in.available.height.value};
    result_ = out;
  }

 private:
  static constexpr std::uint16_t kValid = 1u << 0;
  static constexpr std::uint16_t kInherent = 1u << 1;
  static constexpr std::uint16_t kHeightDefinite = 1u << 2;
  static constexpr std::uint16_t kKnownWidth = 1u << 3;
  static constexpr std::uint16_t kKnownHeight = 1u << 4;
  static constexpr std::uint16_t kParentWidth = 1u << 5;
  static constexpr std::uint16_t kParentHeight = 1u << 6;
  static constexpr unsigned kWidthKindShift = 7;   // AvailableSpace::Kind, 2 bits
  static constexpr unsigned kHeightKindShift = 9;

  [[nodiscard]] static bool same(std::optional<float> a, std::optional<float> b) noexcept {
    return a.has_value() == b.has_value() && (!a || plat::base::same_bits(*a, *b));
  }
  [[nodiscard]] static bool same(AvailableSpace a, AvailableSpace b) noexcept {
    return a.kind == b.kind && (!a.is_definite() || plat::base::same_bits(a.value, b.value));
  }
  void put(std::optional<float> v, std::uint16_t bit, float& slot) noexcept {
    if (v) flags_ |= bit;
    slot = v.value_or(0.0f);
  }
  [[nodiscard]] std::optional<float> get(std::uint16_t bit, float v) const noexcept {
    return (flags_ & bit) != 0 ? std::optional<float>(v) : std::nullopt;
  }
  [[nodiscard]] SizingMode sizing() const noexcept {
    return (flags_ & kInherent) != 0 ? SizingMode::InherentSize : SizingMode::ContentSize;
  }
  [[nodiscard]] bool height_definite() const noexcept { return (flags_ & kHeightDefinite) != 0; }
  [[nodiscard]] Size<std::optional<float>> parent() const noexcept {
    return {get(kParentWidth, parent_.width), get(kParentHeight, parent_.height)};
  }
  [[nodiscard]] std::optional<float> known_width() const noexcept { return get(kKnownWidth, known_.width); }
  [[nodiscard]] std::optional<float> known_height() const noexcept { return get(kKnownHeight, known_.height); }
  [[nodiscard]] AvailableSpace space(unsigned shift, float v) const noexcept {
    return {static_cast<AvailableSpace::Kind>((flags_ >> shift) & 3u), v};
  }
  [[nodiscard]] AvailableSpace available_width() const noexcept { return space(kWidthKindShift, available_.width); }
  [[nodiscard]] AvailableSpace available_height() const noexcept { return space(kHeightKindShift, available_.height); }

  Size<float> known_{};
  Size<float> parent_{};
  Size<float> available_{};
  Size<float> result_{};
  std::uint16_t flags_ = 0;
};

struct Tree::NodeCache {
  CacheEntry final_layout;                 // the last PerformLayout: children placed for it
  std::array<CacheEntry, 12> measurements;  // ComputeSize results, replaced round-robin
  std::uint8_t next = 0;
  // Whether a measurement was replaced since the last clear: the node's
  // parent may then rely on a result this cache no longer holds.
  bool replaced = false;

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
};

[[nodiscard]] inline NodeId make_id(std::uint32_t slot, std::uint32_t generation) noexcept {
  return NodeId{(static_cast<std::uint64_t>(generation) << 32) | slot};
}
[[nodiscard]] inline std::uint32_t slot_of(NodeId id) noexcept { return static_cast<std::uint32_t>(id.value); }
[[nodiscard]] inline std::uint32_t generation_of(NodeId id) noexcept { return static_cast<std::uint32_t>(id.value >> 32); }

}  // namespace plat::flexgrid
