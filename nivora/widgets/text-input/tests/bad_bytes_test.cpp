// Text with bytes that do not begin a well-formed UTF-8 sequence: removing the
// last character, prefix widths and the column under the pointer read each
// such byte as one character (U+FFFD).
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "nivora_widget_text_input/nivora_widget_text_input.hpp"
#include "plat/testing/testing.hpp"

namespace {

const bool kBadBytesNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using namespace nivora_widget_text_input;

struct BadBytesCase {
  const char* name;
  std::string bad;
  std::size_t chars;  // characters the bytes read as
  char32_t each;      // what each reads as
};

const BadBytesCase kBadBytesCases[] = {
    {"overlong slash, two bytes", "\xC0\xAF", 2, U'\uFFFD'},
    {"overlong slash, three bytes", "\xE0\x80\xAF", 3, U'\uFFFD'},
    {"encoded surrogate", "\xED\xA0\x80", 3, U'\uFFFD'},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 4, U'\uFFFD'},
    {"truncated three bytes", "\xE2\x82", 2, U'\uFFFD'},
    {"truncated four bytes", "\xF0\x9F\x98", 3, U'\uFFFD'},
    {"stray continuations", "\x80\xBF", 2, U'\uFFFD'},
    {"well-formed, for contrast", "\xE2\x82\xAC", 1, U'\u20AC'},
};

TEST(TextInputBadBytes, PopWidthsAndColumnsCountEachBadByte) {
  const Metricas m;
  for (const BadBytesCase& c : kBadBytesCases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.chars;
    TextInputState s;
    s.set_text("a" + c.bad);
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(s.pop(), std::optional(c.each)) << k;
    EXPECT_EQ(s.text(), "a");

    const std::string text = c.bad + "z";
    EXPECT_EQ(col_from_x_pad_m(text, 1e6F, 0.0F, m), n + 1) << "past the end: after every character";
    EXPECT_EQ(prefix_width_m(text, n + 1, m), medir_crudo(text, m)) << "all the characters";
    EXPECT_LT(prefix_width_m(text, n, m), medir_crudo(text, m)) << "all but the z";
  }
}

}  // namespace
