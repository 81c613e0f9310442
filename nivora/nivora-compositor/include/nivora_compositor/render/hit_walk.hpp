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
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/pintado.hpp"
#include "nivora_layout/computed_layout.hpp"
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

// Calls visit(index, node, in_over_layer) for every node under (x, y) for
// which wanted(node) holds, in pre-order. `in_over_layer` says whether the
// node lies in an over-layer subtree (its root included); an over layer
// nested in another does not end the outer one early. Nodes that are not
// wanted and neither clip nor transform their subtree are passed over without
// looking their rectangle up.
template <class Wanted, class Visit>
void walk_point(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout, float x, float y,
                Wanted&& wanted, Visit&& visit) {
  using plat::geom::Affine;
  const std::size_t count = mounted.nodes.size();
  const double px = x, py = y;
  TransformStack stack;
  Affine current;
  std::size_t over_end = 0;
  std::size_t i = 0;
  while (i < count) {
    while (!stack.empty() && stack.end() <= i) current = stack.pop();
    const montaje::MountedNode& node = mounted.nodes[i];
    // A broken subtree_end must not stall or rewind the walk.
    const std::size_t subtree_end = std::max(node.subtree_end, i + 1);
    if (node.over_layer && i >= over_end) over_end = subtree_end;

    const bool transforms = node.rare.has_value() && (node.rare->transform || node.rare->translate_fraction);
    const bool is_wanted = wanted(node);
    if (!is_wanted && !transforms && !node.clip) {
      ++i;
      continue;
    }

    // A node without a usable rectangle is invisible to the walk (and to the
    // painter): it is never hit and neither transforms nor clips its subtree.
    const std::optional<nivora_layout::Rect> found = layout.get(node.layout_id);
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
      }
    }

    double qx = px, qy = py;
    if (!stack.empty()) {
      const double det = current.a * current.d - current.b * current.c;
      if (std::fabs(det) < kMinDeterminant) {
        i = subtree_end;
        continue;
      }
      qx = (current.d * (px - current.e) - current.c * (py - current.f)) / det;
      qy = (current.a * (py - current.f) - current.b * (px - current.e)) / det;
    }

    // The far edges are summed in f32, as the layout hands them to the painter.
    const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    const bool inside = x0 <= qx && qx < x1 && y0 <= qy && qy < y1;
    if (node.clip && !inside) {
      i = subtree_end;
      continue;
    }
    if (inside && is_wanted) visit(i, node, i < over_end);
    ++i;
  }
}

}  // namespace nivora_compositor::render::hit
