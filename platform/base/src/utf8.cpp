#include "plat/base/utf8.hpp"

#include <bit>
#include <cstring>

namespace plat::base {
namespace {

// Length of the valid sequence starting at text[i], or 0 when the bytes there
// do not start a valid sequence. On 0, `subpart` receives the length of the
// maximal subpart to replace (at least 1).
std::size_t sequence_length(std::string_view text, std::size_t i, std::size_t& subpart) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  subpart = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= text.size()) return 0;
    const std::uint8_t b = byte(i + k);
    const std::uint8_t l = k == 1 ? lo : 0x80;
    const std::uint8_t h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    subpart = k + 1;
  }
  return need + 1;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII eight bytes at a time: most of many long texts.
    for (std::uint64_t w = 0; i + 8 <= text.size(); i += 8) {
      std::memcpy(&w, text.data() + i, 8);
      if ((w & 0x8080808080808080ULL) != 0) break;
    }
    if (i == text.size()) break;
    // Two- and three-byte forms with no bound to check past their first
    // byte: the letters of most scripts.
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    const auto continuation = [&](std::size_t k) {
      return k < text.size() && (static_cast<std::uint8_t>(text[k]) & 0xC0) == 0x80;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF && continuation(i + 1)) {
      i += 2;
      continue;
    }
    if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && continuation(i + 1) && continuation(i + 2)) {
      i += 3;
      continue;
    }
    std::size_t subpart = 0;
    const std::size_t n = sequence_length(text, i, subpart);
    if (n == 0) return i;
    i += n;
  }
  return i;
}

bool is_valid_utf8(std::string_view text) noexcept { return valid_utf8_prefix(text) == text.size(); }

bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept {
  return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t subpart = 0;
    const std::size_t n = sequence_length(text, i, subpart);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += subpart;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

namespace {

// The character at p[0] with `left` bytes readable (at least one): the one
// rule every walk over UTF-8 follows.
inline Decoded decode_at(const unsigned char* p, std::size_t left) noexcept {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  constexpr Decoded bad{0xFFFD, 1};
  auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (!cont(1)) return bad;
    return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F)), 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return bad;
    const char32_t c = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return bad;
    return {c, 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return bad;
    const char32_t c = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    if (c < 0x10000 || c > 0x10FFFF) return bad;
    return {c, 4};
  }
  return bad;
}

const unsigned char* bytes_of(std::string_view text) noexcept {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

Decoded decode_utf8(std::string_view text, std::size_t offset) noexcept {
  return decode_at(bytes_of(text) + offset, text.size() - offset);
}

Decoded decode_utf8_before(std::string_view text, std::size_t end) noexcept {
  const unsigned char* p = bytes_of(text);
  // A well-formed sequence ending at `end` begins on the nearest byte before
  // it that is not a continuation byte, at most three bytes earlier.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (p[start] & 0xC0) == 0x80) --start;
  const Decoded d = decode_at(p + start, end - start);
  if (start + d.length == end) return d;
  // Otherwise the walk reads the last byte on its own.
  return decode_at(p + end - 1, 1);
}

std::size_t count_utf8_chars(std::string_view text) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const unsigned char* p = bytes_of(text);
  const std::size_t n = text.size();
  std::size_t chars = 0;
  std::size_t at = 0;
  while (at < n) {
    if (n - at >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + at, 8);
      // The ASCII bytes before the first other byte (all eight when none).
      const std::uint64_t high = word & kHighBits;
      const int first_high =
          std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
      const std::size_t ascii = high == 0 ? 8 : static_cast<std::size_t>(first_high) / 8;
      if (ascii > 0) {
        at += ascii;
        chars += ascii;
        continue;
      }
    }
    at += p[at] < 0x80 ? 1 : decode_at(p + at, n - at).length;
    ++chars;
  }
  return chars;
}

std::string encode_utf8_all(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

std::u32string decode_utf8_all(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    out += d.code_point;
    at += d.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c >= 0xD800 && (c <= 0xDFFF || c > 0x10FFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_char_boundary(std::string_view text, std::size_t index) noexcept {
  if (index == 0 || index == text.size()) return true;
  if (index > text.size()) return false;
  return (static_cast<std::uint8_t>(text[index]) & 0xC0) != 0x80;
}

}  // namespace plat::base
