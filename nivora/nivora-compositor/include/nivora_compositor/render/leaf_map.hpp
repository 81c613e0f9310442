// LeafMap<T>: the per-leaf maps of a mount (layout key → text measure or
// intrinsic size).
//
// Open addressing with linear probing over a power-of-two table. `clear`
// keeps the table and the values in it: the next frame's mount assigns into
// the same slots, so strings and lists reuse their storage and a steady frame
// does not allocate. Lookups stay on the UI thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "plat/flexgrid/tree.hpp"

namespace nivora_compositor::render {

template <class T>
class LeafMap {
 public:
  using Key = plat::flexgrid::NodeId;

  [[nodiscard]] const T* find(Key key) const noexcept {
    if (count_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key.value) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key.value) return &s.value;
    }
  }
  [[nodiscard]] bool contains(Key key) const noexcept { return find(key) != nullptr; }

  // The value under `key` for writing: the existing one, or a slot whose old
  // content (kept from before `clear`) the caller overwrites.
  [[nodiscard]] T& slot(Key key) {
    if ((count_ + 1) * 4 > slots_.size() * 3) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key.value) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used) {
        s.used = true;
        s.key = key.value;
        ++count_;
        return s.value;
      }
      if (s.key == key.value) return s.value;
    }
  }
  void insert_or_assign(Key key, T value) { slot(key) = std::move(value); }

  // Forgets every entry; the table and the values' storage stay.
  void clear() noexcept {
    for (Slot& s : slots_) s.used = false;
    count_ = 0;
  }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] bool empty() const noexcept { return count_ == 0; }

  template <class F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_)
      if (s.used) f(Key{s.key}, s.value);
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    bool used = false;
    T value{};
  };
  // Layout keys differ mostly in their low bits; spread them.
  static std::size_t home(std::uint64_t k) noexcept {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
  }
  void rehash(std::size_t slot_count) {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(std::bit_ceil(slot_count));
    count_ = 0;
    for (Slot& s : old)
      if (s.used) slot(Key{s.key}) = std::move(s.value);
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace nivora_compositor::render
