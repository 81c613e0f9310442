// Plain-text matching behind find: every non-overlapping occurrence of a
// needle in a text, as character indices into the text.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace nivora_widget_text_editor_core::find::detail {

using Range = std::pair<std::size_t, std::size_t>;

// Occurrences of `needle` in valid UTF-8 `text`, in order, each searched for
// right after the previous one. Without `case_sensitive` both are compared by
// the full lowercase mapping of each character; a match then covers whole
// characters of `text` (an occurrence that starts or ends inside the lowering
// of one character, such as "i" inside the "i̇" of U+0130, is not a match).
[[nodiscard]] std::vector<Range> matches_in(std::string_view text, std::string_view needle, bool case_sensitive);

}  // namespace nivora_widget_text_editor_core::find::detail
