// Nodes of the rope and the scans of one chunk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "plat/rope/rope.hpp"

namespace plat::rope::detail {

inline constexpr std::size_t kMaxChildren = 16;
inline constexpr std::size_t kMinChildren = 4;
// Chunks are cut a little under the maximum so that typing into a fresh chunk
// does not split it at once, and merged with a neighbour below the minimum.
inline constexpr std::size_t kTargetChunk = Rope::kMaxChunk - 64;
inline constexpr std::size_t kMinChunk = Rope::kMaxChunk / 4;

struct Node {
  Metrics metrics;
  std::uint8_t height = 0;  // 0 for a leaf; every leaf of a tree has the same depth
};

// The bytes of a chunk, held inside its leaf: a lookup that reaches the leaf
// finds the text in the same block of memory.
class ChunkText {
 public:
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] char operator[](std::size_t i) const noexcept { return data_[i]; }
  [[nodiscard]] char front() const noexcept { return data_[0]; }
  [[nodiscard]] char back() const noexcept { return data_[size_ - 1]; }
  operator std::string_view() const noexcept { return {data_.data(), size_}; }

  void assign(std::string_view text) noexcept;
  // Replaces `count` bytes at `at` by `text`; the result must fit.
  void replace(std::size_t at, std::size_t count, std::string_view text) noexcept;

 private:
  std::uint16_t size_ = 0;
  std::array<char, Rope::kMaxChunk> data_;
};

struct Leaf : Node {
  ChunkText text;
};

// A child's counts sit beside its pointer, so the step down after a scan of
// the counts reads memory that the scan has just brought in.
struct Slot {
  Metrics metrics;
  std::shared_ptr<const Node> node;
};

struct Branch : Node {
  std::uint8_t count = 0;
  std::array<Slot, kMaxChildren> slots{};
};

using NodePtr = std::shared_ptr<const Node>;

inline const Leaf& as_leaf(const Node& n) noexcept { return static_cast<const Leaf&>(n); }
inline const Branch& as_branch(const Node& n) noexcept { return static_cast<const Branch&>(n); }

[[nodiscard]] constexpr bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts of a chunk. A CR at the very end counts as a break: the chunk after
// it never starts with LF.
[[nodiscard]] Metrics measure(std::string_view s) noexcept;

// Byte offset of character index `ci` (<= chars) of a chunk with `chars` characters.
[[nodiscard]] std::size_t char_to_byte_in(std::string_view s, std::size_t chars, std::size_t ci) noexcept;
// Characters in the bytes [0, b).
[[nodiscard]] std::size_t chars_in(std::string_view s, std::size_t b) noexcept;
// Breaks that end at or before byte b.
[[nodiscard]] std::size_t breaks_before(std::string_view s, std::size_t b) noexcept;
// Byte just after the k-th break (1 <= k <= breaks of s).
[[nodiscard]] std::size_t after_break(std::string_view s, std::size_t k) noexcept;
// Byte just after the k-th LF (1 <= k <= LFs of s).
[[nodiscard]] std::size_t after_lf(std::string_view s, std::size_t k) noexcept;
// Length of the break that starts at byte i, or 0 when none starts there.
[[nodiscard]] std::size_t break_length_at(std::string_view s, std::size_t i) noexcept;

}  // namespace plat::rope::detail
