// The point walk behind every hit-test query: visits, in pre-order, each node
// of a mounted tree whose rectangle contains a point in the node's own
// transformed space and that no clipping ancestor hides. Queries decide what
// to keep from the visits; see hit.hpp for what the walk promises.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "nivora_compositor/render/geometria.hpp"
#include "nivora_compositor/render/hit_index.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/pintado.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/base/invariant.hpp"
#include "plat/geom/affine.hpp"

namespace nivora_compositor::render::hit {

// Below this absolute determinant a transform flattens its subtree into
// something that cannot be hit.
inline constexpr double kMinDeterminant = 1e-9;

// Nested transforms held without touching the heap.
inline constexpr std::size_t kInlineTransformDepth = 64;

// The walk's stack of saved transforms: inline up to kInlineTransformDepth
// entries (left uninitialised until pushed, so a query costs nothing for
// them), then on the heap.
class TransformStack {
 public:
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // The subtree end of the last entry.
  [[nodiscard]] std::size_t end() const noexcept { return top().end; }
  void push(std::size_t end, const plat::geom::Affine& saved) {
    const Entry entry{end, saved.coeffs()};
    if (size_ < kInlineTransformDepth) inline_[size_] = entry;
    else spill_.push_back(entry);
    ++size_;
  }
  // Removes the last entry and returns the transform it saved.
  [[nodiscard]] plat::geom::Affine pop() noexcept {
    const plat::geom::Affine saved = plat::geom::Affine::from_coeffs(top().saved);
    if (size_ > kInlineTransformDepth) spill_.pop_back();
    --size_;
    return saved;
  }

 private:
  struct Entry {
    std::size_t end;
    std::array<double, 6> saved;
  };
  [[nodiscard]] const Entry& top() const noexcept {
    return size_ <= kInlineTransformDepth ? inline_[size_ - 1] : spill_.back();
  }

  std::array<Entry, kInlineTransformDepth> inline_;
  std::vector<Entry> spill_;
  std::size_t size_ = 0;
};

// Calls visit(index, in_over_layer, wanted(node)) for every node under
// (x, y) for which wanted(node) holds (is non-zero), in pre-order.
// `in_over_layer` says whether the node lies in an over-layer subtree (its
// root included); an over layer nested in another does not end the outer one
// early. Nodes that are not wanted and neither clip nor transform their
// subtree are passed over without looking their rectangle up. With `index`
// (built for this tree and layout), subtrees whose box misses the point are
// passed over in one step; the visits are the same.
template <class Wanted, class Visit>
void walk_point(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout, const HitIndex* index,
                float x, float y, Wanted&& wanted, Visit&& visit) {
  using plat::geom::Affine;
  const std::size_t count = mounted.nodes.size();
  INVARIANT(index == nullptr || index->size() == count, "hit index built for the tree walked");
  const double px = x, py = y;
  TransformStack stack;
  Affine current;
  // The point mapped back through `current`; the same for every node until
  // the stack changes.
  double qx = px, qy = py;
  const auto map_back = [&](double det) {
    qx = (current.d * (px - current.e) - current.c * (py - current.f)) / det;
    qy = (current.a * (py - current.f) - current.b * (px - current.e)) / det;
  };
  const auto determinant = [&] { return current.a * current.d - current.b * current.c; };
  std::size_t over_end = 0;
  std::size_t i = 0;
  while (i < count) {
    if (!stack.empty() && stack.end() <= i) {
      while (!stack.empty() && stack.end() <= i) current = stack.pop();
      // A level the walk returns to was entered with a usable determinant.
      if (stack.empty()) {
        qx = px;
        qy = py;
      } else {
        map_back(determinant());
      }
    }
    // A subtree passed over needs no look at its nodes (an over layer in it
    // would end before the walk goes on).
    if (index && index->passes_over(i, qx, qy)) {
      i = index->subtree_end(i);
      continue;
    }
    const montaje::MountedNode& node = mounted.nodes[i];
    // A broken subtree_end must not stall or rewind the walk.
    const std::size_t subtree_end = std::max(node.subtree_end, i + 1);
    if (node.over_layer && i >= over_end) over_end = subtree_end;

    const bool transforms = node.rare.has_value() && (node.rare->transform || node.rare->translate_fraction);
    const auto want = wanted(node);
    if (!want && !transforms && !node.clip) {
      ++i;
      continue;
    }

    // A node without a usable rectangle is invisible to the walk (and to the
    // painter): it is never hit and neither transforms nor clips its subtree.
    std::size_t at = i;  // node i is the layout's entry i when the mount and the flatten agree
    const std::optional<nivora_layout::Rect> found = layout.get_in_order(node.layout_id, at);
    if (!found || !geometria::is_finite(*found)) {
      ++i;
      continue;
    }
    const nivora_layout::Rect& r = *found;

    if (transforms) {
      const view::ViewRare& rare = *node.rare;
      if (const auto m = pintado::resolve_node_transform(rare.transform, rare.translate_fraction, rare.transform_origin, r)) {
        stack.push(subtree_end, current);
        current = current * *m;
        const double det = determinant();
        if (std::fabs(det) < kMinDeterminant) {
          i = subtree_end;
          continue;
        }
        map_back(det);
      }
      if (index && !index->may_hit(i, qx, qy)) {
        i = subtree_end;
        continue;
      }
    }

    // The far edges are summed in f32, as the layout hands them to the painter.
    const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    const bool inside = x0 <= qx && qx < x1 && y0 <= qy && qy < y1;
    if (node.clip && !inside) {
      i = subtree_end;
      continue;
    }
    if (inside && want) visit(i, i < over_end, want);
    ++i;
  }
}

}  // namespace nivora_compositor::render::hit
