// What the tree comparison reads of the tree-sitter runtime's own data, which
// its public calls do not hand out: the fields of a subtree and the path a
// tree cursor keeps. The layout is that of the runtime 0.20.7 (a later
// runtime lays both out otherwise). This is compiled only where the build
// found that version of the runtime when it was configured
// (HIGHLIGHT_READS_RUNTIME_DATA, set by this library's CMakeLists.txt);
// elsewhere the comparison uses the public calls alone. Even so, the library
// loaded at run time may be another one: `runtime_layout_holds` checks the
// layout against the public calls on a real tree before anything relies on
// it.
#pragma once

#if !HIGHLIGHT_READS_RUNTIME_DATA
#error "the runtime's own data is read only where the build found the runtime laid out as below"
#endif

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nivora_widget_text_editor_core::highlight::detalle {

// A stretch of text as the runtime measures it: bytes, and the rows and
// columns it spans (columns of its last row when it spans some rows).
struct TextLength {
  std::uint32_t bytes = 0;
  TSPoint extent{};
};

// `a` followed by `b`.
[[nodiscard]] inline TextLength operator+(TextLength a, TextLength b) {
  const TSPoint extent = b.extent.row > 0 ? TSPoint{a.extent.row + b.extent.row, b.extent.column}
                                          : TSPoint{a.extent.row, a.extent.column + b.extent.column};
  return {a.bytes + b.bytes, extent};
}

// One subtree as its parent keeps it: a value of one pointer's width, either
// a small leaf stored in place whole (lowest bit set) or a pointer to data
// shared by every tree that holds the subtree, with its children's values
// right before it. Two places that hold the same value hold the same
// subtree, and everything under it.
class RuntimeSubtree {
 public:
  explicit RuntimeSubtree(std::uint64_t value) : value_(value) {}
  // The value kept at `slot`, where a parent keeps a child (a node's id).
  [[nodiscard]] static RuntimeSubtree at(const void* slot) {
    std::uint64_t value = 0;
    std::memcpy(&value, slot, sizeof value);
    return RuntimeSubtree(value);
  }

  [[nodiscard]] std::uint64_t value() const { return value_; }
  [[nodiscard]] bool stored_in_place() const { return (value_ & 1U) != 0; }
  [[nodiscard]] bool visible() const { return flag(kInPlaceVisible, kVisible); }
  [[nodiscard]] bool extra() const { return flag(kInPlaceExtra, kExtra); }
  [[nodiscard]] std::uint32_t child_count() const { return stored_in_place() ? 0 : read<std::uint16_t>(36); }
  // Children shown by a cursor, through hidden ones: 0 without children.
  [[nodiscard]] std::uint32_t visible_child_count() const { return child_count() == 0 ? 0 : read<std::uint32_t>(48); }
  // 0 for a production whose children take no alias and no field name.
  [[nodiscard]] std::uint16_t production_id() const { return child_count() == 0 ? 0 : read<std::uint16_t>(66); }
  [[nodiscard]] TextLength padding() const {
    if (stored_in_place()) {
      return {byte(6), TSPoint{static_cast<std::uint32_t>(byte(5) & 0xFU), byte(4)}};
    }
    return read_length(4);
  }
  [[nodiscard]] TextLength size() const {
    if (stored_in_place()) return {byte(7), TSPoint{0, byte(7)}};
    return read_length(16);
  }
  // Where the values of the children are kept (child_count of them).
  [[nodiscard]] const std::uint64_t* children() const {
    if (stored_in_place()) return nullptr;
    return reinterpret_cast<const std::uint64_t*>(data()) - child_count();
  }
  // Asks the processor to fetch the data early, for a walk that is about to
  // read it.
  void prefetch() const {
    if (stored_in_place()) return;
    // The fields read span the cache lines from a pair of children's values
    // before the data to the production's number.
    __builtin_prefetch(data() - 2 * sizeof(std::uint64_t));
    __builtin_prefetch(data() + 66);
  }

 private:
  static constexpr unsigned kInPlaceVisible = 1;  // bits of the first byte of a leaf stored in place
  static constexpr unsigned kInPlaceExtra = 3;
  static constexpr unsigned kVisible = 0;  // bits of the flags at byte 42 of shared data
  static constexpr unsigned kExtra = 2;

  [[nodiscard]] const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(value_); }
  // Byte `at` of a leaf stored in place (little-endian: byte 0 holds the flags).
  [[nodiscard]] std::uint32_t byte(unsigned at) const {
    return static_cast<std::uint32_t>((value_ >> (8 * at)) & 0xFFU);
  }
  template <class T>
  [[nodiscard]] T read(unsigned at) const {
    T out;
    std::memcpy(&out, data() + at, sizeof out);
    return out;
  }
  [[nodiscard]] TextLength read_length(unsigned at) const {
    return {read<std::uint32_t>(at), TSPoint{read<std::uint32_t>(at + 4), read<std::uint32_t>(at + 8)}};
  }
  [[nodiscard]] bool flag(unsigned in_place, unsigned shared) const {
    if (stored_in_place()) return ((value_ >> in_place) & 1U) != 0;
    return ((read<std::uint16_t>(42) >> shared) & 1U) != 0;
  }

  std::uint64_t value_;
};

// One step of a cursor's path: where the parent keeps the node, where the
// node begins, and its index among the parent's children (and among those
// that are no extra, for a parent whose production gives aliases; 0
// otherwise).
struct CursorEntry {
  const std::uint64_t* slot;
  TextLength position;
  std::uint32_t child_index;
  std::uint32_t structural_child_index;
};

// The path a cursor keeps in place of its public fields: the nodes from the
// one it was made at down to the current one, hidden nodes included, in
// storage of `capacity` entries.
struct CursorPath {
  CursorEntry* entries;
  std::uint32_t size;
  std::uint32_t capacity;
};
static_assert(sizeof(void*) + sizeof(CursorPath) == sizeof(TSTreeCursor),
              "the runtime keeps a cursor's tree and path in its public fields");

[[nodiscard]] inline CursorPath path_of(const TSTreeCursor& cursor) {
  CursorPath path{};
  std::memcpy(&path, reinterpret_cast<const unsigned char*>(&cursor) + sizeof(void*), sizeof path);
  return path;
}

// Cuts the cursor's path to its first `size` entries, or grows it back over
// entries written in its storage.
inline void set_path_size(TSTreeCursor& cursor, std::uint32_t size) {
  std::memcpy(reinterpret_cast<unsigned char*>(&cursor) + sizeof(void*) + offsetof(CursorPath, size), &size,
              sizeof size);
}

// Whether the runtime's data reads as laid out above in the tree of `root`:
// the cursor's path, the children subtrees keep and their fields agree with
// the public calls. Nothing is read through a pointer of the runtime's data
// before the public calls have vouched for it: the cursor's words before its
// path, a slot before the subtree in it, a subtree's children before a slot
// among them.
[[nodiscard]] bool runtime_layout_holds(TSNode root);

// Whether `subtree` keeps its children right before its data and `slot` is
// its child number `index` there. The pointers are compared first, and the
// count of children is read from the data only when the slot lies below it
// whole slots apart, no further than a count can reach.
[[nodiscard]] bool keeps_child_at(RuntimeSubtree subtree, const std::uint64_t* slot, std::uint32_t index);

}  // namespace nivora_widget_text_editor_core::highlight::detalle
