// TextSpec: the text content and style of a text node.
//
// A text node is drawn as rich text when `spans` is present and non-empty,
// else as plain text honouring `max_lines` and `ellipsis` when `runs` is
// absent, else as coloured runs. The layout measures it only while `runs` is
// absent. Byte ranges index `text`. Copying a TextSpec is a deep copy.
//
// The builders (View::text_aligned, View::spans, View::runs) keep `text`
// valid UTF-8 (invalid sequences become U+FFFD) and drop spans and runs whose
// bounds fall inside a character; fields set by hand are taken as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "nivora_compositor/view/types.hpp"
#include "nivora_text/style.hpp"
#include "nivora_text/text_settings.hpp"

namespace nivora_compositor::view {

using TextAlign = nivora_text::TextAlign;
using TextSpan = nivora_text::TextSpan;
using RunBrush = nivora_text::RunBrush;
using ByteSpan = nivora_text::ByteSpan;
using TextRun = std::pair<ByteSpan, RunBrush>;

// The text settings of the layout (nivora_text::TextSettings) plus what
// only painting and measuring read.
struct TextSpec : nivora_text::TextSettings {
  Color colour = Color::kBlack;
  bool nowrap = false;  // one line whatever the available width
  std::optional<std::uint32_t> max_lines;
  bool ellipsis = false;
  std::optional<std::vector<TextRun>> runs;
  std::optional<std::vector<TextSpan>> spans;

  // What `text_aligned` builds: the four arguments (text made valid UTF-8),
  // weight 400, line height 1.2, width 100, the rest at its defaults.
  [[nodiscard]] static TextSpec aligned(std::string_view text, float size, Color colour, TextAlign align);

  [[nodiscard]] bool is_rich() const noexcept { return spans && !spans->empty(); }
  // Whether the layout measures it (runs absent).
  [[nodiscard]] bool is_measured() const noexcept { return !runs.has_value(); }

  friend bool operator==(const TextSpec&, const TextSpec&) = default;
};

// TextSpec's field table: the text settings' rows, then its own, with their
// places in the measure signature and the boundary hash (numbered across
// both parts; see nivora_text/text_settings.hpp).
inline constexpr auto kTextSpecFields = std::tuple_cat(
    nivora_text::kTextSettingFields,
    std::make_tuple(nivora_text::TextField{"colour", &TextSpec::colour, {.paint = 2}},
                    nivora_text::TextField{"nowrap", &TextSpec::nowrap, {.measure = 11, .paint = 12}},
                    nivora_text::TextField{"max_lines", &TextSpec::max_lines, {.measure = 6, .paint = 14}},
                    nivora_text::TextField{"ellipsis", &TextSpec::ellipsis, {.measure = 7, .paint = 15}},
                    nivora_text::TextField{"runs", &TextSpec::runs, {.paint = 19}},
                    nivora_text::TextField{"spans", &TextSpec::spans, {.paint = 20}}));

static_assert(nivora_text::detail::member_count<TextSpec>() ==
                  1 + std::tuple_size_v<decltype(kTextSpecFields)> -
                      std::tuple_size_v<decltype(nivora_text::kTextSettingFields)>,
              "every member of TextSpec has a row in kTextSpecFields");

// Whether both ends of `range` are character boundaries of `text` (ends
// beyond the text count as boundaries: those ranges are ignored later, when
// they are laid out, like every range out of bounds).
[[nodiscard]] bool bounds_on_characters(std::string_view text, ByteSpan range) noexcept;

}  // namespace nivora_compositor::view
