// One font face: its file bytes (shared, never copied after loading), the
// index of the face inside the file, and the metrics the layout needs.
//
// A Face is immutable once made and may be read from any thread. Glyph runs
// hold a shared pointer to their face, so the bytes outlive every layout and
// scene that uses them.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace plat::fonts {

// Vertical metrics in font units (y grows upwards, as in the font).
struct FaceMetrics {
  float units_per_em = 1000;
  float ascent = 0;
  float descent = 0;  // positive distance below the baseline
  float line_gap = 0;
  float underline_offset = 0;  // negative: below the baseline
  float underline_size = 0;
  float strikeout_offset = 0;
  float strikeout_size = 0;
};

// What a face is, as the family table sees it.
struct FaceTraits {
  std::string family;
  float weight = 400;  // CSS weight, 1..1000
  bool italic = false;
  float width = 1.0f;  // stretch as a fraction of normal
};

class Face {
 public:
  // Makes a face over bytes that live at least as long as `keep_alive` (or
  // forever when it is null). Null when the bytes hold no usable face.
  [[nodiscard]] static std::shared_ptr<const Face> from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                                              std::shared_ptr<const void> keep_alive);
  // Reads a font file whole; null when it cannot be read or parsed.
  [[nodiscard]] static std::shared_ptr<const Face> from_file(const std::string& path, std::uint32_t index);
  // Number of faces in a font file (1 for a plain TrueType/OpenType file).
  [[nodiscard]] static std::uint32_t face_count(std::span<const std::uint8_t> bytes);

  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
  // The bytes as a shared vector when the face was read from a file (null for
  // bytes held elsewhere, such as the embedded faces).
  [[nodiscard]] const std::shared_ptr<const std::vector<std::uint8_t>>& file_bytes() const noexcept { return file_bytes_; }
  [[nodiscard]] std::uint32_t index() const noexcept { return index_; }
  [[nodiscard]] const FaceMetrics& metrics() const noexcept { return metrics_; }
  // Family name, weight, style and width as the face's own tables give them.
  [[nodiscard]] const FaceTraits& traits() const noexcept { return traits_; }
  // Whether the face maps the code point to a glyph.
  [[nodiscard]] bool has_glyph(char32_t code_point) const noexcept {
    return code_point < kLowCodePoints ? low_glyphs_[code_point] : maps_to_glyph(code_point);
  }
  // Whether the face has variation axes.
  [[nodiscard]] bool is_variable() const noexcept { return variable_; }

  // The shaping handles (owned by the face, scaled to units per em).
  [[nodiscard]] hb_face_t* hb_face() const noexcept { return face_; }
  [[nodiscard]] hb_font_t* hb_font() const noexcept { return font_; }

 private:
  Face() = default;
  [[nodiscard]] bool maps_to_glyph(char32_t code_point) const noexcept;
  std::span<const std::uint8_t> bytes_;
  std::uint32_t index_ = 0;
  std::shared_ptr<const void> keep_alive_;
  std::shared_ptr<const std::vector<std::uint8_t>> file_bytes_;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  // Which code points below U+0800 (Latin, Greek, Cyrillic, Armenian,
  // Hebrew, Arabic: most labels and mixed lines) map to a glyph, looked up
  // once when the face is made.
  static constexpr char32_t kLowCodePoints = 0x800;
  std::bitset<kLowCodePoints> low_glyphs_;
  bool variable_ = false;
  FaceMetrics metrics_;
  FaceTraits traits_;
};

using FaceRef = std::shared_ptr<const Face>;

}  // namespace plat::fonts
