/*
 * Opens fonts with HarfBuzz from bytes or a file, and reads their metrics and traits once, at
 * opening. `from_file` loads the file and passes the bytes to `from_bytes`, which views them
 * without copying. The bytes must therefore outlive the face, held either by `keep_alive` or by
 * the caller. Input that cannot be opened gives null.
 */
#include "plat/fonts/face.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <fstream>
#include <iterator>

namespace plat::fonts {
namespace {

std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned int length = 0;
  // Called without a buffer to learn the length, which leaves out the final zero.
  length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &length, nullptr);
  if (length == 0) return {};
  std::string text(length + 1, '\0');
  // Room for the text and its final zero; the call sets it to the bytes written without that zero,
  // and the resize cuts the text there.
  unsigned int capacity = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &capacity, text.data());
  text.resize(capacity);
  return text;
}

// The fallback serves only when the font lacks the metric; a zero in the font is returned as it
// is.
float position(hb_font_t* font, hb_ot_metrics_tag_t tag, float fallback) {
  hb_position_t value = 0;
  return hb_ot_metrics_get_position(font, tag, &value) ? static_cast<float>(value) : fallback;
}

}  // namespace

std::shared_ptr<const Face> Face::from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                             std::shared_ptr<const void> keep_alive) {
  if (bytes.empty()) return nullptr;
  // Without a destroy function HarfBuzz leaves the bytes to their owner.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hb = hb_face_create(blob, index);
  // The face holds its own reference to the blob, so only the local one is dropped.
  hb_blob_destroy(blob);
  // For unreadable data or an index out of range HarfBuzz returns an empty face rather than null,
  // which shows by its lack of glyphs.
  if (hb_face_get_glyph_count(hb) == 0) {
    hb_face_destroy(hb);
    return nullptr;
  }
  hb_face_make_immutable(hb);
  std::shared_ptr<Face> face(new Face());
  face->bytes_ = bytes;
  face->index_ = index;
  face->keep_alive_ = std::move(keep_alive);
  face->face_ = hb;
  face->font_ = hb_font_create(hb);
  const auto upem = static_cast<int>(hb_face_get_upem(hb));
  // With the scale equal to the units per em, positions come out in font units.
  hb_font_set_scale(face->font_, upem, upem);
  hb_font_make_immutable(face->font_);
  face->variable_ = hb_ot_var_has_data(hb) != 0;
  for (char32_t c = 0; c < kLowCodePoints; ++c) {
    hb_codepoint_t glyph = 0;
    face->low_glyphs_[c] = hb_font_get_nominal_glyph(face->font_, c, &glyph) != 0;
  }

  FaceMetrics& m = face->metrics_;
  m.units_per_em = static_cast<float>(upem);
  hb_font_extents_t extents{};
  hb_font_get_h_extents(face->font_, &extents);
  m.ascent = static_cast<float>(extents.ascender);
  // HarfBuzz gives the descender as negative below the baseline, so -200 becomes a descent of 200.
  m.descent = static_cast<float>(-extents.descender);
  m.line_gap = static_cast<float>(extents.line_gap);
  // Fonts without a post/OS2 entry get the conventional proportions.
  m.underline_size = position(face->font_, HB_OT_METRICS_TAG_UNDERLINE_SIZE, m.units_per_em / 14);
  m.underline_offset = position(face->font_, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, -m.units_per_em / 10);
  m.strikeout_size = position(face->font_, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, m.underline_size);
  m.strikeout_offset = position(face->font_, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, m.ascent / 3);
  // Covers entries that are present but zero or negative. The underline goes first because the
  // strikeout falls back on it: with 1000 units per em and both at 0, each becomes about 71.4.
  if (m.underline_size <= 0) m.underline_size = m.units_per_em / 14;
  if (m.strikeout_size <= 0) m.strikeout_size = m.underline_size;

  FaceTraits& t = face->traits_;
  // The typographic name is common to all weights of a family, while the older entry may include
  // the weight.
  t.family = name_entry(hb, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
  if (t.family.empty()) t.family = name_entry(hb, HB_OT_NAME_ID_FONT_FAMILY);
  t.weight = hb_style_get_value(face->font_, HB_STYLE_TAG_WEIGHT);
  t.italic = hb_style_get_value(face->font_, HB_STYLE_TAG_ITALIC) > 0.5f;
  // HarfBuzz gives a percentage of normal, so 75 becomes 0.75.
  t.width = hb_style_get_value(face->font_, HB_STYLE_TAG_WIDTH) / 100.0f;
  return face;
}

std::shared_ptr<const Face> Face::from_file(const std::string& path, std::uint32_t index) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto owned = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
  std::span<const std::uint8_t> bytes(*owned);
  auto face = from_bytes(bytes, index, owned);
  // The cast is valid because `from_bytes` creates the object non-const, and no one else holds it
  // yet.
  if (face) std::const_pointer_cast<Face>(face)->file_bytes_ = std::move(owned);
  return face;
}

std::uint32_t Face::face_count(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  const unsigned count = hb_face_count(blob);
  hb_blob_destroy(blob);
  return count;
}

Face::~Face() {
  // The members are destroyed after this body, so bytes kept by the face are still there while
  // HarfBuzz lets go.
  hb_font_destroy(font_);
  hb_face_destroy(face_);
}

bool Face::maps_to_glyph(char32_t code_point) const noexcept {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font_, code_point, &glyph) != 0;
}

}  // namespace plat::fonts
