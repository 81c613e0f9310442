// What the last full frame of the primary window mounted: the main tree and
// its layout, and the overlay's when one was shown. The input code hit-tests
// against it and the accessibility bridge builds its tree from it; dropping
// it (`invalidar_render`) makes the next redraw take the full path. A cache's
// trees and layouts are never changed in place: a new frame or rebuild
// stores a new cache.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "nivora_compositor/render/hit_index.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"

namespace nivora_ui {

// The hit index of one cached tree. A frame builds the index of each tree it
// asks the hover of while it asks (the build costs about as much as the plain
// walk it replaces), so every move on a frame's hit data walks only the
// subtrees under the pointer, the first one too: nearly every move that
// changes the hover drops the cache, and the next move meets a new frame's
// data. Hit data rebuilt for a press between frames, or a tree the frame did
// not walk, starts without one: the first question asked of the tree walks
// it plainly, the second builds the index. The answers are the same either
// way.
class LazyHitIndex {
 public:
  LazyHitIndex() = default;
  explicit LazyHitIndex(nivora_compositor::render::hit::HitIndex built) : index_(std::move(built)) {}

  // The index to walk with; none for the first question of a tree that
  // came without one.
  [[nodiscard]] const nivora_compositor::render::hit::HitIndex* of(
      const nivora_compositor::render::montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout) const {
    if (!index_ && asked_++ > 0) index_ = nivora_compositor::render::hit::HitIndex::build(mounted, layout);
    return index_ ? &*index_ : nullptr;
  }

 private:
  mutable std::optional<nivora_compositor::render::hit::HitIndex> index_;
  mutable unsigned asked_ = 0;
};

struct OverlayCache {
  std::optional<std::size_t> hover;  // hover target in the overlay tree
  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
  LazyHitIndex hit_index{};
};

struct RenderCache {
  std::optional<std::size_t> drop_hover;  // drop target under a drag that carries a payload
  std::optional<OverlayCache> overlay;
  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
  LazyHitIndex hit_index{};
};

}  // namespace nivora_ui
