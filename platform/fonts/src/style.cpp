/*
 * Collects text style properties, some for the whole text and some for byte ranges, and resolves
 * them into consecutive segments of one style each. Properties are stored in the order pushed and
 * applied on top of the defaults only when `resolve` runs. That order is the precedence: where
 * ranges overlap, the later push wins.
 */
#include "plat/fonts/style.hpp"

#include <algorithm>


namespace plat::fonts {
namespace {

// Merges the lambdas into one visitor. `std::visit` needs a match for every alternative, so a new
// property type without a lambda here fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Steps back over UTF-8 continuation bytes and clamps to the text's size. In a text holding just a
// two-byte "é", offset 1 becomes 0 and offset 2 stays.
std::uint32_t back_to_boundary(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return static_cast<std::uint32_t>(at);
}

}  // namespace

void apply(TextStyle& s, const StyleProperty& property) {
  std::visit(Overloaded{
                 [&](const prop::FontSize& p) { s.font_size = p.value; },
                 [&](const prop::LineHeight& p) { s.line_height = p.factor; },
                 [&](const prop::FontWeight& p) { s.weight = p.value; },
                 [&](const prop::Italic& p) { s.italic = p.value; },
                 [&](const prop::FontStack& p) { s.font_stack = p.families; },
                 [&](const prop::Underline& p) { s.underline = p.value; },
                 [&](const prop::Strikethrough& p) { s.strikethrough = p.value; },
                 [&](const prop::LetterSpacing& p) { s.letter_spacing = p.value; },
                 [&](const prop::WordSpacing& p) { s.word_spacing = p.value; },
                 [&](const prop::BreakAnywhere& p) { s.break_anywhere = p.value; },
                 [&](const prop::Features& p) { s.features = p.settings; },
                 [&](const prop::Variations& p) { s.variations = p.settings; },
                 [&](const prop::FontWidth& p) { s.width = p.value; },
                 [&](const prop::Fill& p) { s.brush = p.brush; },
             },
             property);
}

// Changes the defaults at once, but they still lie beneath every pushed range, even one pushed
// earlier.
void RangedBuilder::push_default(StyleProperty property) { apply(defaults_, property); }

void RangedBuilder::push(StyleProperty property, ByteRange range) {
  range.start = back_to_boundary(text_, range.start);
  range.end = back_to_boundary(text_, range.end);
  // Checked after rounding: a range covering just the first byte of a two-byte character becomes
  // empty and is dropped.
  if (range.start >= range.end) return;
  ranged_.emplace_back(range, std::move(property));
}

std::vector<RangedBuilder::Segment> RangedBuilder::resolve() const {
  if (ranged_.empty()) return {{{0, static_cast<std::uint32_t>(text_.size())}, defaults_}};
  std::vector<std::uint32_t> cuts{0, static_cast<std::uint32_t>(text_.size())};
  for (const auto& [range, property] : ranged_) {
    cuts.push_back(range.start);
    cuts.push_back(range.end);
  }
  // Ranges 2..6 and 4..8 in ten bytes give the cuts 0, 2, 4, 6, 8 and 10, hence five pieces. No
  // range edge falls inside a piece, so testing for full containment is enough.
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  std::vector<Segment> segments;
  if (cuts.size() == 1) {
    segments.push_back({{0, 0}, defaults_});
    return segments;
  }
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    Segment segment{{cuts[i], cuts[i + 1]}, defaults_};
    for (const auto& [range, property] : ranged_) {
      if (range.start <= segment.range.start && segment.range.end <= range.end) apply(segment.style, property);
    }
    // Joins neighbours whose styles came out equal, so a push that repeats the default value
    // causes no split.
    if (!segments.empty() && segments.back().style == segment.style) {
      segments.back().range.end = segment.range.end;
    } else {
      segments.push_back(std::move(segment));
    }
  }
  return segments;
}

}  // namespace plat::fonts
