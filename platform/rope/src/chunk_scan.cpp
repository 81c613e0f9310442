// Scans of one chunk, eight bytes at a time where they can be: a chunk is read
// on every lookup, so these loops decide the cost of a lookup.
#include <bit>
#include <cstdint>
#include <cstring>

#include "node.hpp"
#include "plat/base/invariant.hpp"

namespace plat::rope::detail {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

inline unsigned char byte_at(std::string_view s, std::size_t i) noexcept { return static_cast<unsigned char>(s[i]); }

inline std::uint64_t load(std::string_view s, std::size_t i) noexcept {
  std::uint64_t w;
  std::memcpy(&w, s.data() + i, sizeof w);
  return w;
}

// Number of high bits set in a word masked with kHigh. A multiply sums the
// bytes into the top one; the build targets plain x86-64, where popcount is a
// library call.
inline std::size_t count_high_bits(std::uint64_t masked) noexcept {
  return static_cast<std::size_t>(((masked >> 7) * kOnes) >> 56);
}

// Bytes of a word that start a character (are not 0b10xxxxxx).
inline std::size_t char_starts(std::uint64_t w) noexcept { return 8 - count_high_bits(w & ~(w << 1) & kHigh); }

// The high bit of the bytes of the word below n (n <= 128), or equal to v. A
// borrow can also mark bytes above the first such byte, never below it: the
// lowest mark is exact.
inline std::uint64_t bytes_below(std::uint64_t w, std::uint64_t n) noexcept { return (w - kOnes * n) & ~w & kHigh; }
inline std::uint64_t bytes_equal(std::uint64_t w, std::uint64_t v) noexcept { return bytes_below(w ^ (kOnes * v), 1); }

// The bytes of a word that may begin a line break (LF VT FF CR below 0x0E,
// NEL from 0xC2, LS and PS from 0xE2), marked as above.
inline std::uint64_t break_starts(std::uint64_t w) noexcept {
  return bytes_below(w, 0x0E) | bytes_equal(w, 0xC2) | bytes_equal(w, 0xE2);
}
inline bool may_hold_break(std::uint64_t w) noexcept { return break_starts(w) != 0; }

inline std::size_t count_lf(std::uint64_t w) noexcept {
  const std::uint64_t t = w ^ (kOnes * '\n');
  // High bit set exactly in the zero bytes of t.
  const std::uint64_t zero = ~(((t & ~kHigh) + ~kHigh) | t | ~kHigh);
  return count_high_bits(zero);
}

// Whether a break ends within [i, ...) at byte i: 1 when a break starts at i
// and is counted there (a CR followed by LF is left to its LF).
inline std::size_t counted_break_at(std::string_view s, std::size_t i) noexcept {
  const unsigned char c = byte_at(s, i);
  if (c > 0x0D && c != 0xC2 && c != 0xE2) return 0;
  if (c == 0x0D && i + 1 < s.size() && s[i + 1] == '\n') return 0;
  return break_length_at(s, i) != 0 ? 1 : 0;
}

}  // namespace

void ChunkText::assign(std::string_view text) noexcept {
  INVARIANT(text.size() <= data_.size(), "rope: a chunk holds at most kMaxChunk bytes");
  if (!text.empty()) std::memcpy(data_.data(), text.data(), text.size());
  size_ = static_cast<std::uint16_t>(text.size());
}

void ChunkText::replace(std::size_t at, std::size_t count, std::string_view text) noexcept {
  const std::size_t size = size_ - count + text.size();
  INVARIANT(at + count <= size_ && size <= data_.size(), "rope: a chunk edit that fits the chunk");
  std::memmove(data_.data() + at + text.size(), data_.data() + at + count, size_ - at - count);
  if (!text.empty()) std::memcpy(data_.data() + at, text.data(), text.size());
  size_ = static_cast<std::uint16_t>(size);
}

std::size_t break_length_at(std::string_view s, std::size_t i) noexcept {
  switch (byte_at(s, i)) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
      return 1;
    case 0x0D:
      return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    case 0xC2:
      return i + 1 < s.size() && byte_at(s, i + 1) == 0x85 ? 2 : 0;
    case 0xE2:
      return i + 2 < s.size() && byte_at(s, i + 1) == 0x80 && (byte_at(s, i + 2) | 1) == 0xA9 ? 3 : 0;
    default:
      return 0;
  }
}

Metrics measure(std::string_view s) noexcept {
  Metrics m;
  m.bytes = s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    const std::uint64_t w = load(s, i);
    m.chars += char_starts(w);
    m.lfs += count_lf(w);
    if (may_hold_break(w)) {
      for (std::size_t k = i; k < i + 8; ++k) m.breaks += counted_break_at(s, k);
    }
  }
  for (; i < s.size(); ++i) {
    m.chars += !is_continuation(s[i]);
    m.lfs += s[i] == '\n';
    m.breaks += counted_break_at(s, i);
  }
  return m;
}

std::size_t char_to_byte_in(std::string_view s, std::size_t chars, std::size_t ci) noexcept {
  if (chars == s.size() || ci == 0) return ci;  // all ASCII
  if (ci >= chars) return s.size();
  std::size_t seen = 0, b = 0;
  // Skip whole words whose character starts all come before the one sought.
  for (; b + 8 <= s.size(); b += 8) {
    const std::size_t n = char_starts(load(s, b));
    if (seen + n > ci) break;
    seen += n;
  }
  for (; b < s.size(); ++b) {
    if (!is_continuation(s[b])) {
      if (seen == ci) return b;
      ++seen;
    }
  }
  return s.size();
}

std::size_t chars_in(std::string_view s, std::size_t b) noexcept {
  std::size_t n = 0, i = 0;
  for (; i + 8 <= b; i += 8) n += char_starts(load(s, i));
  for (; i < b; ++i) n += !is_continuation(s[i]);
  return n;
}

std::size_t breaks_before(std::string_view s, std::size_t b) noexcept {
  std::size_t n = 0, i = 0;
  for (; i + 8 <= b; i += 8) {
    if (!may_hold_break(load(s, i))) continue;
    for (std::size_t k = i; k < i + 8; ++k) n += counted_break_at(s, k);
  }
  // A CR whose LF lies at or after b is a break that has not ended yet: the
  // CR rule looks at the byte after it whatever b is.
  for (; i < b; ++i) n += counted_break_at(s, i);
  return n;
}

std::size_t after_break(std::string_view s, std::size_t k) noexcept {
  std::size_t seen = 0;
  for (Break b = next_break(s, 0); b.length != 0; b = next_break(s, b.at + b.length)) {
    if (++seen == k) return b.at + b.length;
  }
  return s.size();
}

std::size_t after_lf(std::string_view s, std::size_t k) noexcept {
  std::size_t seen = 0;
  const char* p = s.data();
  const char* end = s.data() + s.size();
  while (p < end) {
    const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    p = static_cast<const char*>(hit) + 1;
    if (++seen == k) return static_cast<std::size_t>(p - s.data());
  }
  return s.size();
}

}  // namespace plat::rope::detail

namespace plat::rope {

Break next_break(std::string_view s, std::size_t i) noexcept {
  while (i < s.size()) {
    if (i + 8 <= s.size()) {
      // Straight to the first byte of the word that may begin a break: byte
      // k of the word in its bits 8k to 8k + 7.
      std::uint64_t w = detail::load(s, i);
      if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
      const std::uint64_t starts = detail::break_starts(w);
      if (starts == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(starts)) / 8;
    }
    if (const std::size_t length = detail::break_length_at(s, i)) return {i, length};
    ++i;
  }
  return {s.size(), 0};
}

}  // namespace plat::rope
