// Line starts brought through an edit: every replacement of every stretch of
// a short text, with replacements with and without line breaks, against the
// line starts of the edited text found afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "../src/highlight_tree_rows.hpp"

namespace {

namespace detalle = nivora_widget_text_editor_core::highlight::detalle;

TEST(LineStarts, SplicedThroughAnyEditAsFoundAfresh) {
  const std::string before = "a\nbc\r\n\nd\n";
  EXPECT_EQ(detalle::line_starts(before), (std::vector<std::uint32_t>{0, 2, 6, 7, 9}));
  for (std::string_view inserted : {"", "x", "\n", "\n\n", "y\nz", "\r\n"}) {
    for (std::uint32_t start = 0; start <= before.size(); ++start) {
      for (std::uint32_t old_end = start; old_end <= before.size(); ++old_end) {
        std::string after = before;
        after.replace(start, old_end - start, inserted);
        std::vector<std::uint32_t> starts = detalle::line_starts(before);
        detalle::splice_line_starts(starts, after, start, old_end, start + static_cast<std::uint32_t>(inserted.size()));
        ASSERT_EQ(starts, detalle::line_starts(after))
            << "[" << start << ", " << old_end << ") of \"" << before << "\" replaced with \"" << inserted << "\"";
      }
    }
  }
}

}  // namespace
