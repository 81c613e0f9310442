// One layout computation over a tree (internal): the node dispatcher with its
// cache, the leaf measurement, absolutely positioned children, and the flexbox
// and grid algorithms (flexbox.cpp, grid.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "node.hpp"
#include "resolve.hpp"

namespace plat::flexgrid {

// Where an absolutely positioned box is laid out: a rectangle in its
// parent's border box.
struct ContainingBlock {
  Point<float> origin;
  Size<float> size;
};

// The padding box of a container of the given border-box size.
[[nodiscard]] ContainingBlock padding_box(Size<float> container, const resolve::Box& box);

class Engine {
 public:
  Engine(Tree& tree, MeasureFn measure) noexcept
      : tree_(tree), nodes_(tree.nodes_), caches_(tree.caches_), measure_(measure) {}

  // Computes (and, in PerformLayout, lays out) one node, through its cache.
  Size<float> compute(std::uint32_t slot, const LayoutInput& in);

  // Slots where the depth limit stopped the walk; their cached ancestors
  // hold partial results and are dropped by the caller.
  [[nodiscard]] const std::vector<std::uint32_t>& too_deep() const noexcept { return too_deep_; }

  // Whether any node was laid out (not served from its cache) or hidden.
  [[nodiscard]] bool laid_out() const noexcept { return laid_out_; }

  Tree::Node& node(std::uint32_t slot) noexcept { return nodes_[slot]; }
  NodeId id(std::uint32_t slot) const noexcept { return make_id(slot, nodes_[slot].generation); }

  // Whether a node at `depth` below its tree's top still gives every result
  // its cache holds, recomputed for the inputs they were found for (a leaf
  // measured again, a container over its children's current results): its
  // parent's layout, which used only those results, then stands as it is. A
  // container must hold its last layout too, which the check performs anew,
  // placing its children as they now are.
  [[nodiscard]] bool results_hold(std::uint32_t slot, std::uint32_t depth);

  // The size of a box its content sizes in both axes: its width, then its
  // height as a layout at that width gives it (percentages of the width,
  // wrapping and aspect ratios follow the width found).
  Size<float> fit_content(std::uint32_t slot, LayoutInput in);

  // Forgets that nodes were laid out so far (see laid_out).
  void forget_laid_out() noexcept { laid_out_ = false; }

  // A hidden subtree (display: none) is laid out as zero-sized at the origin.
  void hide(std::uint32_t slot);

  // Places the absolutely positioned children of a container of the given
  // border-box size, in its padding box.
  void layout_absolute_children(std::uint32_t slot, Size<float> container, const resolve::Box& box);

  // Places one absolutely positioned child of a container of the given
  // border-box size in its containing block: the padding box, or a grid
  // area of a grid.
  void place_absolute(std::uint32_t parent, std::uint32_t child, Size<float> container, const resolve::Box& box,
                      const ContainingBlock& cb);

 private:
  // The node's algorithm, past its cache.
  Size<float> compute_node(std::uint32_t slot, const LayoutInput& in);
  Size<float> compute_leaf(std::uint32_t slot, const LayoutInput& in);
  Size<float> compute_flexbox(std::uint32_t slot, const LayoutInput& in);
  Size<float> compute_grid(std::uint32_t slot, const LayoutInput& in);

  Tree& tree_;
  std::vector<Tree::Node>& nodes_;
  std::vector<Tree::NodeCache>& caches_;
  MeasureFn measure_;
  std::uint32_t depth_ = 0;
  bool laid_out_ = false;
  std::vector<std::uint32_t> too_deep_;
};

// Shared by the two container algorithms: the node's own size as its style
// and the caller fix it.
struct OwnSizes {
  resolve::Box box;
  Size<float> pb;                                // padding + border sums
  Size<std::optional<float>> min, max;           // border box
  Size<std::optional<float>> known;              // border box, floored at pb
  Size<std::optional<float>> inner_known;        // content box
  Size<std::optional<float>> percent_basis;      // content box, where definite: children's percentages
  Size<AvailableSpace> inner_available;          // content box
};
[[nodiscard]] OwnSizes own_sizes(const Style& style, const LayoutInput& in);

// The shift of a relatively positioned box by its insets (left wins over
// right, top over bottom).
[[nodiscard]] Point<float> relative_offset(const Style& style, Size<std::optional<float>> containing_block);

}  // namespace plat::flexgrid
