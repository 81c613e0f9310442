// Text with bytes that do not begin a well-formed UTF-8 sequence: removing the
// last character, prefix widths and the column under the pointer read each
// such byte as one character (U+FFFD).
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "nivora_widget_text_input/nivora_widget_text_input.hpp"
#include "plat/testing/bad_utf8.hpp"
#include "plat/testing/testing.hpp"

namespace {

const bool kBadBytesNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using namespace nivora_widget_text_input;

TEST(TextInputBadBytes, PopWidthsAndColumnsCountEachBadByte) {
  const Metricas m;
  for (const plat::testing::BadUtf8Case& c : plat::testing::kBadUtf8Cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.chars;
    TextInputState s;
    s.set_text("a" + c.bytes);
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(s.pop(), std::optional(c.each)) << k;
    EXPECT_EQ(s.text(), "a");

    const std::string text = c.bytes + "z";
    EXPECT_EQ(col_from_x_pad_m(text, 1e6F, 0.0F, m), n + 1) << "past the end: after every character";
    EXPECT_EQ(prefix_width_m(text, n + 1, m), medir_crudo(text, m)) << "all the characters";
    EXPECT_LT(prefix_width_m(text, n, m), medir_crudo(text, m)) << "all but the z";
  }
}

}  // namespace
