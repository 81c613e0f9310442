/*
 * Animates changes of fixed pixel sizes in the view tree. reconcile_size_anim walks the tree,
 * takes each animated node's style size as the target, and overwrites it with the size to show
 * now. Progress lives in the registry under the spec's key, so it survives from frame to frame as
 * long as some node still carries that key.
 */
#include <iterator>

#include "nivora_compositor/anim/size.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_compositor::anim {

namespace {

using plat::flexgrid::Dimension;

bool is_px(const Dimension& d) noexcept { return d.unit == Dimension::Unit::Px; }

}  // namespace

SizeF SizeAnimEntry::value(Instant now) const noexcept {
  const float p = eased_progress(start, duration, easing, now);
  return {from.width + (to.width - from.width) * p, from.height + (to.height - from.height) * p};
}

// An unknown key counts as not animating.
bool SizeAnimRegistry::is_animating(std::uint64_t key, Instant now) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && !it->second.entry.done(now);
}

const SizeAnimEntry* SizeAnimRegistry::entry(std::uint64_t key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.entry;
}

bool reconcile_size_anim(view::Node& root, SizeAnimRegistry& registry, Instant now) {
  const std::uint64_t frame = ++registry.frame_;
  std::size_t distinct_seen = 0;
  bool animating = false;

  // Pre-order walk; children pushed in reverse so they are visited in order.
  auto& stack = registry.stack_;
  stack.clear();
  stack.push_back(&root);
  while (!stack.empty()) {
    view::Node& node = *stack.back();
    stack.pop_back();
    // Children are queued before the checks below, so a node skipped by continue still has its
    // subtree visited.
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
      if (*child) stack.push_back(child->get());

    const view::SizeAnimSpec* spec = node.rare ? (node.rare->size_anim ? &*node.rare->size_anim : nullptr) : nullptr;
    if (spec == nullptr) continue;
    Dimension& width = node.style.size.width;
    Dimension& height = node.style.size.height;
    // Both axes must be in pixels. A skipped node does not stamp its slot, so unless another node
    // uses the key, its entry is erased and a later return to pixels starts without animation.
    if (!is_px(width) || !is_px(height)) continue;
    const SizeF target{width.value, height.value};

    auto [it, created] = registry.entries_.try_emplace(spec->key);
    auto& slot = it->second;
    if (slot.seen_frame != frame) {
      slot.seen_frame = frame;
      ++distinct_seen;
    }
    SizeAnimEntry& entry = slot.entry;
    // A new entry starts and ends at the target with no duration, so the first size appears at
    // once.
    if (created) entry = {target, target, spec->easing, now, Duration::zero()};
    // The comparison is with the previous target, not the size on screen. If width goes from 100
    // to 200 and the target returns to 100 at 150, the new run goes from 150 to 100.
    if (!plat::base::same_bits(entry.to.width, target.width) || !plat::base::same_bits(entry.to.height, target.height)) {
      // Continue from the size on screen, with a full duration.
      entry = {entry.value(now), target, spec->easing, now, spec->duration};
    }
    const bool done = entry.done(now);
    const SizeF shown = done ? entry.to : entry.value(now);
    // This replaces the target in the style, so the next call needs the real target set again or
    // it will read the shown size as a new one.
    width = plat::flexgrid::px(shown.width);
    height = plat::flexgrid::px(shown.height);
    if (!done) animating = true;
  }

  // With duplicated keys only the count of distinct keys tells whether an
  // entry went stale.
  if (registry.entries_.size() != distinct_seen)
    std::erase_if(registry.entries_, [&](const auto& kv) { return kv.second.seen_frame != frame; });
  return animating;
}

}  // namespace nivora_compositor::anim
