// Laid-out text: shaping (HarfBuzz), bidirectional ordering and line breaking
// (ICU, UAX #9 and UAX #14), font fallback per grapheme cluster, alignment.
//
// Units are pixels; x grows to the right and y downwards from the layout's
// top-left corner. A layout is a plain value: copying it copies its glyphs and
// shares its faces.
//
// Vertical quantisation: line boxes and baselines sit on whole pixels. Each
// line's top is the previous line's bottom (0 for the first); its baseline is
// the top plus the rounded height above the baseline (ascent plus half the
// leading of the tallest run), and its bottom is the top plus the rounded full
// line height. Line heights are factor x font size, so an empty text is one
// line of round(factor x size) pixels. Horizontal positions are not rounded.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/fonts/context.hpp"
#include "plat/fonts/face.hpp"
#include "plat/fonts/style.hpp"

namespace plat::fonts {

enum class Alignment : std::uint8_t { Start = 0, Center = 1, End = 2, Justify = 3 };

struct Glyph {
  std::uint32_t id = 0;
  float x = 0;        // from the run's offset: pen position plus the glyph's own x offset
  float y = 0;        // vertical offset, y up (drawn at baseline - y)
  float advance = 0;  // pen advance, spacing and justification included
  std::uint32_t cluster = 0;  // byte offset of the first character the glyph shows
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// Metrics of a run's face at the run's size, in pixels.
struct RunMetrics {
  float ascent = 0;
  float descent = 0;
  float leading = 0;
  float underline_offset = 0;  // y up: negative below the baseline
  float underline_size = 0;
  float strikethrough_offset = 0;
  float strikethrough_size = 0;
  friend bool operator==(const RunMetrics&, const RunMetrics&) = default;
};

struct RunStyle {
  std::optional<Brush> brush;
  bool underline = false;
  bool strikethrough = false;
  // Decoration geometry set by the caller; absent means the font's metrics.
  std::optional<float> underline_offset, underline_size;
  std::optional<float> strikethrough_offset, strikethrough_size;
  friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

struct GlyphRun {
  FaceRef face;
  float font_size = 0;
  bool synthetic_italic = false;  // the face is upright; the drawing slants it
  // Normalised (F2DOT14) axis coordinates of a variable face, in axis order;
  // empty for a face without variations.
  std::vector<std::int16_t> normalized_coords;
  std::vector<Glyph> glyphs;      // in visual order
  float offset = 0;               // x of the run's left edge
  float baseline = 0;
  float advance = 0;
  RunStyle style;
  RunMetrics metrics;
  ByteRange text_range;
  std::uint8_t bidi_level = 0;  // odd: right to left
  friend bool operator==(const GlyphRun&, const GlyphRun&) = default;
};

struct Line {
  ByteRange text_range;  // the bytes the line shows, its trailing spaces and hard break included
  float top = 0;
  float baseline = 0;
  float height = 0;
  float offset = 0;      // x of the line's left edge after alignment
  float width = 0;       // without trailing white space
  float full_width = 0;  // with it
  std::uint32_t first_run = 0;  // runs [first_run, end_run) of the layout, in visual order
  std::uint32_t end_run = 0;
  bool rtl = false;  // the paragraph's base direction
  friend bool operator==(const Line&, const Line&) = default;
};

struct Layout {
  std::vector<Line> lines;
  std::vector<GlyphRun> runs;
  float width = 0;       // widest line without trailing white space
  float full_width = 0;  // widest line with it
  float height = 0;
  friend bool operator==(const Layout&, const Layout&) = default;
};

// The advance of one glyph and the first byte of the characters it shows.
struct GlyphAdvance {
  std::uint32_t cluster = 0;
  float advance = 0;
  friend bool operator==(const GlyphAdvance&, const GlyphAdvance&) = default;
};

// Reusable scratch state for building layouts: the line-break iterator and
// shaping buffer survive between calls. One context per thread.
// `shortcuts` off sends every text through the general itemisation and looks
// up line-break opportunities before breaking; the layouts are the same
// either way (tests compare the two).
struct LayoutOptions {
  bool shortcuts = true;
};

class LayoutContext {
 public:
  explicit LayoutContext(LayoutOptions options = {});
  ~LayoutContext();
  LayoutContext(const LayoutContext&) = delete;
  LayoutContext& operator=(const LayoutContext&) = delete;

  // Builds the layout of the builder's text: lines break at `max_width` (none:
  // only at hard breaks) and are aligned within `max_width` when given, else
  // within the layout's own width. Never fails.
  [[nodiscard]] Layout build(FontContext& fonts, const RangedBuilder& builder, std::optional<float> max_width,
                             Alignment alignment);

  // The advances of the glyphs whose clusters start in `range`, as `build`
  // gives them unless it justifies, in no set order. Only the text that
  // reaches into the range is shaped: what lies around it is there for its
  // levels and its neighbours' forms.
  [[nodiscard]] std::vector<GlyphAdvance> advances(FontContext& fonts, const RangedBuilder& builder, ByteRange range);

 struct Scratch;  // defined by the implementation

 private:
  Scratch* scratch_;
  LayoutOptions options_;
};

// Parses CSS font-feature-settings / font-variation-settings. A malformed list
// is ignored whole, as a style sheet drops an invalid declaration.
struct FeatureSetting {
  std::uint32_t tag;
  std::uint32_t value;
};
struct VariationSetting {
  std::uint32_t tag;
  float value;
};
[[nodiscard]] std::optional<std::vector<FeatureSetting>> parse_features(std::string_view css);
[[nodiscard]] std::optional<std::vector<VariationSetting>> parse_variations(std::string_view css);

// Splits a CSS font-family list into names (quotes removed, blanks between
// unquoted words collapsed). Unquoted generic keywords (sans-serif, monospace,
// emoji, ...) are marked generic; a quoted "serif" is a family name.
struct FamilyName {
  std::string name;
  bool generic = false;
  friend bool operator==(const FamilyName&, const FamilyName&) = default;
};
[[nodiscard]] std::vector<FamilyName> parse_family_list(std::string_view css);

}  // namespace plat::fonts
