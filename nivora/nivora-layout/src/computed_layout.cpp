#include "nivora_layout/computed_layout.hpp"

#include <algorithm>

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

const ComputedLayout::Slot* ComputedLayout::find(std::uint64_t key) const noexcept {
  if (slots_.empty()) return nullptr;
  const std::size_t n = slots_.size();
  for (std::size_t i = home(key, n);; i = i + 1 == n ? 0 : i + 1) {
    const Slot& s = slots_[i];
    if (!s.used) return nullptr;
    if (s.key == key) return &s;
  }
}

std::optional<Rect> ComputedLayout::get(NodeId node) const noexcept {
  const Slot* s = find(node.value);
  if (s == nullptr) return std::nullopt;
  return s->rect;
}

void ComputedLayout::rehash(std::size_t slot_count) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slot_count, Slot{});
  count_ = 0;
  for (const Slot& s : old)
    if (s.used) insert(NodeId{s.key}, s.rect);
}

std::size_t ComputedLayout::capacity() const noexcept { return capacity_of(slots_.size()); }

void ComputedLayout::reserve(std::size_t entries) {
  if (entries > capacity()) rehash(slots_for(entries));
}

void ComputedLayout::insert(NodeId node, Rect rect) {
  stamp_.reset();
  if (count_ + 1 > capacity()) rehash(slots_for(std::max<std::size_t>(count_ + 1, 2 * count_)));
  const std::size_t n = slots_.size();
  for (std::size_t i = home(node.value, n);; i = i + 1 == n ? 0 : i + 1) {
    Slot& s = slots_[i];
    if (!s.used) {
      s = {node.value, rect, true};
      ++count_;
      return;
    }
    if (s.key == node.value) {
      s.rect = rect;
      return;
    }
  }
}

void ComputedLayout::limpiar() {
  stamp_.reset();
  const std::size_t n = std::max<std::size_t>(count_, 1);
  if (capacity() > 4 * n) {
    slots_.assign(slots_for(std::max(count_, 2 * n)), Slot{});
    slots_.shrink_to_fit();
    count_ = 0;
    return;
  }
  std::fill(slots_.begin(), slots_.end(), Slot{});
  count_ = 0;
}

}  // namespace nivora_layout
