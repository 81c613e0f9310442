// The result of one layout computation: an absolute rectangle per node, in
// the pixels of the window surface, keyed by the node's layout key.
//
// The entries sit in one array in insertion order (the pre-order in which a
// layout is flattened), indexed by a flat open-addressing hash table. The frame
// pipeline recycles one map from frame to frame, so a steady frame neither
// allocates nor rehashes, and `limpiar` gives most of the storage back after a
// frame with far fewer nodes. Keys are any 64-bit values (layout-tree ids, or
// the synthetic keys that spliced memo content uses).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "plat/flexgrid/tree.hpp"

namespace nivora_layout {

using NodeId = plat::flexgrid::NodeId;

// x/y absolute (the root's corner is its own position), w/h its size.
struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

class ComputedLayout {
 public:
  ComputedLayout() = default;

  // Copy of the node's rectangle; none when the node was not flattened into
  // this map since it was last emptied.
  [[nodiscard]] std::optional<Rect> get(NodeId node) const noexcept;
  // get(node) for a caller that reads the nodes in about the order they were
  // inserted (a layout flattened in pre-order, painted in pre-order): `cursor`
  // is where it expects the node, starting at 0. A node found there costs no
  // hash lookup and reads the rectangles in memory order, which on large trees
  // saves a cache miss per node; any other is looked up. Either way the cursor
  // moves past the node found.
  [[nodiscard]] std::optional<Rect> get_in_order(NodeId node, std::size_t& cursor) const noexcept {
    if (cursor < entries_.size() && entries_[cursor].key == node.value) return entries_[cursor++].rect;
    const Entry* e = find(node.value);
    if (e == nullptr) return std::nullopt;
    cursor = static_cast<std::size_t>(e - entries_.data()) + 1;
    return e->rect;
  }
  [[nodiscard]] bool contains(NodeId node) const noexcept { return find(node.value) != nullptr; }
  // Inserts or replaces.
  void insert(NodeId node, Rect rect);
  // insert(node, rect) for a caller rewriting nodes in the order they were
  // inserted, with `cursor` as in get_in_order: a node found there is
  // replaced without a hash lookup.
  void insert_in_order(NodeId node, Rect rect, std::size_t& cursor) {
    if (cursor < entries_.size() && entries_[cursor].key == node.value) {
      stamp_.reset();
      entries_[cursor++].rect = rect;
      return;
    }
    insert(node, rect);
    const Entry* e = find(node.value);
    cursor = static_cast<std::size_t>(e - entries_.data()) + 1;
  }

  // Removes every entry. Storage is kept, unless it could hold more than four
  // times max(entries, 1): then it shrinks to hold max(entries, 2 × that).
  void limpiar();

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  // Entries it can hold without growing.
  [[nodiscard]] std::size_t capacity() const noexcept;
  // Makes room for at least `entries` without growing.
  void reserve(std::size_t entries);

  // Which computation filled the map: a tree's instance number, its layout
  // revision and the root. Any change to the entries forgets it.
  struct Stamp {
    std::uint64_t tree = 0, revision = 0, root = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  [[nodiscard]] const std::optional<Stamp>& stamp() const noexcept { return stamp_; }
  void set_stamp(Stamp stamp) noexcept { stamp_ = stamp; }

  // Visits every entry (in no particular order).
  template <class F>
  void for_each(F&& f) const {
    for (const Entry& e : entries_) f(NodeId{e.key}, e.rect);
  }

 private:
  struct Entry {
    std::uint64_t key = 0;
    Rect rect{};
  };
  static constexpr std::uint32_t kFree = 0xffffffffU;
  [[nodiscard]] const Entry* find(std::uint64_t key) const noexcept;
  void rehash(std::size_t slot_count);
  void place(std::uint32_t entry);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // an index into entries_, or kFree
  std::optional<Stamp> stamp_;
};

}  // namespace nivora_layout
