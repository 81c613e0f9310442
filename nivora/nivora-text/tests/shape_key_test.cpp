// The layout cache's key: every text setting takes part in equality and in
// the hash, floats by their bits; the field tables' columns that drive them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
      [](ShapeKey& k) { k.bidi_levels = {0, ""}; },  // levels given for no character
      [](ShapeKey& k) { k.bidi_levels = {1, std::string(1, '\1')}; },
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

// The key of a record's settings is those settings plus the wrap width.
TEST(ShapeKey, KeyOfSettingsAddsTheWrapWidth) {
  TextSettings settings;
  settings.text = "Hola";
  settings.family = "Liberation Mono";
  settings.font_features = "kern=0";
  const ShapeKey key = shape_key_of(settings, 120.0f);
  EXPECT_EQ(static_cast<const TextSettings&>(key), settings);
  EXPECT_EQ(key.max_width, 120.0f);
}

struct Pair {
  int first = 1;
  int second = 2;
  int third = 3;
};
constexpr auto kPairFields = std::make_tuple(TextField{"first", &Pair::first, {.key = 1, .paint = 0}},
                                             TextField{"second", &Pair::second, {.key = 0}},
                                             TextField{"third", &Pair::third, {.key = 2, .paint = 1}});

// A column visits the fields it takes in its own order, with their values.
TEST(TextFields, ColumnsWalkTheirFieldsInPlaceOrder) {
  const auto walked = [](auto column) {
    std::vector<std::pair<std::string_view, int>> seen;
    walk_column<kPairFields, decltype(column)::value>(
        Pair{}, [&](const auto& field, int value) { seen.emplace_back(field.name, value); });
    return seen;
  };
  using Seen = std::vector<std::pair<std::string_view, int>>;
  EXPECT_EQ(walked(std::integral_constant<int HashPlaces::*, &HashPlaces::key>{}),
            (Seen{{"second", 2}, {"first", 1}, {"third", 3}}));
  EXPECT_EQ(walked(std::integral_constant<int HashPlaces::*, &HashPlaces::paint>{}), (Seen{{"first", 1}, {"third", 3}}));
  EXPECT_TRUE(walked(std::integral_constant<int HashPlaces::*, &HashPlaces::measure>{}).empty());
}

}  // namespace
}  // namespace nivora_text
