/*
 * Turns text and style settings into Layouts and keeps the single-style results in a cache of two
 * generations. The plain and clamped calls fill a ShapeKey and go through layout_inner, which
 * answers from the cache or shapes with plain_ and stores the result. The span and run calls carry
 * brushes, which the key path does not push, so they build with rich_ each time and bypass the
 * cache. Cached layouts hold only for the fonts they were shaped with, so font_context_mut empties
 * both generations before it hands the fonts out.
 */
#include "nivora_text/typesetter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

#include "nivora_text/emoji.hpp"
#include "plat/fonts/embedded.hpp"
#include "plat/fonts/segment.hpp"
#include "plat/fonts/style.hpp"

namespace nivora_text {
namespace {

namespace prop = plat::fonts::prop;
using plat::fonts::RangedBuilder;

constexpr std::string_view kMonospaceFamily = "Liberation Mono";

// Joins two 32-bit draws into one 64-bit seed. Each generation gets its own, so the same key
// hashes differently in current and previous.
std::uint64_t fresh_seed() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

// Buckets for a whole generation up front: growing would hash every key again
// at each step (the map keeps no hash codes).
ShapeCache::Map empty_generation() { return ShapeCache::Map(ShapeCache::kLimit, ShapeKeyHash{fresh_seed()}); }

// The counter is shared by all Typesetters of the process and starts at 1, so two of them do not
// hold the same epoch. Relaxed order is enough because only the uniqueness of the number matters.
std::uint64_t next_font_epoch() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Narrows without clamping, so offsets have to fit in 32 bits.
std::uint32_t clip(std::size_t offset) { return static_cast<std::uint32_t>(offset); }

// Whether [start, end) is a usable range of the text.
bool usable(const ByteSpan& range, std::size_t text_size) {
  return range.start < range.end && range.end <= text_size;
}

// The text without trailing Unicode White_Space.
std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte of the last character. For
    // "ab" plus U+00A0 (C2 A0) start goes from 3 to 2, the decoded character is white space, and
    // two bytes are removed.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!plat::fonts::is_white_space(plat::fonts::decode_utf8(text, start).code_point)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// Moves an offset down to the start of the character it falls in; the end of the text counts as a
// boundary. In "a" plus U+2026 (E2 80 A6) an offset of 3 or 2 becomes 1, while 4 stays 4.
std::size_t back_to_boundary(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// The key of the positional plain-text calls; the settings they do not take
// keep their defaults.
ShapeKey plain_key(std::string_view text, float size, std::optional<float> max_width, TextAlign align,
                   float line_height, bool italic, std::optional<std::string_view> family, float weight,
                   bool underline, bool strikethrough, float letter_spacing, float word_spacing) {
  ShapeKey key;
  key.text = text;
  key.size = size;
  key.max_width = max_width;
  key.align = align;
  key.line_height = line_height;
  key.italic = italic;
  if (family) key.family = std::string(*family);
  key.weight = weight;
  key.underline = underline;
  key.strikethrough = strikethrough;
  key.letter_spacing = letter_spacing;
  key.word_spacing = word_spacing;
  return key;
}

}  // namespace

plat::fonts::Brush to_brush(const RunBrush& b) noexcept { return {b.red, b.green, b.blue, b.alpha}; }
RunBrush to_run_brush(const plat::fonts::Brush& b) noexcept { return {b.red, b.green, b.blue, b.alpha}; }
// Casts by number, so the enumerators of TextAlign must keep the same values as those of
// plat::fonts::Alignment.
plat::fonts::Alignment to_alignment(TextAlign align) noexcept {
  return static_cast<plat::fonts::Alignment>(static_cast<std::uint8_t>(align));
}

Typesetter::Typesetter() : Typesetter(plat::fonts::system_fonts()) {}

Typesetter::Typesetter(std::shared_ptr<const plat::fonts::InstalledFonts> installed)
    : fonts_(std::move(installed)), font_epoch_(next_font_epoch()) {
  namespace embedded = plat::fonts::embedded;
  // Inter heads the sans-serif family, so it is the face of every text
  // without a family.
  auto inter = fonts_.register_fonts(embedded::inter_regular());
  if (!inter.empty()) {
    std::vector<std::string> sans{inter.front()};
    for (const std::string& family : fonts_.generic_families("sans-serif")) {
      // Inter already leads the list, so a second mention is dropped: {A, Inter, B} becomes
      // {Inter, A, B}.
      if (family != inter.front()) sans.push_back(family);
    }
    fonts_.set_generic_families("sans-serif", std::move(sans));
  }
  // DejaVu Sans fills in symbols and punctuation the requested faces lack.
  auto dejavu = fonts_.register_fonts(embedded::dejavu_sans());
  // Zyyy is the script code for Common, the characters that many scripts share. Appending leaves
  // the fallback families already there in front.
  if (!dejavu.empty()) fonts_.append_fallback_family("Zyyy", dejavu.front());
  (void)fonts_.register_fonts(embedded::liberation_mono());

  // Monospace: Liberation Mono, then the first installed Nerd Font (for its
  // icon glyphs) when there is one.
  std::vector<std::string> nerd;
  for (std::string& name : fonts_.family_names()) {
    if (name.find("Nerd Font") != std::string::npos) nerd.push_back(std::move(name));
  }
  // Sorting makes the choice independent of the order in which the families are listed.
  std::sort(nerd.begin(), nerd.end());
  monospace_stack_ = std::string(kMonospaceFamily);
  if (!nerd.empty()) monospace_stack_ += ", " + nerd.front();

  // Cached single-style layouts use plain_; spans, runs and advances use rich_.
  plain_ = std::make_unique<plat::fonts::LayoutContext>();
  rich_ = std::make_unique<plat::fonts::LayoutContext>();
  cache_.current = empty_generation();
  cache_.previous = empty_generation();
}

// Only the exact name "Liberation Mono" expands to the monospace stack; any other string is passed
// on as given.
std::string Typesetter::stack_for(std::string_view family) const {
  return family == kMonospaceFamily ? monospace_stack_ : std::string(family);
}

Layout Typesetter::layout(std::string_view text, float size, std::optional<float> max_width, TextAlign align,
                          float line_height, bool italic, std::optional<std::string_view> family, float weight,
                          bool underline, bool strikethrough, float letter_spacing, float word_spacing) {
  return layout_inner(plain_key(text, size, max_width, align, line_height, italic, family, weight, underline,
                                strikethrough, letter_spacing, word_spacing));
}

// Drops the older generation whole and makes the current one the older. An entry that is not
// looked up between two retirements is lost, and at most two generations are held at a time. The
// moved map takes its hash seed along, so its entries can still be found.
void Typesetter::retire_generation() {
  cache_.previous = std::move(cache_.current);
  cache_.current = empty_generation();
  cache_.current_bytes = 0;
}

// Looks in the current generation first, then in the previous one, and counts the hit. The pointer
// goes into the map and dies when the entry is cleared or its generation is dropped, so callers
// copy the Layout at once.
const Layout* Typesetter::cached(const ShapeKey& key) {
  if (auto hit = cache_.current.find(key); hit != cache_.current.end()) {
    ++cache_.hits;
    return &hit->second;
  }
  // extract takes the node out of the older map, so the Layout moves over without a copy and
  // survives the next retirement. The insert cannot meet a duplicate, because the find above has
  // just missed.
  if (auto node = cache_.previous.extract(key)) {
    // Promoted without the size check: a generation may pass the limit a little.
    ++cache_.hits;
    auto placed = cache_.current.insert(std::move(node));
    // current_bytes counts only the key texts of the current generation, so a promoted entry has
    // to be added here.
    cache_.current_bytes += placed.position->first.text.size();
    return &placed.position->second;
  }
  return nullptr;
}

Layout Typesetter::layout_inner(const ShapeKey& key) {
  if (const Layout* hit = cached(key)) return *hit;
  // The key is copied only on a miss; a hit costs no string copies.
  return shape_and_store(ShapeKey(key));
}

Layout Typesetter::layout_inner(ShapeKey&& key) {
  if (const Layout* hit = cached(key)) return *hit;
  return shape_and_store(std::move(key));
}

// Expects a key that cached() has just failed to find. With a key already present, emplace would
// keep the old entry while current_bytes grew all the same.
Layout Typesetter::shape_and_store(ShapeKey&& key) {
  ++cache_.misses;

  RangedBuilder builder(key.text);
  builder.push_default(prop::FontSize{key.size});
  builder.push_default(prop::LineHeight{key.line_height});
  builder.push_default(prop::FontWeight{key.weight});
  if (key.italic) builder.push_default(prop::Italic{true});
  if (key.family) builder.push_default(prop::FontStack{stack_for(*key.family)});
  if (key.underline) builder.push_default(prop::Underline{true});
  if (key.strikethrough) builder.push_default(prop::Strikethrough{true});
  if (key.letter_spacing != 0 || std::isnan(key.letter_spacing)) builder.push_default(prop::LetterSpacing{key.letter_spacing});
  if (key.word_spacing != 0 || std::isnan(key.word_spacing)) builder.push_default(prop::WordSpacing{key.word_spacing});
  if (key.break_anywhere) builder.push_default(prop::BreakAnywhere{true});
  if (!key.font_features.empty()) builder.push_default(prop::Features{key.font_features});
  if (!key.font_variations.empty()) builder.push_default(prop::Variations{key.font_variations});
  // key.width is a percentage and FontWidth a ratio: 75 is pushed as 0.75. Values within 0.01 of
  // 100 count as normal width and push nothing.
  if (std::fabs(key.width - 100) > 0.01f) builder.push_default(prop::FontWidth{key.width / 100});
  empujar_familia_emoji(builder, key.text);
  if (key.bidi_levels.paragraph) builder.set_bidi_levels(*key.bidi_levels.paragraph, key.bidi_levels.levels);

  Layout result = plain_->build(fonts_, builder, key.max_width, to_alignment(key.align));
  // Taken before the key is moved into the map, which may leave its text empty.
  const std::size_t bytes = key.text.size();
  // Retires before storing, so the new entry opens the next generation. With a byte_limit of 1000
  // and 900 bytes held, a text of 200 bytes retires and the count restarts at 200. The empty check
  // lets a single text above the limit be stored without throwing away the previous generation for
  // an empty one.
  if (cache_.current.size() >= cache_.limit ||
      (!cache_.current.empty() && cache_.current_bytes + bytes > cache_.byte_limit))
    retire_generation();
  cache_.current_bytes += bytes;
  cache_.current.emplace(std::move(key), result);
  return result;
}

Layout Typesetter::layout_clamped(std::string_view text, float size, std::optional<float> max_width, TextAlign align,
                                  float line_height, bool italic, std::optional<std::string_view> family, float weight,
                                  std::optional<std::uint32_t> max_lines, bool ellipsis, bool underline,
                                  bool strikethrough, float letter_spacing, float word_spacing, bool break_anywhere,
                                  std::string_view font_features, std::string_view font_variations, float width) {
  ShapeKey key = plain_key(text, size, max_width, align, line_height, italic, family, weight, underline,
                           strikethrough, letter_spacing, word_spacing);
  key.break_anywhere = break_anywhere;
  key.font_features = font_features;
  key.font_variations = font_variations;
  key.width = width;
  return layout_clamped(std::move(key), max_lines, ellipsis);
}

Layout Typesetter::layout_clamped(ShapeKey key, std::optional<std::uint32_t> max_lines, bool ellipsis) {
  // No limit and a limit of 0 both mean unlimited lines.
  if (!max_lines || *max_lines == 0) return layout_inner(std::move(key));
  // Passed as an lvalue, so the key stays intact for the shortened layouts below.
  Layout full = layout_inner(key);
  if (!max_lines || *max_lines == 0 || full.lines.size() <= *max_lines) return full;

  // kept is a view of this string. It needs an owner of its own because key.text is overwritten on
  // each try.
  const std::string whole = std::move(key.text);
  const std::string_view text = whole;
  // There are more lines than the limit here, so the index is valid. This is the byte where the
  // last allowed line ends.
  const std::size_t line_end = full.lines[*max_lines - 1].text_range.end;
  // White space at the cut is removed so that an ellipsis sits right against the last word.
  std::string_view kept = trim_end(text.substr(0, back_to_boundary(text, std::min(text.size(), line_end))));
  if (!ellipsis) {
    // Lays the shortened text out anew instead of dropping lines from the full layout, so the
    // result describes just the text that is kept.
    key.text = kept;
    return layout_inner(std::move(key));
  }
  // The ellipsis can itself push the text onto one more line, so characters are taken off the end
  // until it fits: "abc…", then "ab…", then "a…". kept shrinks on each pass, and once it is empty
  // the lone ellipsis is returned however many lines it takes. Each try goes through the cache
  // under its own text.
  while (true) {
    key.text = std::string(kept) + "\u2026";
    Layout candidate = layout_inner(key);
    if (kept.empty() || candidate.lines.size() <= *max_lines) return candidate;
    // kept is not empty here, so size() - 1 cannot wrap. For "aé" (61 C3 A9) it points at the
    // continuation byte A9, steps back to 1 and leaves "a".
    kept = trim_end(kept.substr(0, back_to_boundary(kept, kept.size() - 1)));
  }
}

// Shared by layout_spans and advances_spans: first the defaults for the whole text, then the spans
// in the order given, then the emoji ranges.
RangedBuilder Typesetter::spans_builder(std::string_view text, float size, RunBrush default_brush, float weight,
                                        float line_height, bool italic, std::optional<std::string_view> family,
                                        bool underline, bool strikethrough, std::span<const TextSpan> spans) const {
  RangedBuilder builder(text);
  builder.push_default(prop::FontSize{size});
  builder.push_default(prop::LineHeight{line_height});
  builder.push_default(prop::FontWeight{weight});
  if (italic) builder.push_default(prop::Italic{true});
  if (family) builder.push_default(prop::FontStack{stack_for(*family)});
  builder.push_default(prop::Fill{to_brush(default_brush)});
  if (underline) builder.push_default(prop::Underline{true});
  if (strikethrough) builder.push_default(prop::Strikethrough{true});
  for (const TextSpan& span : spans) {
    // An empty, reversed or overlong range is skipped whole, not cut to fit: in a text of 8 bytes
    // {5, 9} has no effect.
    if (!usable(span.range, text.size())) continue;
    const plat::fonts::ByteRange range{clip(span.range.start), clip(span.range.end)};
    // A field the span leaves unset pushes nothing, so the default for the whole text remains.
    if (span.size) builder.push(prop::FontSize{*span.size}, range);
    if (span.weight) builder.push(prop::FontWeight{*span.weight}, range);
    if (span.italic) builder.push(prop::Italic{*span.italic}, range);
    if (span.family) builder.push(prop::FontStack{*span.family}, range);
    if (span.brush) builder.push(prop::Fill{to_brush(*span.brush)}, range);
    if (span.underline) builder.push(prop::Underline{*span.underline}, range);
    if (span.strikethrough) builder.push(prop::Strikethrough{*span.strikethrough}, range);
  }
  empujar_familia_emoji(builder, text);
  return builder;
}

Layout Typesetter::layout_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                                float line_height, bool italic, std::optional<std::string_view> family, bool underline,
                                bool strikethrough, std::span<const TextSpan> spans, std::optional<float> max_width,
                                TextAlign align) {
  const RangedBuilder builder =
      spans_builder(text, size, default_brush, weight, line_height, italic, family, underline, strikethrough, spans);
  return rich_->build(fonts_, builder, max_width, to_alignment(align));
}

std::vector<plat::fonts::GlyphAdvance> Typesetter::advances_spans(std::string_view text, float size, float weight,
                                                                  float line_height, ByteSpan range,
                                                                  const GivenBidiLevels& levels) {
  // Only advances are wanted, so colour and decoration get placeholder values; italic and family
  // are fixed at upright and unset.
  RangedBuilder builder = spans_builder(text, size, RunBrush{}, weight, line_height, false, std::nullopt, false,
                                        false, {});
  if (levels.paragraph) builder.set_bidi_levels(*levels.paragraph, levels.levels);
  return rich_->advances(fonts_, builder, {clip(range.start), clip(range.end)});
}

Layout Typesetter::layout_runs(std::string_view text, float size, RunBrush default_brush,
                               std::span<const std::pair<ByteSpan, RunBrush>> runs, TextAlign align, float line_height,
                               float weight, bool underline, bool strikethrough,
                               std::optional<std::string_view> family) {
  RangedBuilder builder(text);
  if (family) builder.push_default(prop::FontStack{stack_for(*family)});
  builder.push_default(prop::FontSize{size});
  builder.push_default(prop::LineHeight{line_height});
  builder.push_default(prop::FontWeight{weight});
  builder.push_default(prop::Fill{to_brush(default_brush)});
  if (underline) builder.push_default(prop::Underline{true});
  if (strikethrough) builder.push_default(prop::Strikethrough{true});
  // Runs change nothing but the fill; bytes outside them keep default_brush.
  for (const auto& [range, brush] : runs) {
    if (!usable(range, text.size())) continue;
    builder.push(prop::Fill{to_brush(brush)}, {clip(range.start), clip(range.end)});
  }
  empujar_familia_emoji(builder, text);
  // nullopt means that no width limit is passed, unlike in layout_spans.
  return rich_->build(fonts_, builder, std::nullopt, to_alignment(align));
}

bool Typesetter::hay_familia(std::string_view name) const { return fonts_.has_family(name); }

bool Typesetter::hay_fuente_de_emoji() const { return !fonts_.generic_families("emoji").empty(); }

std::vector<std::string> Typesetter::familias_disponibles() const {
  std::vector<std::string> names = fonts_.family_names();
  std::sort(names.begin(), names.end());
  // unique drops only neighbouring duplicates, which is why the sort comes first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Clears the cache and takes a new epoch on the call itself, whether or not the caller then
// changes a font. Fetch the reference anew for each change: one made through a kept reference
// after further layouts would leave stale entries in the cache. The hit and miss counts carry on.
plat::fonts::FontContext& Typesetter::font_context_mut() {
  cache_.current.clear();
  cache_.previous.clear();
  cache_.current_bytes = 0;
  font_epoch_ = next_font_epoch();
  return fonts_;
}

}  // namespace nivora_text
