// Embedding levels of one line of text by the bidirectional algorithm
// (UAX #9, as ICU resolves it), its paragraph direction taken from its first
// strong character and left to right when it has none: the levels a text
// layout gives the same text. Thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace plat::unicode {

struct BidiLevels {
  std::uint8_t paragraph = 0;         // odd: the line runs right to left
  std::vector<std::uint8_t> levels;   // one per character of the text
};

// Characters are those of a walk by `plat::base::decode_utf8` (a byte that
// does not start a well-formed sequence counts as one, as U+FFFD). Trailing
// white space takes the paragraph's level (rule L1).
[[nodiscard]] BidiLevels bidi_levels(std::string_view utf8);

// The same with the paragraph's level given (0 or 1) instead of found: the
// levels of a stretch of a longer line, resolved as in the whole line.
[[nodiscard]] BidiLevels bidi_levels(std::string_view utf8, std::uint8_t paragraph);

// The bidirectional classes of characters, one bit each, summed over a text
// (or over more than it: a text that lost characters keeps their bits).
using BidiClasses = std::uint32_t;
[[nodiscard]] BidiClasses bidi_classes(char32_t c) noexcept;

// Whether rule X9 sets the character aside: an explicit embedding or
// override or the end of one (not an isolate's), or a boundary neutral (BN).
[[nodiscard]] bool bidi_set_aside(char32_t c) noexcept;

// Whether `bidi_levels` gives every character of a text whose classes are at
// most `classes` its paragraph's level `paragraph`, resolving nothing: the
// text runs one way only, embeddings and all. False when that takes
// resolving (a paragraph separator or a first-strong isolate among them).
[[nodiscard]] bool bidi_one_level(BidiClasses classes, std::uint8_t paragraph) noexcept;

// The visual order of the runs of one line whose levels, in the text's
// order, are `levels`, by rule L2: from the highest level down to the lowest
// odd one, every maximal sequence of runs at that level or above is
// reversed. Found in time linear in the runs whatever their levels: two
// runs come out in the text's order exactly when the lowest level from one
// to the other is even, so the runs make a tree, each maximal sequence above
// a level a node holding those at that level and the sequences above it,
// which is read backwards when that level is odd.
[[nodiscard]] std::vector<std::uint32_t> visual_order(std::span<const std::uint8_t> levels);

// Puts the runs of one line, in the text's order, in visual order (rule L2,
// see `visual_order`). `level(run)` is a run's level.
template <class Run, class Level>
void reorder_visually(std::span<Run> runs, Level level) {
  if (runs.size() < 2) return;
  // A line of few levels is reversed in place, a pass per level: no memory
  // to take, which costs more than a few passes over a long line.
  constexpr int kFewLevels = 4;
  int highest = 0;
  int lowest = 255;
  for (const Run& run : runs) {
    highest = std::max<int>(highest, level(run));
    lowest = std::min<int>(lowest, level(run));
  }
  if (highest - (lowest | 1) < kFewLevels) {
    for (int at = highest; at >= (lowest | 1); --at) {
      for (auto it = runs.begin(); it != runs.end();) {
        if (level(*it) < at) {
          ++it;
          continue;
        }
        auto end = it;
        while (end != runs.end() && level(*end) >= at) ++end;
        std::reverse(it, end);
        it = end;
      }
    }
    return;
  }
  std::vector<std::uint8_t> levels;
  levels.reserve(runs.size());
  for (const Run& run : runs) levels.push_back(level(run));
  const std::vector<std::uint32_t> order = visual_order(levels);
  std::vector<Run> visual;
  visual.reserve(runs.size());
  for (const std::uint32_t i : order) visual.push_back(std::move(runs[i]));
  std::move(visual.begin(), visual.end(), runs.begin());
}

}  // namespace plat::unicode
