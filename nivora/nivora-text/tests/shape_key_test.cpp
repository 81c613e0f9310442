// The layout cache's key: every text setting takes part in equality and in
// the hash, floats by their bits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "nivora_text/typesetter.hpp"

namespace nivora_text {
namespace {

TEST(ShapeKey, EverySettingTellsKeysApart) {
  const ShapeKey base;
  const std::vector<std::function<void(ShapeKey&)>> changes = {
      [](ShapeKey& k) { k.text = "x"; },
      [](ShapeKey& k) { k.size = 17; },
      [](ShapeKey& k) { k.max_width = 100.0f; },
      [](ShapeKey& k) { k.align = TextAlign::Center; },
      [](ShapeKey& k) { k.line_height = 1.5f; },
      [](ShapeKey& k) { k.italic = true; },
      [](ShapeKey& k) { k.family = "DejaVu Sans"; },
      [](ShapeKey& k) { k.weight = 700; },
      [](ShapeKey& k) { k.underline = true; },
      [](ShapeKey& k) { k.strikethrough = true; },
      [](ShapeKey& k) { k.letter_spacing = 1; },
      [](ShapeKey& k) { k.word_spacing = 1; },
      [](ShapeKey& k) { k.break_anywhere = true; },
      [](ShapeKey& k) { k.font_features = "liga=0"; },
      [](ShapeKey& k) { k.font_variations = "wght=500"; },
      [](ShapeKey& k) { k.width = 75; },
      [](ShapeKey& k) { k.letter_spacing = -0.0f; },  // -0 is not 0
  };
  const ShapeKeyHash hash{7};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    ShapeKey changed = base;
    changes[i](changed);
    EXPECT_FALSE(changed == base);
    EXPECT_NE(hash(changed), hash(base));
    EXPECT_TRUE(changed == ShapeKey(changed));
  }
  ShapeKey nan = base;
  nan.size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(nan == ShapeKey(nan)) << "a NaN matches the same NaN";
  EXPECT_EQ(hash(nan), hash(ShapeKey(nan)));
}

// The cache hash of fixed keys: a change to the order or the encoding of
// the settings shows here first.
TEST(ShapeKey, HashValuesStayTheSame) {
  ShapeKey every;
  every.text = "Texto fijo de prueba";
  every.size = 13.5f;
  every.max_width = 240.0f;
  every.align = TextAlign::Justify;
  every.line_height = 1.35f;
  every.italic = true;
  every.family = "Liberation Mono";
  every.weight = 650;
  every.underline = true;
  every.strikethrough = true;
  every.letter_spacing = 0.25f;
  every.word_spacing = -1.5f;
  every.break_anywhere = true;
  every.font_features = "liga=0";
  every.font_variations = "wght=500";
  every.width = 87.5f;
  const struct {
    const char* name;
    ShapeKey key;
    std::uint64_t seed;
    std::size_t hash;
  } cases[] = {
      {"defaults", ShapeKey{}, 0, 2233772582322834403u},
      {"defaults, seeded", ShapeKey{}, 7, 14538212097182641963u},
      {"every setting", every, 7, 7149753475551715683u},
  };
  for (const auto& c : cases) EXPECT_EQ(ShapeKeyHash{c.seed}(c.key), c.hash) << c.name;
}

// A record listing its settings in the table's order gives the same key as
// one filled by hand.
TEST(ShapeKey, RecordsWithASettingsTableGiveTheirKey) {
  struct Settings {
    std::string text = "Hola";
    float size = 20;
    TextAlign align = TextAlign::End;
    float line_height = 1.4f;
    bool italic = true;
    std::optional<std::string> family = "Liberation Mono";
    float weight = 600;
    bool underline = true;
    bool strikethrough = false;
    float letter_spacing = 0.5f;
    float word_spacing = 2;
    bool break_anywhere = true;
    std::string font_features = "kern=0";
    std::string font_variations;
    float width = 90;
  };
  constexpr auto table = std::make_tuple(
      &Settings::text, &Settings::size, &Settings::align, &Settings::line_height, &Settings::italic, &Settings::family,
      &Settings::weight, &Settings::underline, &Settings::strikethrough, &Settings::letter_spacing,
      &Settings::word_spacing, &Settings::break_anywhere, &Settings::font_features, &Settings::font_variations,
      &Settings::width);
  const ShapeKey key = shape_key_of(Settings{}, table, 120.0f);
  ShapeKey expected;
  expected.text = "Hola", expected.size = 20, expected.align = TextAlign::End, expected.line_height = 1.4f;
  expected.italic = true, expected.family = "Liberation Mono", expected.weight = 600, expected.underline = true;
  expected.letter_spacing = 0.5f, expected.word_spacing = 2, expected.break_anywhere = true;
  expected.font_features = "kern=0", expected.width = 90, expected.max_width = 120.0f;
  EXPECT_TRUE(key == expected);
}

}  // namespace
}  // namespace nivora_text
