/*
 * Maps between points on a laid-out text and byte offsets in it, and turns a selection into
 * rectangles to paint. Both directions rest on the same boxes, one per cluster, rebuilt from a
 * run's glyphs on each call. Hit testing picks a line, then a box, then one of the box's two
 * edges. A selection keeps an anchor and a focus in the order they were made, and sorts them when
 * a range is needed.
 */
#include "plat/fonts/selection.hpp"

#include <algorithm>

namespace plat::fonts {
namespace {

// One shaping cluster of a run as it is drawn.
struct Box {
  float left, right;  // layout x
  std::uint32_t start, end;
  bool rtl;
};

std::vector<Box> boxes_of(const GlyphRun& run) {
  std::vector<Box> boxes;
  float pen = 0;
  for (std::size_t i = 0; i < run.glyphs.size();) {
    // Neighbouring glyphs with the same cluster value share one box, as with a base letter and its
    // mark.
    std::size_t j = i;
    float width = 0;
    while (j < run.glyphs.size() && run.glyphs[j].cluster == run.glyphs[i].cluster) width += run.glyphs[j++].advance;
    boxes.push_back({run.offset + pen, run.offset + pen + width, run.glyphs[i].cluster, run.text_range.end,
                     run.bidi_level % 2 == 1});
    pen += width;
    i = j;
  }
  // Each end starts as the run's end and is cut back to the nearest larger start. In a run over
  // bytes 0 to 5 with clusters 0, 2 and 3, the boxes become 0..2, 2..3 and 3..5. Comparing all
  // pairs makes this work for right-to-left runs too, where starts descend.
  for (Box& box : boxes) {
    for (const Box& other : boxes) {
      if (other.start > box.start && other.start < box.end) box.end = other.start;
    }
  }
  return boxes;
}

// A point above the first line gets the first line and one below the last gets the last. There
// must be at least one line.
const Line& line_at(const Layout& layout, float y) {
  for (const Line& line : layout.lines) {
    if (y < line.top + line.height) return line;
  }
  return layout.lines.back();
}

}  // namespace

std::uint32_t offset_from_point(const Layout& layout, float x, float y) {
  if (layout.lines.empty()) return 0;
  const Line& line = line_at(layout, y);
  std::vector<Box> boxes;
  for (std::uint32_t r = line.first_run; r < line.end_run; ++r) {
    auto more = boxes_of(layout.runs[r]);
    boxes.insert(boxes.end(), more.begin(), more.end());
  }
  if (boxes.empty()) return line.text_range.start;
  if (x < boxes.front().left) return boxes.front().rtl ? boxes.front().end : boxes.front().start;
  for (const Box& box : boxes) {
    if (x < box.right) {
      // In a box from 10 to 20, x = 12 gives the start for left-to-right text and the end for
      // right-to-left, whose text begins at the right edge.
      const bool left_half = x < (box.left + box.right) / 2;
      return left_half != box.rtl ? box.start : box.end;
    }
  }
  return boxes.back().rtl ? boxes.back().start : boxes.back().end;
}

Selection Selection::from_point(const Layout& layout, float x, float y) {
  const std::uint32_t at = offset_from_point(layout, x, y);
  return {at, at};
}

Selection Selection::extend_to_point(const Layout& layout, float x, float y) const {
  return {anchor_, offset_from_point(layout, x, y)};
}

ByteRange Selection::text_range() const noexcept {
  return {std::min(anchor_, focus_), std::max(anchor_, focus_)};
}

std::vector<Rect> Selection::geometry(const Layout& layout) const {
  std::vector<Rect> rects;
  const ByteRange range = text_range();
  if (range.start == range.end) return rects;
  for (const Line& line : layout.lines) {
    // Ranges are half open, so a line that merely touches the selection is skipped.
    if (line.text_range.end <= range.start || line.text_range.start >= range.end) continue;
    bool open = false;
    for (std::uint32_t r = line.first_run; r < line.end_run; ++r) {
      for (const Box& box : boxes_of(layout.runs[r])) {
        const bool inside = box.start < range.end && box.end > range.start;
        if (!inside) {
          open = false;
          continue;
        }
        // `open` is reset on each line and after each unselected box, so a rectangle grows only
        // over adjoining boxes of one line. It also keeps `back` from being called on an empty
        // list. Mixed directions can give several rectangles per line.
        if (open && rects.back().x + rects.back().width == box.left) {
          rects.back().width = box.right - rects.back().x;
        } else {
          rects.push_back({box.left, line.top, box.right - box.left, line.height});
          open = true;
        }
      }
    }
  }
  return rects;
}

}  // namespace plat::fonts
