#include "plat/fonts/layout.hpp"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "char_props.hpp"
#include "kept_shaping.hpp"
#include "plat/base/invariant.hpp"
#include "plat/fonts/segment.hpp"
#include "plat/unicode/bidi.hpp"

namespace plat::fonts {

namespace {

// What a cluster or an item without a face points to.
const FaceRef kNoFace;

// A style segment with its parsed inputs.
struct SegmentInfo {
  ByteRange range;
  TextStyle style;
  // Family names with generic keywords expanded: the context's own list when
  // the stack is one generic keyword (or none), else `listed`.
  const std::vector<std::string>* generic = nullptr;
  std::vector<std::string> listed;
  std::vector<hb_feature_t> features;
  std::vector<hb_variation_t> variations;  // weight and width axes first, then the settings
  FaceQuery query;
  // Faces of `families`, matched on first use during one build.
  mutable std::vector<std::optional<FaceRef>> faces;

  [[nodiscard]] const std::vector<std::string>& families() const { return generic ? *generic : listed; }
  const FaceRef& face(FontContext& fonts, std::size_t index) const {
    if (faces.size() != families().size()) faces.resize(families().size());
    if (!faces[index]) faces[index] = fonts.match(families()[index], query);
    return *faces[index];
  }
};

// One grapheme cluster with what shaping needs to know about it.
struct Cluster {
  std::uint32_t start, end;
  std::uint32_t segment;
  UScriptCode script;
  std::uint8_t level;
};

// A maximal run of clusters with one segment, face, script and level.
struct Item {
  std::uint32_t start, end;
  std::uint32_t segment;
  // Held by the segment or the font context for the whole build (never
  // null; kNoFace when nothing draws the item): items point at it rather
  // than share it, since every helper thread measuring text would bump the
  // same counts.
  const FaceRef* face_ref;
  UScriptCode script;
  std::uint8_t level;
  std::vector<Glyph> glyphs;  // visual order, x relative to the item start
  float scale = 0;
  bool synthetic_italic = false;
  std::vector<std::int16_t> coords;

  [[nodiscard]] const Face* face() const { return face_ref->get(); }
};

using detail::ShapedGlyph;

// Break units [first, last) of one item at one level: a run of a line.
struct Span {
  std::uint32_t first, last;
  std::uint8_t level;
};

// A shaping cluster in logical order, the unit of line breaking.
struct BreakUnit {
  std::uint32_t start, end;
  std::uint32_t item;
  std::uint32_t glyph_begin, glyph_end;  // into the item's glyphs
  float advance;
  bool white;
  bool break_before;
};

}  // namespace

struct LayoutContext::Scratch {
  std::unique_ptr<icu::BreakIterator> line_breaker;
  UText* utext = nullptr;
  hb_buffer_t* buffer = nullptr;
  // Fonts with variations applied, per face and settings.
  struct Varied {
    FaceRef face;
    hb_font_t* font;
  };
  std::map<std::pair<const Face*, std::string>, Varied> varied;
  // Lists of one build, kept for their storage.
  std::vector<Item> items;
  std::vector<Cluster> clusters;       // of one paragraph
  std::vector<std::uint8_t> levels;    // bidi level per byte of one paragraph
  std::u16string utf16;                // one paragraph for the bidi resolution
  std::vector<std::uint32_t> byte_of;  // per UTF-16 unit
  std::vector<Glyph> glyphs;           // of one item while measuring
  std::vector<std::uint32_t> breaks;  // line-break opportunities of one paragraph
  std::vector<BreakUnit> units;
  std::vector<Span> spans;
  std::vector<bool> justifiable;
  std::vector<std::uint32_t> content_end;
  // Short items that nothing around them can change (see Builder::shaped).
  detail::KeptShaping kept;
  std::vector<ShapedGlyph> shaped;  // an item's glyphs, when not kept

  ~Scratch() {
    for (auto& [key, entry] : varied) hb_font_destroy(entry.font);
    if (utext != nullptr) utext_close(utext);
    hb_buffer_destroy(buffer);
  }
};

namespace {

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Bad numbers never reach the shaper: sizes that are not finite and positive
// draw nothing, spacing that is not finite is none.
TextStyle sanitised(TextStyle s) {
  s.font_size = std::isfinite(s.font_size) && s.font_size > 0 ? s.font_size : 0;
  s.line_height = finite_or(s.line_height, 1.2f);
  s.weight = std::clamp(finite_or(s.weight, 400), 1.0f, 1000.0f);
  s.letter_spacing = finite_or(s.letter_spacing, 0);
  s.word_spacing = finite_or(s.word_spacing, 0);
  s.width = std::isfinite(s.width) && s.width > 0 ? s.width : 1.0f;
  return s;
}

SegmentInfo describe(FontContext& fonts, const RangedBuilder::Segment& segment) {
  SegmentInfo info;
  info.range = segment.range;
  info.style = sanitised(segment.style);
  const auto names = parse_family_list(info.style.font_stack);
  if (names.empty()) {
    info.generic = &fonts.generic_families("sans-serif");
  } else if (names.size() == 1 && names.front().generic) {
    info.generic = &fonts.generic_families(names.front().name);
  } else {
    for (const FamilyName& name : names) {
      if (!name.generic) info.listed.push_back(name.name);
      else for (const std::string& family : fonts.generic_families(name.name)) info.listed.push_back(family);
    }
  }
  if (auto features = parse_features(info.style.features)) {
    for (const FeatureSetting& f : *features) {
      info.features.push_back({f.tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
  }
  info.variations.reserve(2);
  info.variations.push_back({HB_TAG('w', 'g', 'h', 't'), info.style.weight});
  info.variations.push_back({HB_TAG('w', 'd', 't', 'h'), info.style.width * 100});
  if (auto variations = parse_variations(info.style.variations)) {
    for (const VariationSetting& v : *variations) info.variations.push_back({v.tag, v.value});
  }
  info.query = {info.style.weight, info.style.italic, info.style.width};
  return info;
}

// The ISO 15924 tag ("Zyyy" for none) and the shaper's script of each
// script ICU knows, looked up once: every item asks for them.
struct ScriptNames {
  std::vector<std::string> tags;
  std::vector<hb_script_t> scripts;
  ScriptNames() {
    const int count = u_getIntPropertyMaxValue(UCHAR_SCRIPT) + 1;
    for (int script = 0; script < count; ++script) {
      const char* name = uscript_getShortName(static_cast<UScriptCode>(script));
      tags.emplace_back(name == nullptr ? "Zyyy" : name);
      scripts.push_back(hb_script_from_string(tags.back().c_str(), -1));
    }
  }
};

const ScriptNames& script_names() {
  static const ScriptNames names;
  return names;
}

const std::string& script_tag(UScriptCode script) {
  static const std::string none("Zyyy");
  const ScriptNames& names = script_names();
  return script >= 0 && static_cast<std::size_t>(script) < names.tags.size() ? names.tags[script] : none;
}

hb_script_t hb_script_of(UScriptCode script) {
  const ScriptNames& names = script_names();
  return script >= 0 && static_cast<std::size_t>(script) < names.scripts.size()
             ? names.scripts[script]
             : hb_script_from_string(script_tag(script).c_str(), -1);
}

// ASCII has no default-ignorable character: only its controls are skipped.
bool ignorable(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  return detail::char_ignorable(c);
}

// decode_utf8 with ASCII decoded in line: the loops over a text call it for
// every character.
Decoded decode_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1};
  return decode_utf8(text, at);
}

bool covers(const Face& face, std::string_view text, std::uint32_t start, std::uint32_t end) {
  for (std::uint32_t at = start; at < end;) {
    const Decoded d = decode_at(text, at);
    at += d.length;
    if (ignorable(d.code_point)) continue;
    if (!face.has_glyph(d.code_point)) return false;
  }
  return true;
}

// The face for one cluster: the first family of the style's stack that has
// every character, then the script's fallback families, then the platform's
// choice; the stack's first face (showing missing-glyph boxes) otherwise.
// The segment or the font context holds it for the whole build.
const FaceRef& resolve_face(FontContext& fonts, const SegmentInfo& segment, std::string_view text, const Grapheme& g,
                            UScriptCode script) {
  const FaceRef* first = &kNoFace;
  for (std::size_t i = 0; i < segment.families().size(); ++i) {
    const FaceRef& face = segment.face(fonts, i);
    if (!face) continue;
    if (!*first) first = &face;
    if (covers(*face, text, g.start, g.end)) return face;
  }
  auto try_list = [&](const std::vector<std::string>& families) -> const FaceRef* {
    for (const std::string& family : families) {
      const FaceRef& face = fonts.match(family, segment.query);
      if (face && covers(*face, text, g.start, g.end)) return &face;
    }
    return nullptr;
  };
  const std::string& tag = script_tag(script);
  if (const FaceRef* face = try_list(fonts.fallback_families(tag))) return *face;
  if (tag != "Zyyy") {
    if (const FaceRef* face = try_list(fonts.fallback_families("Zyyy"))) return *face;
  }
  for (std::uint32_t at = g.start; at < g.end;) {
    const Decoded d = decode_at(text, at);
    at += d.length;
    if (ignorable(d.code_point)) continue;
    if (auto family = fonts.system_family_for(d.code_point)) {
      const FaceRef& face = fonts.match(*family, segment.query);
      if (face && covers(*face, text, g.start, g.end)) return face;
    }
    break;
  }
  return *first;
}

bool needs_bidi(std::string_view text) {
  // Right-to-left characters start at U+0590 (lead byte 0xD6); text without
  // such bytes and without bidi controls is one left-to-right run.
  for (unsigned char c : text) {
    if (c >= 0xD6) return true;
  }
  return false;
}

struct Paragraph {
  std::uint32_t start, content_end, end;
};

}  // namespace

LayoutContext::LayoutContext(LayoutOptions options) : scratch_(new Scratch), options_(options) {
  UErrorCode status = U_ZERO_ERROR;
  scratch_->line_breaker.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  INVARIANT(U_SUCCESS(status) && scratch_->line_breaker, "ICU line-break rules");
  scratch_->buffer = hb_buffer_create();
}

LayoutContext::~LayoutContext() { delete scratch_; }

namespace {

class Builder {
 public:
  Builder(FontContext& fonts, LayoutContext::Scratch& scratch, const RangedBuilder& builder,
          std::vector<SegmentInfo> segments, std::optional<float> max_width, bool shortcuts)
      : fonts_(fonts), scratch_(scratch), text_(builder.text()), segments_(std::move(segments)), max_width_(max_width),
        shortcuts_(shortcuts) {
    justifiable_.clear();
    content_end_.clear();
    if (builder.has_bidi_levels()) given_ = Given{builder.bidi_paragraph(), builder.bidi_levels()};
  }

  Layout run(Alignment alignment);
  std::vector<GlyphAdvance> advances(ByteRange range);

 private:
  // Calls `each(p)` for each paragraph of the text: they end at hard breaks,
  // and CR LF is one break.
  template <class F>
  void for_each_paragraph(F&& each);
  // The paragraph's items, unshaped; returns its base level.
  std::uint8_t items_of(const Paragraph& p);
  void paragraph(const Paragraph& p);
  [[nodiscard]] bool one_item(const Paragraph& p);
  void itemise(const Paragraph& p, const std::vector<std::uint8_t>& levels);
  void mark_breaks(const Paragraph& p);
  void shape(Item& item, const Paragraph& p);
  std::span<const ShapedGlyph> shaped(const Item& item, const Paragraph& p, const SegmentInfo& segment,
                                      hb_font_t* font);
  hb_font_t* font_for(const FaceRef& face, const SegmentInfo& segment);
  std::uint32_t segment_at(std::uint32_t offset) const;
  void emit_line(const Paragraph& p, std::uint32_t first, std::uint32_t last, bool paragraph_end, std::uint8_t base_level);
  void empty_line(const Paragraph& p);
  void finish_line(Line& line, float above, float below);

  // Levels given with the text (see RangedBuilder::set_bidi_levels), and
  // the characters before the paragraph `items_of` last took them for.
  struct Given {
    std::uint8_t paragraph = 0;
    std::string_view levels;
    std::uint32_t counted_to = 0;
    std::size_t characters = 0;
  };

  FontContext& fonts_;
  LayoutContext::Scratch& scratch_;
  std::string_view text_;
  std::optional<Given> given_;
  std::vector<SegmentInfo> segments_;
  std::optional<float> max_width_;
  bool shortcuts_;
  Layout layout_;
  float y_ = 0;
  std::vector<bool>& justifiable_ = scratch_.justifiable;  // per line: not the last line of its paragraph
  std::vector<std::uint32_t>& content_end_ = scratch_.content_end;  // per line: where its trailing white space starts
  // Per paragraph scratch.
  std::vector<Item>& items_ = scratch_.items;
  std::vector<BreakUnit>& units_ = scratch_.units;
  std::vector<Span>& spans_ = scratch_.spans;  // of one line
};

std::uint32_t Builder::segment_at(std::uint32_t offset) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), offset,
                             [](std::uint32_t o, const SegmentInfo& s) { return o < s.range.start; });
  return it == segments_.begin() ? 0 : static_cast<std::uint32_t>(it - segments_.begin() - 1);
}

hb_font_t* Builder::font_for(const FaceRef& face, const SegmentInfo& segment) {
  if (!face->is_variable()) return face->hb_font();
  std::string key;
  for (const hb_variation_t& v : segment.variations) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  auto found = scratch_.varied.find({face.get(), key});
  if (found != scratch_.varied.end()) return found->second.font;
  if (scratch_.varied.size() >= 64) {
    for (auto& [k, entry] : scratch_.varied) hb_font_destroy(entry.font);
    scratch_.varied.clear();
  }
  hb_font_t* font = hb_font_create_sub_font(face->hb_font());
  hb_font_set_variations(font, segment.variations.data(), static_cast<unsigned>(segment.variations.size()));
  hb_font_make_immutable(font);
  scratch_.varied.emplace(std::make_pair(face.get(), std::move(key)), LayoutContext::Scratch::Varied{face, font});
  return font;
}

// Whether shaping the item can look past it: only a letter that joins
// (or a joiner) takes its form from its neighbours, and the shaper reads
// the text around an item for nothing else.
bool joins_around(std::string_view text, std::uint32_t start, std::uint32_t end) {
  for (std::uint32_t at = start; at < end;) {
    const Decoded d = decode_at(text, at);
    at += d.length;
    if (d.code_point >= 0x80 && detail::char_joins(d.code_point)) return true;
  }
  return false;
}

std::span<const ShapedGlyph> Builder::shaped(const Item& item, const Paragraph& p, const SegmentInfo& segment,
                                             hb_font_t* font) {
  const hb_direction_t direction = item.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  const hb_script_t script = hb_script_of(item.script);
  const hb_language_t language = hb_language_get_default();
  const std::uint32_t length = item.end - item.start;
  detail::KeptShaping::Key key;
  const bool kept = length <= key.text.size() && !joins_around(text_, item.start, item.end);
  if (kept) {
    const bool varied = font != item.face()->hb_font();
    key.settings = scratch_.kept.settings(*item.face_ref, language, segment.features,
                                          varied ? std::span(segment.variations) : std::span<const hb_variation_t>());
    key.direction = direction;
    key.script = script;
    key.length = length;
    std::copy_n(text_.data() + item.start, length, key.text.begin());
    if (const auto found = scratch_.kept.find(key)) return *found;
  }

  hb_buffer_t* buffer = scratch_.buffer;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text_.data() + p.start, static_cast<int>(p.content_end - p.start), item.start - p.start,
                     static_cast<int>(length));
  hb_buffer_set_direction(buffer, direction);
  hb_buffer_set_script(buffer, script);
  hb_buffer_set_language(buffer, language);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  hb_shape(font, buffer, segment.features.data(), static_cast<unsigned>(segment.features.size()));
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<ShapedGlyph>& glyphs = scratch_.shaped;
  glyphs.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    glyphs[i] = {info[i].codepoint, info[i].cluster - (item.start - p.start), pos[i].x_advance, pos[i].x_offset,
                 pos[i].y_offset};
  }
  if (kept) scratch_.kept.keep(key, glyphs);
  return glyphs;
}

void Builder::shape(Item& item, const Paragraph& p) {
  const SegmentInfo& segment = segments_[item.segment];
  const Face* face = item.face();
  if (face == nullptr) return;
  hb_font_t* font = font_for(*item.face_ref, segment);
  const std::span<const ShapedGlyph> shaped_glyphs = shaped(item, p, segment, font);
  if (font != face->hb_font()) {
    unsigned length = 0;
    const int* coords = hb_font_get_var_coords_normalized(font, &length);
    for (unsigned i = 0; i < length; ++i) item.coords.push_back(static_cast<std::int16_t>(std::clamp(coords[i], -16384, 16384)));
  }

  const auto count = static_cast<unsigned>(shaped_glyphs.size());
  item.scale = segment.style.font_size / face->metrics().units_per_em;
  item.synthetic_italic = segment.style.italic && !face->traits().italic;
  item.glyphs.resize(count);
  const float letter = segment.style.letter_spacing;
  const float word = segment.style.word_spacing;
  const bool rtl = item.level % 2 == 1;
  for (unsigned i = 0; i < count; ++i) {
    const ShapedGlyph& s = shaped_glyphs[i];
    Glyph& g = item.glyphs[i];
    g.id = s.id;
    g.cluster = s.cluster + item.start;
    g.advance = static_cast<float>(s.advance) * item.scale;
    g.x = static_cast<float>(s.x) * item.scale;  // pen added when lines are built
    g.y = static_cast<float>(s.y) * item.scale;
    // Spacing goes after each cluster: on its last glyph in logical order.
    const bool last_of_cluster = rtl ? (i == 0 || shaped_glyphs[i - 1].cluster != s.cluster)
                                     : (i + 1 == count || shaped_glyphs[i + 1].cluster != s.cluster);
    if (last_of_cluster) {
      g.advance += letter;
      const char c = text_[g.cluster];
      const bool space = c == ' ' || (static_cast<unsigned char>(c) == 0xC2 && g.cluster + 1 < text_.size() &&
                                      static_cast<unsigned char>(text_[g.cluster + 1]) == 0xA0);
      if (space) g.advance += word;
    }
  }
}

// Clusters with their face, script and level, then items: maximal runs of
// clusters with one segment, face, script and level.
void Builder::itemise(const Paragraph& p, const std::vector<std::uint8_t>& levels) {
  std::vector<Cluster>& clusters = scratch_.clusters;
  clusters.clear();
  GraphemeIterator graphemes(text_.substr(p.start, p.content_end - p.start));
  Grapheme g;
  UScriptCode last_script = USCRIPT_INVALID_CODE;
  std::size_t leading_common = 0;
  while (graphemes.next(g)) {
    Grapheme abs{g.start + p.start, g.end + p.start, g.presentation};
    UScriptCode script = detail::char_script(decode_at(text_, abs.start).code_point);
    if (script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN) {
      script = last_script;
    } else if (last_script == USCRIPT_INVALID_CODE) {
      for (std::size_t k = 0; k < leading_common; ++k) clusters[k].script = script;
      last_script = script;
    } else {
      last_script = script;
    }
    if (last_script == USCRIPT_INVALID_CODE) ++leading_common;
    const std::uint32_t segment = segment_at(abs.start);
    const std::uint8_t level = levels.empty() ? 0 : levels[g.start];
    clusters.push_back({abs.start, abs.end, segment, script, level});
  }
  for (Cluster& c : clusters) {
    if (c.script == USCRIPT_INVALID_CODE) c.script = USCRIPT_COMMON;
  }
  // Faces: one lookup per cluster; a cluster of ignorable characters only
  // (a lone joiner or selector) stays with the cluster before it.
  const FaceRef* previous_face = &kNoFace;
  std::uint32_t previous_segment = UINT32_MAX;
  for (const Cluster& c : clusters) {
    bool only_ignorable = true;
    for (std::uint32_t at = c.start; at < c.end && only_ignorable;) {
      const Decoded d = decode_at(text_, at);
      at += d.length;
      only_ignorable = ignorable(d.code_point);
    }
    const FaceRef& face = only_ignorable && *previous_face && previous_segment == c.segment
                              ? *previous_face
                              : resolve_face(fonts_, segments_[c.segment], text_, {c.start, c.end, {}}, c.script);
    if (items_.empty() || items_.back().segment != c.segment || items_.back().face() != face.get() ||
        items_.back().script != c.script || items_.back().level != c.level) {
      items_.push_back({c.start, c.end, c.segment, &face, c.script, c.level, {}, 0, false, {}});
    } else {
      items_.back().end = c.end;
    }
    previous_face = &face;
    previous_segment = c.segment;
  }
}

// The common label: one style, one face that has every character, one script,
// left to right, every character a cluster of its own. `itemise` would merge
// all its clusters into one item; this gets the same item without segmenting
// into clusters and resolving a face per cluster.
bool Builder::one_item(const Paragraph& p) {
  if (p.content_end == p.start) return false;
  const std::uint32_t segment = segment_at(p.start);
  if (segment_at(p.content_end - 1) != segment) return false;
  const SegmentInfo& info = segments_[segment];
  const FaceRef* face = &kNoFace;
  for (std::size_t i = 0; i < info.families().size() && !*face; ++i) face = &info.face(fonts_, i);
  if (!*face) return false;
  UScriptCode script = USCRIPT_INVALID_CODE;
  for (std::uint32_t at = p.start; at < p.content_end;) {
    const Decoded d = decode_at(text_, at);
    at += d.length;
    const auto c = static_cast<UChar32>(d.code_point);
    UScriptCode own = USCRIPT_COMMON;
    if (c < 0x80) {
      // ASCII: letters are Latin, the rest Common; every character breaks
      // clusters on both sides (CR and LF end the paragraph before this).
      if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') own = USCRIPT_LATIN;
    } else {
      const int gcb = detail::char_gcb(d.code_point);
      if (gcb != U_GCB_OTHER && gcb != U_GCB_CONTROL) return false;
      own = detail::char_script(d.code_point);
    }
    if (own != USCRIPT_COMMON && own != USCRIPT_INHERITED && own != USCRIPT_UNKNOWN) {
      if (script == USCRIPT_INVALID_CODE) script = own;
      else if (own != script) return false;
    }
    if (!ignorable(d.code_point) && !(*face)->has_glyph(d.code_point)) return false;
  }
  items_.push_back({p.start, p.content_end, segment, face,
                    script == USCRIPT_INVALID_CODE ? USCRIPT_COMMON : script, 0, {}, 0, false, {}});
  return true;
}

// Line-break opportunities (UAX #14) of the paragraph, on its break units.
void Builder::mark_breaks(const Paragraph& p) {
  const std::string_view content = text_.substr(p.start, p.content_end - p.start);
  std::vector<std::uint32_t>& breaks = scratch_.breaks;
  breaks.clear();
  if (!content.empty()) {
    UErrorCode status = U_ZERO_ERROR;
    scratch_.utext = utext_openUTF8(scratch_.utext, content.data(), static_cast<int64_t>(content.size()), &status);
    if (U_SUCCESS(status)) {
      scratch_.line_breaker->setText(scratch_.utext, status);
      for (int32_t at = scratch_.line_breaker->next(); at != icu::BreakIterator::DONE;
           at = scratch_.line_breaker->next()) {
        breaks.push_back(static_cast<std::uint32_t>(at) + p.start);
      }
    }
  }
  std::size_t b = 0;
  for (BreakUnit& unit : units_) {
    while (b < breaks.size() && breaks[b] < unit.start) ++b;
    unit.break_before = b < breaks.size() && breaks[b] == unit.start;
  }
}

std::uint8_t Builder::items_of(const Paragraph& p) {
  items_.clear();
  const std::string_view content = text_.substr(p.start, p.content_end - p.start);

  // Bidi levels per byte, only where right-to-left text may occur.
  std::uint8_t base_level = 0;
  std::vector<std::uint8_t>& levels = scratch_.levels;  // empty: all at level 0
  levels.clear();
  if (given_) {
    // Paragraphs come in order: the characters before this one are counted on.
    Given& g = *given_;
    for (; g.counted_to < p.start; ++g.characters) g.counted_to += decode_at(text_, g.counted_to).length;
    base_level = g.paragraph;
    levels.assign(content.size(), base_level);
    std::size_t c = g.characters;
    for (std::uint32_t at = 0; at < content.size(); ++c) {
      const std::uint32_t length = decode_at(content, at).length;
      if (c < g.levels.size()) std::fill_n(levels.begin() + at, length, static_cast<std::uint8_t>(g.levels[c]));
      at += length;
    }
  } else if (needs_bidi(content)) {
    std::u16string& utf16 = scratch_.utf16;
    std::vector<std::uint32_t>& byte_of = scratch_.byte_of;
    utf16.clear();
    byte_of.clear();
    for (std::uint32_t at = 0; at < content.size();) {
      const Decoded d = decode_utf8(content, at);
      if (d.code_point >= 0x10000) {
        utf16.push_back(static_cast<char16_t>(0xD800 + ((d.code_point - 0x10000) >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 + ((d.code_point - 0x10000) & 0x3FF)));
        byte_of.push_back(at);
        byte_of.push_back(at);
      } else {
        utf16.push_back(static_cast<char16_t>(d.code_point));
        byte_of.push_back(at);
      }
      at += d.length;
    }
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(utf16.size()), 0, &status);
    ubidi_setPara(bidi, utf16.data(), static_cast<int32_t>(utf16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_SUCCESS(status)) {
      base_level = ubidi_getParaLevel(bidi);
      const UBiDiLevel* per_unit = ubidi_getLevels(bidi, &status);
      if (U_SUCCESS(status)) {
        levels.assign(content.size(), base_level);
        for (std::size_t u = 0; u < utf16.size(); ++u) {
          const std::uint32_t b = byte_of[u];
          const std::uint32_t next = u + 1 < utf16.size() ? byte_of[u + 1] : static_cast<std::uint32_t>(content.size());
          for (std::uint32_t k = b; k < std::max(next, b + 1) && k < content.size(); ++k) levels[k] = per_unit[u];
        }
      }
    }
    ubidi_close(bidi);
  }

  if (!(shortcuts_ && levels.empty() && one_item(p))) itemise(p, levels);
  return base_level;
}

void Builder::paragraph(const Paragraph& p) {
  units_.clear();
  const std::uint8_t base_level = items_of(p);
  for (Item& item : items_) shape(item, p);

  // Break units: shaping clusters in logical order.
  std::size_t glyph_count = 0;
  for (const Item& item : items_) glyph_count += std::max<std::size_t>(item.glyphs.size(), 1);
  units_.reserve(glyph_count);
  for (std::uint32_t index = 0; index < items_.size(); ++index) {
    const Item& item = items_[index];
    const auto n = static_cast<std::uint32_t>(item.glyphs.size());
    if (n == 0) {
      units_.push_back({item.start, item.end, index, 0, 0, 0, false, false});
      continue;
    }
    std::uint32_t i = 0;
    while (i < n) {
      std::uint32_t j = i + 1;
      while (j < n && item.glyphs[j].cluster == item.glyphs[i].cluster) ++j;
      // Built in place: a unit assembled on the stack and copied stalls on
      // the copy's wide load.
      BreakUnit& unit = units_.emplace_back(BreakUnit{item.glyphs[i].cluster, 0, index, i, j, 0, false, false});
      float advance = 0;
      for (std::uint32_t k = i; k < j; ++k) advance += item.glyphs[k].advance;
      unit.advance = advance;
      i = j;
    }
    // Order the item's units logically and give each its end.
    auto first = units_.end();
    while (first != units_.begin() && (first - 1)->item == index) --first;
    // Left-to-right items come in order already.
    const auto before = [](const BreakUnit& a, const BreakUnit& b) { return a.start < b.start; };
    if (std::adjacent_find(first, units_.end(), [](const BreakUnit& a, const BreakUnit& b) { return a.start >= b.start; }) !=
        units_.end())
      std::sort(first, units_.end(), before);
    for (auto it = first; it != units_.end(); ++it) {
      it->end = (it + 1 != units_.end()) ? (it + 1)->start : item.end;
      it->start = std::max(it->start, item.start);
    }
  }
  for (BreakUnit& unit : units_) {
    bool white = true;
    for (std::uint32_t at = unit.start; at < unit.end && white;) {
      const Decoded d = decode_at(text_, at);
      at += d.length;
      white = d.code_point < 0x80 ? d.code_point == ' ' || (d.code_point >= 0x09 && d.code_point <= 0x0D)
                                  : is_white_space(d.code_point);
    }
    unit.white = white && unit.end > unit.start;
  }

  if (units_.empty()) {
    empty_line(p);
    return;
  }

  // Greedy line breaking. White space hangs past the edge and never forces a
  // break; a word wider than the line overflows unless breaking anywhere is
  // allowed, in which case it breaks between clusters. Break opportunities
  // are only looked up once a unit does not fit: a paragraph that fits its
  // line never needs them.
  const bool wrap = max_width_.has_value();
  const float limit = wrap ? *max_width_ : 0;
  bool breaks_marked = !shortcuts_;
  if (breaks_marked) mark_breaks(p);
  std::uint32_t line_start = 0;
  float width = 0;  // advance of units [line_start, i)
  std::uint32_t last_break = 0;
  for (std::uint32_t i = 0; i < units_.size(); ++i) {
    const BreakUnit& unit = units_[i];
    if (i > line_start && unit.break_before) last_break = i;
    if (wrap && !unit.white && i > line_start && width + unit.advance > limit) {
      if (!breaks_marked) {
        // Until now line_start is 0: the last opportunity in (0, i].
        mark_breaks(p);
        breaks_marked = true;
        for (std::uint32_t k = 1; k <= i; ++k)
          if (units_[k].break_before) last_break = k;
      }
      std::uint32_t cut = 0;
      if (last_break > line_start) cut = last_break;
      else if (segments_[items_[unit.item].segment].style.break_anywhere) cut = i;
      if (cut > line_start) {
        emit_line(p, line_start, cut, false, base_level);
        line_start = cut;
        width = 0;
        for (std::uint32_t k = line_start; k < i; ++k) width += units_[k].advance;
      }
    }
    width += unit.advance;
  }
  emit_line(p, line_start, static_cast<std::uint32_t>(units_.size()), true, base_level);
}

void Builder::finish_line(Line& line, float above, float below) {
  line.top = y_;
  line.baseline = y_ + std::round(above);
  const float bottom = std::max(y_ + std::round(above + below), line.baseline);
  line.height = bottom - y_;
  y_ = bottom;
}

void Builder::empty_line(const Paragraph& p) {
  const SegmentInfo& segment = segments_[segment_at(p.start)];
  const float size = segment.style.font_size;
  const float line_height = segment.style.line_height * size;
  float ascent = size * 0.8f, descent = size * 0.2f;
  for (const std::string& family : segment.families()) {
    if (FaceRef face = fonts_.match(family, segment.query)) {
      const float scale = size / face->metrics().units_per_em;
      ascent = face->metrics().ascent * scale;
      descent = face->metrics().descent * scale;
      break;
    }
  }
  const float half_leading = (line_height - (ascent + descent)) / 2;
  Line line;
  line.text_range = {p.start, p.end};
  line.first_run = line.end_run = static_cast<std::uint32_t>(layout_.runs.size());
  line.rtl = false;
  finish_line(line, ascent + half_leading, descent + half_leading);
  layout_.lines.push_back(line);
  justifiable_.push_back(false);
  content_end_.push_back(p.start);
}

void Builder::emit_line(const Paragraph& p, std::uint32_t first, std::uint32_t last, bool paragraph_end,
                        std::uint8_t base_level) {
  Line line;
  line.text_range = {units_[first].start, paragraph_end ? p.end : units_[last - 1].end};
  if (first == 0) line.text_range.start = p.start;
  line.rtl = base_level % 2 == 1;
  std::uint32_t content_end = last;
  while (content_end > first && units_[content_end - 1].white) --content_end;

  // Logical runs: break units of one item, with the trailing white space apart at
  // the paragraph's level (UAX #9 rule L1).
  std::vector<Span>& spans = spans_;
  spans.clear();
  for (std::uint32_t i = first; i < last; ++i) {
    const std::uint8_t level = i >= content_end ? base_level : items_[units_[i].item].level;
    if (!spans.empty() && units_[spans.back().last - 1].item == units_[i].item && spans.back().level == level) {
      spans.back().last = i + 1;
    } else {
      spans.push_back({i, i + 1, level});
    }
  }
  plat::unicode::reorder_visually(std::span<Span>(spans), [](const Span& s) { return s.level; });

  line.first_run = static_cast<std::uint32_t>(layout_.runs.size());
  // Places are sums of advances taken in double and rounded once: summed in
  // floats, they drift by a tenth of a pixel along a line a few thousand
  // glyphs long.
  double x = 0;
  float above = 0, below = 0, trailing = 0;
  for (const Span& span : spans) {
    Item& item = items_[units_[span.first].item];
    const SegmentInfo& segment = segments_[item.segment];
    GlyphRun run;
    run.face = *item.face_ref;
    run.font_size = segment.style.font_size;
    run.synthetic_italic = item.synthetic_italic;
    run.normalized_coords = item.coords;
    run.offset = static_cast<float>(x);
    run.bidi_level = span.level;
    run.text_range = {units_[span.first].start, units_[span.last - 1].end};
    run.style.brush = segment.style.brush;
    run.style.underline = segment.style.underline;
    run.style.strikethrough = segment.style.strikethrough;
    std::uint32_t g0 = UINT32_MAX, g1 = 0;
    for (std::uint32_t i = span.first; i < span.last; ++i) {
      if (units_[i].glyph_end > units_[i].glyph_begin) {
        g0 = std::min(g0, units_[i].glyph_begin);
        g1 = std::max(g1, units_[i].glyph_end);
      }
      if (i >= content_end) trailing += units_[i].advance;
    }
    double pen = 0;
    if (g0 == 0 && g1 == item.glyphs.size()) {
      // The run has all of the item's glyphs, and no other run needs them.
      run.glyphs = std::move(item.glyphs);
      for (Glyph& glyph : run.glyphs) {
        glyph.x = static_cast<float>(glyph.x + pen);
        pen += glyph.advance;
      }
    } else if (g0 != UINT32_MAX) {
      run.glyphs.reserve(g1 - g0);
      for (std::uint32_t k = g0; k < g1; ++k) {
        Glyph glyph = item.glyphs[k];
        glyph.x = static_cast<float>(glyph.x + pen);
        pen += glyph.advance;
        run.glyphs.push_back(glyph);
      }
    }
    run.advance = static_cast<float>(pen);
    x += pen;
    if (const Face* face = item.face()) {
      const FaceMetrics& m = face->metrics();
      RunMetrics& rm = run.metrics;
      rm.ascent = m.ascent * item.scale;
      rm.descent = m.descent * item.scale;
      rm.leading = m.line_gap * item.scale;
      rm.underline_offset = m.underline_offset * item.scale;
      rm.underline_size = m.underline_size * item.scale;
      rm.strikethrough_offset = m.strikeout_offset * item.scale;
      rm.strikethrough_size = m.strikeout_size * item.scale;
    }
    const float line_height = segment.style.line_height * segment.style.font_size;
    const float half_leading = (line_height - (run.metrics.ascent + run.metrics.descent)) / 2;
    above = std::max(above, run.metrics.ascent + half_leading);
    below = std::max(below, run.metrics.descent + half_leading);
    layout_.runs.push_back(std::move(run));
  }
  line.end_run = static_cast<std::uint32_t>(layout_.runs.size());
  line.full_width = static_cast<float>(x);
  line.width = static_cast<float>(x - trailing);
  if (line.first_run == line.end_run) {
    empty_line(p);
    return;
  }
  finish_line(line, above, below);
  layout_.lines.push_back(line);
  justifiable_.push_back(!paragraph_end);
  content_end_.push_back(content_end > first ? units_[content_end - 1].end : units_[first].start);
}

template <class F>
void Builder::for_each_paragraph(F&& each) {
  std::uint32_t start = 0;
  bool any = false;
  for (std::uint32_t at = 0; at < text_.size();) {
    // A hard break starts with one of these bytes, none of which continues
    // a character: elsewhere there is nothing to decode.
    const auto byte = static_cast<unsigned char>(text_[at]);
    if (!((byte >= 0x0A && byte <= 0x0D) || byte == 0xC2 || byte == 0xE2)) {
      ++at;
      continue;
    }
    const Decoded d = decode_at(text_, at);
    if (is_hard_break(d.code_point)) {
      std::uint32_t end = at + d.length;
      if (d.code_point == '\r' && end < text_.size() && text_[end] == '\n') ++end;
      each(Paragraph{start, at, end});
      any = true;
      start = end;
      at = end;
    } else {
      at += d.length;
    }
  }
  const auto size = static_cast<std::uint32_t>(text_.size());
  if (start < text_.size() || !any) each(Paragraph{start, size, size});
  else each(Paragraph{start, start, start});  // the empty line after a final break
}

std::vector<GlyphAdvance> Builder::advances(ByteRange range) {
  std::vector<GlyphAdvance> out;
  for_each_paragraph([&](const Paragraph& p) {
    if (p.content_end <= range.start || p.start >= range.end) return;
    items_of(p);
    for (Item& item : items_) {
      if (item.end <= range.start || item.start >= range.end) continue;
      // Each item is shaped into the same storage, kept from call to call
      // (emptied first: an item without a face shapes to nothing).
      item.glyphs.swap(scratch_.glyphs);
      item.glyphs.clear();
      shape(item, p);
      for (const Glyph& g : item.glyphs) {
        if (g.cluster >= range.start && g.cluster < range.end) out.push_back({g.cluster, g.advance});
      }
      item.glyphs.swap(scratch_.glyphs);
    }
  });
  return out;
}

Layout Builder::run(Alignment alignment) {
  for_each_paragraph([this](const Paragraph& p) { paragraph(p); });

  for (const Line& line : layout_.lines) {
    layout_.width = std::max(layout_.width, line.width);
    layout_.full_width = std::max(layout_.full_width, line.full_width);
  }
  layout_.height = y_;

  // Alignment within the wrap width, or the layout's own width. A line wider
  // than its container is not moved.
  const float container = max_width_ ? *max_width_ : layout_.width;
  for (std::size_t index = 0; index < layout_.lines.size(); ++index) {
    Line& line = layout_.lines[index];
    const float free = std::max(0.0f, container - line.width);
    const float trailing = line.full_width - line.width;
    Alignment a = alignment;
    if (a == Alignment::Justify && !justifiable_[index]) a = Alignment::Start;
    float shift = 0;
    switch (a) {
      case Alignment::Start: shift = line.rtl ? free : 0; break;
      case Alignment::End: shift = line.rtl ? 0 : free; break;
      case Alignment::Center: shift = free / 2; break;
      case Alignment::Justify: {
        // Spread the free space over the spaces between words (not the
        // trailing ones).
        const std::uint32_t content_end = content_end_[index];
        std::size_t gaps = 0;
        for (std::uint32_t r = line.first_run; r < line.end_run; ++r) {
          for (const Glyph& glyph : layout_.runs[r].glyphs) {
            if (glyph.cluster < content_end && text_[glyph.cluster] == ' ') ++gaps;
          }
        }
        if (gaps > 0 && free > 0) {
          const float extra = free / static_cast<float>(gaps);
          float x = 0;
          for (std::uint32_t r = line.first_run; r < line.end_run; ++r) {
            GlyphRun& run = layout_.runs[r];
            run.offset = x;
            float old_pen = 0, pen = 0;
            for (Glyph& glyph : run.glyphs) {
              const float own = glyph.x - old_pen;
              old_pen += glyph.advance;
              if (glyph.cluster < content_end && text_[glyph.cluster] == ' ') glyph.advance += extra;
              glyph.x = pen + own;
              pen += glyph.advance;
            }
            run.advance = pen;
            x += pen;
          }
          line.full_width += free;
          line.width += free;
        }
        shift = 0;
        break;
      }
    }
    // Right-to-left lines hang their trailing white space past the left edge.
    line.offset = line.rtl ? shift - trailing : shift;
    for (std::uint32_t r = line.first_run; r < line.end_run; ++r) {
      layout_.runs[r].offset += line.offset;
      layout_.runs[r].baseline = line.baseline;
    }
  }
  return std::move(layout_);
}

}  // namespace

namespace {

std::vector<SegmentInfo> segments_of(FontContext& fonts, const RangedBuilder& builder) {
  std::vector<SegmentInfo> segments;
  for (const RangedBuilder::Segment& segment : builder.resolve()) segments.push_back(describe(fonts, segment));
  return segments;
}

}  // namespace

std::vector<GlyphAdvance> LayoutContext::advances(FontContext& fonts, const RangedBuilder& builder, ByteRange range) {
  Builder b(fonts, *scratch_, builder, segments_of(fonts, builder), std::nullopt, options_.shortcuts);
  return b.advances(range);
}

Layout LayoutContext::build(FontContext& fonts, const RangedBuilder& builder, std::optional<float> max_width,
                            Alignment alignment) {
  std::vector<SegmentInfo> segments = segments_of(fonts, builder);
  if (max_width && !std::isfinite(*max_width)) max_width.reset();
  if (max_width) max_width = std::max(0.0f, *max_width);
  Builder b(fonts, *scratch_, builder, std::move(segments), max_width, options_.shortcuts);
  return b.run(alignment);
}

}  // namespace plat::fonts
