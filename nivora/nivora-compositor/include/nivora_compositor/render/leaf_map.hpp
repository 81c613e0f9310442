// LeafMap<T>: the per-leaf maps of a mount (layout key → text measure or
// intrinsic size).
//
// Open addressing with linear probing over a power-of-two table. `clear`
// keeps the table and the values in it: the next frame's mount assigns into
// the same slots, so strings and lists reuse their storage and a steady frame
// does not allocate. Keys and values sit in two parallel lists: probing and
// clearing read only the small key records, and a large tree's value records
// (hundreds of bytes each) are touched once per lookup instead of once per
// probe. Lookups stay on the UI thread.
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
    const std::size_t i = index_of(key);
    return i == kAbsent ? nullptr : &values_[i];
  }
  [[nodiscard]] T* find(Key key) noexcept {
    const std::size_t i = index_of(key);
    return i == kAbsent ? nullptr : &values_[i];
  }
  [[nodiscard]] bool contains(Key key) const noexcept { return find(key) != nullptr; }

  // The value under `key` for writing: the existing one, or a slot whose old
  // content (kept from before `clear`) the caller overwrites.
  [[nodiscard]] T& slot(Key key) {
    if ((count_ + 1) * 4 > keys_.size() * 3) rehash(keys_.empty() ? 16 : keys_.size() * 2);
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t i = home(key.value) & mask;; i = (i + 1) & mask) {
      KeySlot& k = keys_[i];
      if (!k.used) {
        k.used = true;
        k.key = key.value;
        ++count_;
        return values_[i];
      }
      if (k.key == key.value) return values_[i];
    }
  }
  void insert_or_assign(Key key, T value) { slot(key) = std::move(value); }

  // Forgets every entry; the table and the values' storage stay.
  void clear() noexcept {
    for (KeySlot& k : keys_) k.used = false;
    count_ = 0;
  }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] bool empty() const noexcept { return count_ == 0; }

  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i].used) f(Key{keys_[i].key}, values_[i]);
  }
  template <class F>
  void for_each(F&& f) {
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i].used) f(Key{keys_[i].key}, values_[i]);
  }

 private:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  [[nodiscard]] std::size_t index_of(Key key) const noexcept {
    if (count_ == 0) return kAbsent;
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t i = home(key.value) & mask;; i = (i + 1) & mask) {
      const KeySlot& k = keys_[i];
      if (!k.used) return kAbsent;
      if (k.key == key.value) return i;
    }
  }

  struct KeySlot {
    std::uint64_t key = 0;
    bool used = false;
  };
  // A layout key is its node's slot in the layout tree (low half) and the
  // slot's generation (high half). Keys of one generation keep the order of
  // their slots, which is the order the mount finishes nodes in: a large
  // tree's entries are then written and read front to back rather than at
  // random, one cache miss each. Slots are distinct, so keys sharing a home
  // come from slots a multiple of the table size apart, and the probing they
  // cost stays within the number of layout nodes.
  static std::size_t home(std::uint64_t k) noexcept {
    return static_cast<std::size_t>((k & 0xffff'ffffULL) + (k >> 32) * 0x9e37'79b9'7f4a'7c15ULL);
  }
  void rehash(std::size_t slot_count) {
    std::vector<KeySlot> old_keys = std::move(keys_);
    std::vector<T> old_values = std::move(values_);
    keys_.clear();
    values_.clear();
    keys_.resize(std::bit_ceil(slot_count));
    values_.resize(keys_.size());
    count_ = 0;
    for (std::size_t i = 0; i < old_keys.size(); ++i)
      if (old_keys[i].used) slot(Key{old_keys[i].key}) = std::move(old_values[i]);
  }

  std::vector<KeySlot> keys_;
  std::vector<T> values_;  // values_[i] belongs to keys_[i]
  std::size_t count_ = 0;
};

}  // namespace nivora_compositor::render
