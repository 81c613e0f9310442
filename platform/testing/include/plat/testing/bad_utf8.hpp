// The bytes every reader of UTF-8 text is checked against: forms that begin
// no well-formed sequence, each byte of which reads as one U+FFFD character,
// and one well-formed character for contrast.
#pragma once

#include <cstddef>
#include <string>

namespace plat::testing {

struct BadUtf8Case {
  const char* name;
  std::string bytes;
  std::size_t chars;  // characters the bytes read as
  char32_t each;      // what each of them reads as
};

inline const BadUtf8Case kBadUtf8Cases[] = {
    {"overlong slash, two bytes", "\xC0\xAF", 2, U'\uFFFD'},
    {"overlong slash, three bytes", "\xE0\x80\xAF", 3, U'\uFFFD'},
    {"overlong four bytes", "\xF0\x80\x80\xAF", 4, U'\uFFFD'},
    {"encoded surrogate", "\xED\xA0\x80", 3, U'\uFFFD'},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 4, U'\uFFFD'},
    {"truncated three bytes", "\xE2\x82", 2, U'\uFFFD'},
    {"truncated four bytes", "\xF0\x9F\x98", 3, U'\uFFFD'},
    {"stray continuations", "\x80\xBF", 2, U'\uFFFD'},
    {"well-formed, for contrast", "\xE2\x82\xAC", 1, U'\u20AC'},
};

}  // namespace plat::testing
