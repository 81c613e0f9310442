// Subtree bounds that let the hit walk pass over whole subtrees a point
// cannot reach.
//
// Node i's box, in i's own space (where its rectangle is tested: under its
// own transform, if it has one), holds every point at which i or one of its
// descendants can be hit: i's rectangle joined with its children's boxes, or
// i's rectangle alone when i clips. A child with a transform of its own makes
// the box unbounded: its box lives in another space, and mapping it over
// would round where the walk's own inverse mapping does not, so the walk
// could hit a point the mapped box misses. The box is therefore exact in the
// walk's arithmetic (built from the same f32 edges by min and max only) and
// culling with it never changes an answer.
//
// Built once for a tree and its layout (one pass, one rectangle look-up per
// node) and valid only for them: neither may change while the index is used.
// A tree whose subtree ends do not nest gets an index that never culls.
#pragma once

#include <cstddef>
#include <vector>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"

namespace nivora_compositor::render::hit {

class HitIndex {
 public:
  HitIndex() = default;
  [[nodiscard]] static HitIndex build(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout);

  // False when nothing of node i's subtree can be hit at (x, y), given in
  // i's own space. A point that is not a number is never ruled out.
  [[nodiscard]] bool may_hit(std::size_t i, double x, double y) const noexcept {
    const Box& b = entries_[i].box;
    return !(x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1);
  }
  // True when the walk can pass over node i's subtree at (x, y), given in
  // the space i's parent is tested in, without reading the node: i has no
  // transform of its own (its box would be in another space) and nothing
  // of its subtree can be hit there. The walk then reads only the nodes it
  // does not pass over, which keeps a walk right after a frame (the tree
  // out of the processor's caches) short too.
  [[nodiscard]] bool passes_over(std::size_t i, double x, double y) const noexcept {
    return !entries_[i].transforms && !may_hit(i, x, y);
  }
  // One past node i's last descendant, in the tree it was built for; only
  // for a node passed over.
  [[nodiscard]] std::size_t subtree_end(std::size_t i) const noexcept { return entries_[i].end; }
  // Nodes covered: the size of the tree it was built for.
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Box {
    float x0, y0, x1, y1;  // closed; empty when x0 > x1
  };
  struct Entry {
    Box box;
    std::size_t end = 0;      // the node's subtree end
    bool transforms = false;  // the node carries a transform or a fractional translation
  };
  std::vector<Entry> entries_;
};

}  // namespace nivora_compositor::render::hit
