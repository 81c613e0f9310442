#include "nivora_layout/computed_layout.hpp"

#include <algorithm>

#include "plat/base/invariant.hpp"

namespace nivora_layout {

namespace {

// SplitMix64's finaliser: ids differ mostly in their low bits.
std::uint64_t mix(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Entries a table of `slots` holds: a load of at most 1/2, and always one
// free slot so that a probe for an absent key ends. Painting and hashing look
// every node up every frame; at a higher load, linear probing walks long
// runs of occupied slots for each lookup.
std::size_t capacity_of(std::size_t slots) { return slots == 0 ? 0 : std::min(slots - 1, slots / 2); }

std::size_t slots_for(std::size_t entries) {
  if (entries == 0) return 0;
  std::size_t slots = 2 * entries + 1;
  while (capacity_of(slots) < entries) ++slots;
  return slots;
}

// Home slot of a key in a table of any size (multiply-shift range reduction).
std::size_t home(std::uint64_t key, std::size_t slots) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(mix(key)) * slots) >> 64);
}

}  // namespace

const ComputedLayout::Entry* ComputedLayout::find(std::uint64_t key) const noexcept {
  if (slots_.empty()) return nullptr;
  const std::size_t n = slots_.size();
  for (std::size_t i = home(key, n);; i = i + 1 == n ? 0 : i + 1) {
    const std::uint32_t e = slots_[i];
    if (e == kFree) return nullptr;
    if (entries_[e].key == key) return &entries_[e];
  }
}

std::optional<Rect> ComputedLayout::get(NodeId node) const noexcept {
  const Entry* e = find(node.value);
  if (e == nullptr) return std::nullopt;
  return e->rect;
}

void ComputedLayout::place(std::uint32_t entry) {
  const std::size_t n = slots_.size();
  std::size_t i = home(entries_[entry].key, n);
  while (slots_[i] != kFree) i = i + 1 == n ? 0 : i + 1;
  slots_[i] = entry;
}

void ComputedLayout::rehash(std::size_t slot_count) {
  slots_.assign(slot_count, kFree);
  for (std::size_t e = 0; e < entries_.size(); ++e) place(static_cast<std::uint32_t>(e));
}

std::size_t ComputedLayout::capacity() const noexcept { return capacity_of(slots_.size()); }

void ComputedLayout::reserve(std::size_t entries) {
  if (entries > capacity()) rehash(slots_for(entries));
  entries_.reserve(entries);
}

void ComputedLayout::insert(NodeId node, Rect rect) {
  stamp_.reset();
  if (Entry* e = const_cast<Entry*>(find(node.value))) {
    e->rect = rect;
    return;
  }
  const std::size_t count = entries_.size();
  INVARIANT(count < kFree, "layout entries fit their 32-bit index");
  entries_.push_back({node.value, rect});
  if (count + 1 > capacity()) {
    rehash(slots_for(std::max<std::size_t>(count + 1, 2 * count)));
  } else {
    place(static_cast<std::uint32_t>(count));
  }
}

void ComputedLayout::limpiar() {
  stamp_.reset();
  const std::size_t n = std::max<std::size_t>(entries_.size(), 1);
  if (capacity() > 4 * n) {
    const std::size_t keep = std::max(entries_.size(), 2 * n);
    slots_.assign(slots_for(keep), kFree);
    slots_.shrink_to_fit();
    entries_ = {};
    entries_.reserve(keep);
    return;
  }
  std::fill(slots_.begin(), slots_.end(), kFree);
  entries_.clear();
}

}  // namespace nivora_layout
