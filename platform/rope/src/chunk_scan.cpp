#include <cstring>

#include "node.hpp"

namespace plat::rope::detail {
namespace {

inline unsigned char byte_at(std::string_view s, std::size_t i) noexcept { return static_cast<unsigned char>(s[i]); }

}  // namespace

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
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = byte_at(s, i);
    m.chars += (b & 0xC0) != 0x80;
    m.lfs += b == 0x0A;
    // Only these lead bytes can start a break; the CR of a CR LF pair is left
    // to the LF that follows it.
    if (b <= 0x0D || b == 0xC2 || b == 0xE2) {
      const std::size_t n = break_length_at(s, i);
      if (n == 2 && b == 0x0D) continue;
      m.breaks += n != 0;
    }
  }
  return m;
}

std::size_t char_to_byte_in(std::string_view s, std::size_t chars, std::size_t ci) noexcept {
  if (chars == s.size() || ci == 0) return ci;  // all ASCII
  if (ci >= chars) return s.size();
  std::size_t seen = 0;
  for (std::size_t b = 0; b < s.size(); ++b) {
    if (!is_continuation(s[b])) {
      if (seen == ci) return b;
      ++seen;
    }
  }
  return s.size();
}

std::size_t chars_in(std::string_view s, std::size_t b) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < b; ++i) n += !is_continuation(s[i]);
  return n;
}

std::size_t breaks_before(std::string_view s, std::size_t b) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < b; ++i) {
    const unsigned char c = byte_at(s, i);
    if (c > 0x0D && c != 0xC2 && c != 0xE2) continue;
    const std::size_t len = break_length_at(s, i);
    if (len == 0) continue;
    // A CR whose LF lies at or after b is a break that has not ended yet.
    if (c == 0x0D && i + 1 < s.size() && s[i + 1] == '\n') continue;
    ++n;
  }
  return n;
}

std::size_t after_break(std::string_view s, std::size_t k) noexcept {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t len = break_length_at(s, i);
    if (len == 0) continue;
    if (++seen == k) return i + len;
    i += len - 1;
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
