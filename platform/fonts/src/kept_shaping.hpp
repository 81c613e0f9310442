// The glyphs the shaper gave short items, kept by a layout context to be
// reused: runs of blanks, digits and signs recur all through a long text,
// and shaping an item costs far more than looking it up. One slot per hash
// of what shapes an item, taken over by the next item that hashes there;
// the table starts small (a thread that lays out a label pays little for
// it) and doubles while half its slots are taken, up to a bound.
#pragma once
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "plat/fonts/face.hpp"

namespace plat::fonts::detail {

// A glyph as the shaper gives it, in font units, its cluster counted from
// the start of its item.
struct ShapedGlyph {
  std::uint32_t id, cluster;
  std::int32_t advance, x, y;
};

// What shapes an item besides its text, direction and script.
struct ShapingSettings {
  FaceRef face;
  hb_language_t language = nullptr;
  std::vector<hb_feature_t> features;
  std::vector<hb_variation_t> variations;  // none for a face without axes

  [[nodiscard]] bool same(const Face* f, hb_language_t l, std::span<const hb_feature_t> fs,
                          std::span<const hb_variation_t> vs) const {
    return face.get() == f && language == l && std::ranges::equal(features, fs, same_bytes<hb_feature_t>) &&
           std::ranges::equal(variations, vs, same_bytes<hb_variation_t>);
  }

 private:
  template <class T>
  static bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
};

class KeptShaping {
 public:
  static constexpr std::size_t kTextBytes = 16;
  static constexpr std::size_t kGlyphs = 8;

  // An item of at most kTextBytes bytes, shaped with the settings
  // `settings` gave.
  struct Key {
    std::uint32_t settings = 0;
    hb_direction_t direction = HB_DIRECTION_INVALID;
    hb_script_t script = HB_SCRIPT_INVALID;
    std::uint32_t length = 0;
    std::array<char, kTextBytes> text{};

    friend bool operator==(const Key&, const Key&) = default;
  };

  // The number standing for these settings in keys. The faces named stay
  // alive while they are listed, so no other face can take one's address;
  // past kMostSettings the list and the table start again.
  std::uint32_t settings(const FaceRef& face, hb_language_t language, std::span<const hb_feature_t> features,
                         std::span<const hb_variation_t> variations) {
    if (last_ < settings_.size() && settings_[last_].same(face.get(), language, features, variations)) return last_;
    for (std::uint32_t k = 0; k < settings_.size(); ++k) {
      if (settings_[k].same(face.get(), language, features, variations)) return last_ = k;
    }
    if (settings_.size() == kMostSettings) {
      settings_.clear();
      slots_.clear();
      taken_ = 0;
    }
    settings_.push_back({face, language, {features.begin(), features.end()}, {variations.begin(), variations.end()}});
    return last_ = static_cast<std::uint32_t>(settings_.size() - 1);
  }

  [[nodiscard]] std::optional<std::span<const ShapedGlyph>> find(const Key& key) const {
    if (slots_.empty()) return std::nullopt;
    const Slot& slot = slot_of(key);
    if (!slot.used || !(slot.key == key)) return std::nullopt;
    return std::span<const ShapedGlyph>(slot.glyphs.data(), slot.count);
  }

  // Kept unless the item has more than kGlyphs glyphs.
  void keep(const Key& key, std::span<const ShapedGlyph> glyphs) {
    if (glyphs.size() > kGlyphs) return;
    if (2 * taken_ >= slots_.size() && slots_.size() < kMostSlots) grow();
    Slot& slot = slot_of(key);
    taken_ += slot.used ? 0 : 1;
    slot.used = true;
    slot.key = key;
    slot.count = static_cast<std::uint32_t>(glyphs.size());
    std::ranges::copy(glyphs, slot.glyphs.begin());
  }

 private:
  static constexpr std::size_t kFirstSlots = 64;
  static constexpr std::size_t kMostSlots = 4096;
  static constexpr std::size_t kMostSettings = 64;

  struct Slot {
    Key key;
    bool used = false;
    std::uint32_t count = 0;
    std::array<ShapedGlyph, kGlyphs> glyphs;
  };

  Slot& slot_of(const Key& key) { return slots_[hash(key) % slots_.size()]; }
  const Slot& slot_of(const Key& key) const { return slots_[hash(key) % slots_.size()]; }
  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max(kFirstSlots, 2 * slots_.size())));
    taken_ = 0;
    for (const Slot& from : old) {
      if (!from.used) continue;
      Slot& to = slot_of(from.key);
      taken_ += to.used ? 0 : 1;
      to = from;
    }
  }
  static std::size_t hash(const Key& key) {
    static_assert(sizeof(Key) == 16 + kTextBytes, "a key has no padding to hash");
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&key), sizeof key));
  }

  std::vector<Slot> slots_;
  std::size_t taken_ = 0;
  std::vector<ShapingSettings> settings_;
  std::uint32_t last_ = 0;
};

}  // namespace plat::fonts::detail
