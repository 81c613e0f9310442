// Size animations: a change of a node's fixed size reaches the layout itself,
// so that siblings and the parent make room smoothly.
//
// Works on the view tree before it is mounted: a view with a SizeAnimSpec
// whose style gives both width and height in pixels is identified across
// frames by the spec's key; when that size changes, the registry rewrites the
// style's width and height frame by frame from the size on screen to the new
// one. A new key shows its size at once; a key missing for a frame is
// forgotten. Other views are left untouched (their descendants are still
// visited). Sizes are compared by bit pattern, so an unchanged NaN target is
// unchanged. Walks any depth in constant stack. Nothing fails. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "nivora_compositor/anim/timing.hpp"
#include "nivora_compositor/view/node.hpp"
#include "nivora_compositor/view/view.hpp"

namespace nivora_compositor::anim {

struct SizeF {
  float width = 0;
  float height = 0;
};

struct SizeAnimEntry {
  SizeF from;
  SizeF to;
  Easing easing = nullptr;
  Instant start{};
  Duration duration{};

  [[nodiscard]] SizeF value(Instant now) const noexcept;
  [[nodiscard]] bool done(Instant now) const noexcept { return span_done(start, duration, now); }
};

class SizeAnimRegistry {
 public:
  SizeAnimRegistry() = default;

  // Removes every entry, keeping the storage.
  void clear() noexcept { entries_.clear(); }
  // Whether `key` has an entry still running at `now`.
  [[nodiscard]] bool is_animating(std::uint64_t key, Instant now) const;

  [[nodiscard]] const SizeAnimEntry* entry(std::uint64_t key) const;
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

 private:
  friend bool reconcile_size_anim(view::Node& root, SizeAnimRegistry& registry, Instant now);

  struct Slot {
    SizeAnimEntry entry;
    std::uint64_t seen_frame = 0;
  };
  KeyMap<Slot> entries_;
  std::vector<view::Node*> stack_;  // scratch of the tree walk
  std::uint64_t frame_ = 0;
};

// Rewrites the animated sizes of the tree under `root` for the frame at `now`.
// True while some size is still animating.
bool reconcile_size_anim(view::Node& root, SizeAnimRegistry& registry, Instant now);

template <class Msg>
bool reconcile_size_anim(view::View<Msg>& root, SizeAnimRegistry& registry, Instant now) {
  view::NodePtr node = std::move(root).into_node();
  const bool running = reconcile_size_anim(*node, registry, now);
  root = view::View<Msg>::from_node(std::move(node));
  return running;
}

}  // namespace nivora_compositor::anim
