// A persistent rope of UTF-8 text with character and line indexing.
//
// The text is held in chunks of about 1 KiB at the leaves of a balanced tree
// whose nodes record, for their subtree, the number of bytes, characters
// (Unicode scalar values), line breaks and LF characters. Every index
// conversion and every edit walks one or two root-to-leaf paths: O(log n)
// plus the length of the inserted text. Only `text`, `slice`, `slice_bytes`
// and `line` copy text, and only what they return.
//
// Line breaks: LF, the pair CR LF (one break), a lone CR, VT, FF, NEL (U+0085),
// LS (U+2028) and PS (U+2029). A CR and the LF after it always sit in the same
// chunk, so every count is exact whatever the edit that brought them together
// or apart. Lines are numbered from 0; there is one line more than breaks.
// LF rows (`byte_to_lf_row`, `lf_row_to_byte`) count LF characters only, as
// parsers that report rows and byte columns do.
//
// Values: a copy shares every node with the original and costs one reference
// count; an edit copies only the nodes on its paths, so copies stay
// independent. A rope may be read from several threads at once; one rope
// value is edited by one thread at a time.
//
// Contract: texts handed in must be valid UTF-8, and indices must lie inside
// the text (character indices up to `len_chars`, byte offsets up to
// `len_bytes` on character boundaries, lines up to `len_lines`). A violation
// is a fault of the caller and stops the program: callers that take indices
// from outside clamp them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::rope {

// Counts of a piece of text.
struct Metrics {
  std::size_t bytes = 0;
  std::size_t chars = 0;
  std::size_t breaks = 0;  // line breaks; a CR LF pair counts once
  std::size_t lfs = 0;     // LF characters

  friend bool operator==(const Metrics&, const Metrics&) = default;
  Metrics& operator+=(const Metrics& other) noexcept {
    bytes += other.bytes;
    chars += other.chars;
    breaks += other.breaks;
    lfs += other.lfs;
    return *this;
  }
  Metrics& operator-=(const Metrics& other) noexcept {
    bytes -= other.bytes;
    chars -= other.chars;
    breaks -= other.breaks;
    lfs -= other.lfs;
    return *this;
  }
};

// The first line break (one of those above) that starts at or after byte
// `from` of a piece of text: where it starts and its length in bytes, or
// {text.size(), 0} when none does. A CR that ends the piece is a break of
// one byte (a rope's chunks never part CR LF).
struct Break {
  std::size_t at = 0;
  std::size_t length = 0;
};
[[nodiscard]] Break next_break(std::string_view text, std::size_t from) noexcept;

namespace detail {
struct Node;
struct Leaf;
}  // namespace detail

class Rope {
 public:
  // Upper bound of a chunk in bytes.
  static constexpr std::size_t kMaxChunk = 1024;

  Rope();
  explicit Rope(std::string_view text);

  [[nodiscard]] std::size_t len_bytes() const noexcept;
  [[nodiscard]] std::size_t len_chars() const noexcept;
  [[nodiscard]] std::size_t len_breaks() const noexcept;
  [[nodiscard]] std::size_t len_lines() const noexcept { return len_breaks() + 1; }
  [[nodiscard]] std::size_t len_lfs() const noexcept;

  [[nodiscard]] std::string text() const;
  // Characters [from, to), from <= to <= len_chars().
  [[nodiscard]] std::string slice(std::size_t from, std::size_t to) const;
  // Bytes [from, to), both character boundaries.
  [[nodiscard]] std::string slice_bytes(std::size_t from, std::size_t to) const;
  // Line n (< len_lines()) with the break that ends it; the last line has none.
  [[nodiscard]] std::string line(std::size_t n) const;
  // The character at index i < len_chars().
  [[nodiscard]] char32_t char_at(std::size_t i) const;

  // Inserts valid UTF-8 at character index i <= len_chars().
  void insert(std::size_t i, std::string_view text);
  // Removes the characters [from, to), from <= to <= len_chars().
  void remove(std::size_t from, std::size_t to);

  [[nodiscard]] std::size_t char_to_byte(std::size_t i) const;
  // Byte offset b (a character boundary, <= len_bytes()) to a character index.
  [[nodiscard]] std::size_t byte_to_char(std::size_t b) const;
  // The line holding character index i <= len_chars(): the number of breaks
  // that end at or before i (a position between CR and LF is on the CR's line).
  [[nodiscard]] std::size_t char_to_line(std::size_t i) const;
  // First character of line n <= len_lines(); n == len_lines() gives len_chars().
  [[nodiscard]] std::size_t line_to_char(std::size_t n) const;
  // First byte of line n <= len_lines(); n == len_lines() gives len_bytes().
  [[nodiscard]] std::size_t line_to_byte(std::size_t n) const;
  // Number of LF characters in the bytes before b <= len_bytes().
  [[nodiscard]] std::size_t byte_to_lf_row(std::size_t b) const;
  // Byte just after the r-th LF, r <= len_lfs(); row 0 starts at byte 0.
  [[nodiscard]] std::size_t lf_row_to_byte(std::size_t r) const;

  // The chunk holding byte b <= len_bytes() (the last chunk for the end) and
  // the offset of its first byte; an empty text has one empty chunk.
  struct ChunkAt {
    std::string_view text;
    std::size_t start = 0;
  };
  [[nodiscard]] ChunkAt chunk_at_byte(std::size_t b) const;

  // The chunks in text order; valid while the rope value they came from lives
  // unchanged.
  class ChunkIterator;
  class Chunks;
  [[nodiscard]] Chunks chunks() const;

  // The lines from line `first` on, each with its break; the last line (maybe
  // empty) is always produced, so a full walk yields len_lines() strings.
  class Lines;
  [[nodiscard]] Lines lines(std::size_t first = 0) const;

  // Checks every structural promise (counts, equal depth of leaves, chunk
  // sizes and fan-out within bounds below the root, CR LF pairs, UTF-8 of
  // chunks); for tests.
  [[nodiscard]] bool is_well_formed() const;

 private:
  std::shared_ptr<const detail::Node> root_;
  void splice(std::size_t from, std::size_t to, std::string_view text);
};

class Rope::ChunkIterator {
 public:
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  ChunkIterator() = default;
  [[nodiscard]] std::string_view operator*() const noexcept;
  ChunkIterator& operator++();
  void operator++(int) { ++*this; }
  [[nodiscard]] bool operator==(const ChunkIterator& other) const noexcept { return leaf_ == other.leaf_; }

 private:
  friend class Rope;
  explicit ChunkIterator(const detail::Node* root);
  void descend(const detail::Node* node);
  struct Frame {
    const detail::Node* branch;
    std::size_t next;
  };
  std::vector<Frame> stack_;
  const detail::Leaf* leaf_ = nullptr;
};

class Rope::Chunks {
 public:
  [[nodiscard]] ChunkIterator begin() const;
  [[nodiscard]] ChunkIterator end() const { return {}; }

 private:
  friend class Rope;
  explicit Chunks(std::shared_ptr<const detail::Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const detail::Node> root_;
};

class Rope::Lines {
 public:
  // The next line into `out`; false once every line has been produced.
  bool next(std::string& out);

 private:
  friend class Rope;
  Lines(std::shared_ptr<const detail::Node> root, std::size_t first_byte);
  std::shared_ptr<const detail::Node> root_;  // keeps the chunks alive
  ChunkIterator chunk_;
  std::size_t offset_ = 0;  // within the current chunk
  bool done_ = false;
};

}  // namespace plat::rope
