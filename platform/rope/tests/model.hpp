// A plain model of the rope's text: a vector of characters and the break
// rules written out the slow way, for differential tests.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "plat/base/utf8.hpp"

namespace rope_test {

inline std::string to_utf8(const std::u32string& s) { return plat::base::encode_utf8_all(s); }

inline bool is_single_break(char32_t c) {
  return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

// Character index just after each break, in order.
inline std::vector<std::size_t> break_ends(const std::u32string& s) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == U'\r') {
      if (i + 1 < s.size() && s[i + 1] == U'\n') ++i;
      ends.push_back(i + 1);
    } else if (is_single_break(s[i])) {
      ends.push_back(i + 1);
    }
  }
  return ends;
}

// The pieces random texts are drawn from: one of each kind of character the
// line rules care about, and the CR LF pair.
inline const std::vector<std::u32string>& pieces() {
  static const std::vector<std::u32string> all = {U"a",      U"\u00E9", U"\U0001F600", U"\n",     U"\r",    U"\r\n",
                                                  U"\v",     U"\f",     U"\u0085",     U"\u2028", U"\u2029"};
  return all;
}

inline std::u32string random_text(std::mt19937_64& rng, std::size_t pieces_count) {
  std::u32string out;
  std::uniform_int_distribution<std::size_t> pick(0, pieces().size() - 1);
  // Letters are the common case; line breaks come often enough to give short lines.
  std::uniform_int_distribution<int> letter(0, 3);
  for (std::size_t k = 0; k < pieces_count; ++k) out += letter(rng) != 0 ? pieces()[pick(rng) % 3] : pieces()[pick(rng)];
  return out;
}

}  // namespace rope_test
