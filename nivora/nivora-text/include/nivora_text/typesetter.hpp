// The toolkit's text service: fonts (the installed families plus the three
// faces held in the program), two reusable layout workspaces and a
// two-generation cache of laid-out plain texts.
//
// Every layout call takes the typesetter exclusively; a typesetter is never
// shared between threads (threads that measure text use their own, see
// measure.hpp). No layout call fails: bad numbers are laid out as nothing,
// unknown families fall back, an empty text is one empty line.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nivora_text/style.hpp"
#include "nivora_text/text_settings.hpp"
#include "plat/fonts/context.hpp"
#include "plat/fonts/layout.hpp"

namespace nivora_text {

// A laid-out text: lines with their byte ranges, glyph runs in visual order,
// width (widest line without trailing white space), full width and height.
using Layout = plat::fonts::Layout;

// Every input of a cached layout: the text settings and the wrap width.
// Equality and the cache hash walk the settings' `key` column after the wrap
// width; floats compare and hash by their bits, so 0.0 and -0.0 are two keys
// and a NaN matches only the same NaN.
struct ShapeKey : TextSettings {
  std::optional<float> max_width;  // none: lines end only at hard breaks

  friend bool operator==(const ShapeKey& a, const ShapeKey& b) noexcept;
};

// The key of `settings` laid out at `max_width`.
[[nodiscard]] inline ShapeKey shape_key_of(const TextSettings& settings, std::optional<float> max_width) {
  return ShapeKey{settings, max_width};
}

struct ShapeKeyHash {
  std::uint64_t seed = 0;
  [[nodiscard]] std::size_t operator()(const ShapeKey& key) const noexcept;
};

// A generation retires when it holds `limit` layouts, or when the texts of
// its layouts would pass `byte_limit` bytes: a layout weighs about in
// proportion to its text, so that a few very long texts (the prefixes a
// column lookup measures in a long line) cannot keep hundreds of times
// their own size alive.
struct ShapeCache {
  using Map = std::unordered_map<ShapeKey, Layout, ShapeKeyHash>;
  static constexpr std::size_t kLimit = 512;
  static constexpr std::size_t kByteLimit = std::size_t{1} << 20;
  Map current;
  Map previous;
  std::size_t limit = kLimit;
  std::size_t byte_limit = kByteLimit;
  std::size_t current_bytes = 0;  // text bytes of the layouts in `current`
  std::uint64_t hits = 0;    // diagnostics only
  std::uint64_t misses = 0;  // diagnostics only
};

class Typesetter {
 public:
  // Fonts from the platform (fontconfig, read once per process).
  Typesetter();
  // Fonts from a given installed set, for tests and tools.
  explicit Typesetter(std::shared_ptr<const plat::fonts::InstalledFonts> installed);

  // Plain text through the cache.
  [[nodiscard]] Layout layout(std::string_view text, float size, std::optional<float> max_width, TextAlign align,
                              float line_height, bool italic, std::optional<std::string_view> family, float weight,
                              bool underline, bool strikethrough, float letter_spacing, float word_spacing);

  // Plain text limited to `max_lines` lines (absent or 0: no limit), cut at
  // the end of the last allowed line, optionally ending with "…".
  [[nodiscard]] Layout layout_clamped(std::string_view text, float size, std::optional<float> max_width,
                                      TextAlign align, float line_height, bool italic,
                                      std::optional<std::string_view> family, float weight,
                                      std::optional<std::uint32_t> max_lines, bool ellipsis, bool underline,
                                      bool strikethrough, float letter_spacing, float word_spacing,
                                      bool break_anywhere, std::string_view font_features,
                                      std::string_view font_variations, float width);

  // Rich text from styled spans; never cached. Spans with an empty, reversed
  // or out-of-range byte range are ignored.
  [[nodiscard]] Layout layout_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                                    float line_height, bool italic, std::optional<std::string_view> family,
                                    bool underline, bool strikethrough, std::span<const TextSpan> spans,
                                    std::optional<float> max_width, TextAlign align);

  // The advances of the glyphs of `range` of `text` as layout_spans lays it
  // out unwrapped in the default family, the first byte each shows; never
  // cached. Only the text that reaches into the range is shaped, which makes
  // this far cheaper than a layout for measuring a stretch in its context.
  // With `levels` given (see GivenBidiLevels), the text is itemised by them.
  [[nodiscard]] std::vector<plat::fonts::GlyphAdvance> advances_spans(std::string_view text, float size, float weight,
                                                                      float line_height, ByteSpan range,
                                                                      const GivenBidiLevels& levels = {});

  // Text with per-range colours, unwrapped; never cached. Runs with an empty,
  // reversed or out-of-range byte range are ignored.
  [[nodiscard]] Layout layout_runs(std::string_view text, float size, RunBrush default_brush,
                                   std::span<const std::pair<ByteSpan, RunBrush>> runs, TextAlign align,
                                   float line_height, float weight, bool underline, bool strikethrough,
                                   std::optional<std::string_view> family);

  // The entry point behind every cached layout and the measuring functions.
  // A key handed over as an rvalue moves into the cache on a miss.
  [[nodiscard]] Layout layout_inner(const ShapeKey& key);
  [[nodiscard]] Layout layout_inner(ShapeKey&& key);
  // layout_inner limited to `max_lines` lines, as layout_clamped.
  [[nodiscard]] Layout layout_clamped(ShapeKey key, std::optional<std::uint32_t> max_lines, bool ellipsis);

  [[nodiscard]] bool hay_familia(std::string_view name) const;
  [[nodiscard]] bool hay_fuente_de_emoji() const;
  [[nodiscard]] std::vector<std::string> familias_disponibles() const;
  // Exclusive access to the fonts; empties the cache first, so no layout
  // shaped with the old fonts is returned afterwards.
  [[nodiscard]] plat::fonts::FontContext& font_context_mut();

  [[nodiscard]] const std::string& monospace_stack() const noexcept { return monospace_stack_; }
  [[nodiscard]] const ShapeCache& cache() const noexcept { return cache_; }
  // Names this typesetter's fonts as they are: no two typesetters share a
  // value, and font_context_mut moves to a new one. Layouts kept outside the
  // cache are reusable while it stays the same.
  [[nodiscard]] std::uint64_t font_epoch() const noexcept { return font_epoch_; }

 private:
  [[nodiscard]] std::string stack_for(std::string_view family) const;
  // The builder behind layout_spans and advances_spans.
  [[nodiscard]] plat::fonts::RangedBuilder spans_builder(std::string_view text, float size, RunBrush default_brush,
                                                         float weight, float line_height, bool italic,
                                                         std::optional<std::string_view> family, bool underline,
                                                         bool strikethrough, std::span<const TextSpan> spans) const;
  // The cached layout of `key` (moved into `current` when found in
  // `previous`), counting a hit; null on a miss, which is not counted.
  [[nodiscard]] const Layout* cached(const ShapeKey& key);
  // Counts a miss, lays the key out and stores a copy under it.
  [[nodiscard]] Layout shape_and_store(ShapeKey&& key);
  void retire_generation();

  plat::fonts::FontContext fonts_;
  std::unique_ptr<plat::fonts::LayoutContext> plain_;
  std::unique_ptr<plat::fonts::LayoutContext> rich_;
  std::string monospace_stack_;
  ShapeCache cache_;
  std::uint64_t font_epoch_;
};

// Conversions between the toolkit's style records and the text library's.
[[nodiscard]] plat::fonts::Brush to_brush(const RunBrush& brush) noexcept;
[[nodiscard]] RunBrush to_run_brush(const plat::fonts::Brush& brush) noexcept;
[[nodiscard]] plat::fonts::Alignment to_alignment(TextAlign align) noexcept;

}  // namespace nivora_text
