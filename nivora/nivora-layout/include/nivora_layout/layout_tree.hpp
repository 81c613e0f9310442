// The toolkit's layout tree: one leaf or inner node per mounted view, each
// carrying the view's style unchanged, computed against a frame size in
// pixels and flattened into absolute rectangles (ComputedLayout).
//
// Ids are valid only in the tree that issued them and until `clear`; any other
// id is refused with the engine's invalid-node message. Pixel rounding is on.
// Single-threaded: trees, results and measure callbacks stay on the UI thread.
// A measure callback reads; it must not change the tree it measures (the
// engine stops the program when it does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>

#include "nivora_layout/computed_layout.hpp"
#include "nivora_layout/layout_error.hpp"
#include "plat/flexgrid/flexgrid.hpp"

namespace nivora_layout {

using Style = plat::flexgrid::Style;
using AvailableSpace = plat::flexgrid::AvailableSpace;
template <class T>
using Size = plat::flexgrid::Size<T>;
// The measure callback's known dimensions (each present when fixed already).
using KnownSize = Size<std::optional<float>>;

class LayoutTree;

// Writes the rectangles of `node` and all its descendants into `out`, a
// node's entry before its descendants', with the node's corner at its parent's
// absolute corner (ox, oy) plus its position.
[[nodiscard]] std::expected<void, LayoutError> flatten(const LayoutTree& tree, NodeId node, float ox, float oy,
                                                       ComputedLayout& out);

class LayoutTree {
 public:
  static constexpr std::size_t initial_capacity = 16;
  LayoutTree() : tree_(initial_capacity), instance_(next_instance()) {}

  [[nodiscard]] std::expected<NodeId, LayoutError> leaf(Style style) { return tree_.new_leaf(std::move(style)); }
  [[nodiscard]] std::expected<NodeId, LayoutError> node(Style style, std::span<const NodeId> children) {
    auto id = tree_.new_with_children(std::move(style), children);
    if (!id) return std::unexpected(LayoutError::engine(id.error()));
    return *id;
  }
  // Removes every node; every id issued so far becomes invalid.
  void clear() { tree_.clear(); }

  // What the incremental mount needs of the engine.
  [[nodiscard]] bool is_live(NodeId node) const noexcept { return tree_.is_live(node); }
  [[nodiscard]] std::expected<const Style*, LayoutError> style(NodeId node) const {
    auto s = tree_.style(node);
    if (!s) return std::unexpected(LayoutError::engine(s.error()));
    return *s;
  }
  // Replaces the style and marks the node and its ancestors dirty.
  [[nodiscard]] std::expected<void, LayoutError> set_style(NodeId node, Style style) {
    auto r = tree_.set_style(node, std::move(style));
    if (!r) return std::unexpected(LayoutError::engine(r.error()));
    return {};
  }
  [[nodiscard]] std::expected<void, LayoutError> mark_dirty(NodeId node) {
    auto r = tree_.mark_dirty(node);
    if (!r) return std::unexpected(LayoutError::engine(r.error()));
    return {};
  }

  // Layout with leaves sized by their styles alone, into a new map.
  [[nodiscard]] std::expected<ComputedLayout, LayoutError> compute(NodeId root, float width, float height) {
    ComputedLayout out;
    if (auto r = run(root, width, height, plat::flexgrid::MeasureFn{}); !r) return std::unexpected(r.error());
    if (auto r = flatten(*this, root, 0.0f, 0.0f, out); !r) return std::unexpected(r.error());
    return out;
  }

  // Layout calling `measure(KnownSize known, Size<AvailableSpace> available,
  // NodeId node) -> Size<float>` for the leaves whose size is needed, written
  // into `recycled` when given. On error the recycled map is consumed.
  template <class Measure>
  [[nodiscard]] std::expected<ComputedLayout, LayoutError> compute_with_measure_reciclando(
      NodeId root, float width, float height, Measure&& measure, std::optional<ComputedLayout> recycled = std::nullopt) {
    auto call = [&measure](KnownSize known, Size<AvailableSpace> available, NodeId node) -> Size<float> {
      return measure(known, available, node);
    };
    if (auto r = run(root, width, height, plat::flexgrid::MeasureFn(call)); !r) return std::unexpected(r.error());
    // A map that this tree filled from the same root at the same layout
    // revision already holds exactly what flattening would write.
    const ComputedLayout::Stamp stamp{instance_, tree_.layout_revision(), root.value};
    if (recycled && recycled->stamp() == stamp) return std::move(*recycled);
    if (recycled && refresh_subtree(root, *recycled)) {
      recycled->set_stamp(stamp);
      return std::move(*recycled);
    }
    ComputedLayout out = recycled ? std::move(*recycled) : ComputedLayout{};
    out.limpiar();
    if (auto r = flatten(*this, root, 0.0f, 0.0f, out); !r) return std::unexpected(r.error());
    out.set_stamp(stamp);
    return out;
  }

  // The engine underneath, for reading per-node layouts.
  [[nodiscard]] const plat::flexgrid::Tree& engine() const noexcept { return tree_; }

 private:
  [[nodiscard]] std::expected<void, LayoutError> run(NodeId root, float width, float height,
                                                     plat::flexgrid::MeasureFn measure);
  [[nodiscard]] static std::uint64_t next_instance() noexcept;
  // Rewrites in `out`, filled from `root` at the revision before, the one
  // subtree the last computation moved, when it moved nothing else; false
  // when `out` must be flattened whole.
  [[nodiscard]] bool refresh_subtree(NodeId root, ComputedLayout& out) const;

  plat::flexgrid::Tree tree_;
  std::uint64_t instance_;  // never reused, so a stamp cannot outlive its tree's meaning
};

}  // namespace nivora_layout
