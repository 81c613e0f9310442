// The settings of a plain text, described once.
//
// TextSettings holds every setting the typesetter's cached layout reads (all
// but the wrap width, which depends on where the text is laid out). Records
// that carry a text derive from it: ShapeKey, the compositor's TextSpec and
// its measure record, so copying the settings between them is one assignment
// of the base.
//
// kTextSettingFields is its field table: each member once, with its place in
// every hash that takes it:
//   - key: the layout cache's key (ShapeKey's equality and hash);
//   - measure: the measure signature of a text leaf, which takes what changes
//     the measured size;
//   - paint: the repaint cache's boundary hash, which takes what changes the
//     drawing.
// A derived record appends rows of its own with the same columns (places are
// numbered across the joined table) and its hashes walk the joined table in
// one column's order with walk_column. A new setting is a member here plus
// its row; a place left out means that hash does not take it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "nivora_text/style.hpp"
#include "plat/base/hash.hpp"

namespace nivora_text {

// Levels the bidirectional algorithm gave the text elsewhere, the text
// being a part of a longer line it resolved whole: none (the layout resolves
// the text's own), or the paragraph's level and one level per character of
// the text (each byte that does not start a well-formed sequence counting
// as one). With them the part shows its characters in the order and
// directions the whole line has them.
struct GivenBidiLevels {
  std::optional<std::uint8_t> paragraph;  // none: no levels given
  std::string levels;                     // one byte per character
  friend bool operator==(const GivenBidiLevels&, const GivenBidiLevels&) = default;
};

struct TextSettings {
  std::string text;
  float size = 16;  // pixels
  TextAlign align = TextAlign::Start;
  float line_height = 1.2f;  // multiple of the size
  bool italic = false;
  // CSS font-family list; "Liberation Mono" stands for the monospace stack.
  std::optional<std::string> family;
  float weight = 400;
  bool underline = false;
  bool strikethrough = false;
  float letter_spacing = 0;  // pixels
  float word_spacing = 0;    // pixels
  bool break_anywhere = false;  // lines may break inside words
  std::string font_features;    // CSS font-feature-settings; empty = none
  std::string font_variations;  // CSS font-variation-settings; empty = none
  float width = 100;            // font width in percent
  GivenBidiLevels bidi_levels;

  // Floats compare by value (ShapeKey compares them by their bits).
  friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

// A field's place in each hash, counted from 0; kNone: not taken.
struct HashPlaces {
  static constexpr int kNone = -1;
  int key = kNone;
  int measure = kNone;
  int paint = kNone;
};

template <class Record, class T>
struct TextField {
  std::string_view name;
  T Record::*member;
  HashPlaces at;
};
template <class Record, class T>
TextField(std::string_view, T Record::*, HashPlaces) -> TextField<Record, T>;

inline constexpr auto kTextSettingFields = std::make_tuple(
    TextField{"text", &TextSettings::text, {.key = 0, .measure = 0, .paint = 0}},
    TextField{"size", &TextSettings::size, {.key = 1, .measure = 1, .paint = 1}},
    TextField{"align", &TextSettings::align, {.key = 2, .measure = 2, .paint = 6}},
    TextField{"line_height", &TextSettings::line_height, {.key = 3, .measure = 5, .paint = 4}},
    TextField{"italic", &TextSettings::italic, {.key = 4, .measure = 3, .paint = 5}},
    TextField{"family", &TextSettings::family, {.key = 5, .measure = 8, .paint = 16}},
    TextField{"weight", &TextSettings::weight, {.key = 6, .measure = 4, .paint = 3}},
    TextField{"underline", &TextSettings::underline, {.key = 7, .paint = 10}},
    TextField{"strikethrough", &TextSettings::strikethrough, {.key = 8, .paint = 11}},
    TextField{"letter_spacing", &TextSettings::letter_spacing, {.key = 9, .measure = 9, .paint = 8}},
    TextField{"word_spacing", &TextSettings::word_spacing, {.key = 10, .measure = 10, .paint = 9}},
    TextField{"break_anywhere", &TextSettings::break_anywhere, {.key = 11, .measure = 12, .paint = 13}},
    TextField{"font_features", &TextSettings::font_features, {.key = 12, .measure = 13, .paint = 17}},
    TextField{"font_variations", &TextSettings::font_variations, {.key = 13, .measure = 14, .paint = 18}},
    TextField{"width", &TextSettings::width, {.key = 14, .measure = 15, .paint = 7}},
    TextField{"bidi_levels", &TextSettings::bidi_levels, {.key = 15, .measure = 16, .paint = 21}});

namespace detail {
// The number of direct members of an aggregate (a base counts as one): how
// many initialisers its braces take.
struct AnyField {
  template <class T>
  operator T() const;  // never called: only asked about in requires-expressions
};
template <class T, std::size_t... I>
constexpr bool takes_initialisers(std::index_sequence<I...>) {
  return requires { T{(void(I), AnyField{})...}; };
}
template <class T, std::size_t N = 0>
constexpr std::size_t member_count() {
  if constexpr (takes_initialisers<T>(std::make_index_sequence<N + 1>{}))
    return member_count<T, N + 1>();
  else
    return N;
}
}  // namespace detail

static_assert(detail::member_count<TextSettings>() == std::tuple_size_v<decltype(kTextSettingFields)>,
              "every member of TextSettings has a row in kTextSettingFields");

// The rows of `Table` that `Column` takes, by index, in the column's order.
// Places must be 0, 1, 2, … with none twice; anything else fails to compile.
template <const auto& Table, int HashPlaces::*Column>
consteval auto column_order() {
  constexpr std::size_t rows = std::tuple_size_v<std::remove_cvref_t<decltype(Table)>>;
  constexpr std::array<int, rows> places = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<int, rows>{(std::get<I>(Table).at.*Column)...};
  }(std::make_index_sequence<rows>{});
  constexpr std::size_t taken = [&] {
    std::size_t n = 0;
    for (const int place : places) n += place != HashPlaces::kNone;
    return n;
  }();
  std::array<std::size_t, taken> order{};
  std::array<bool, taken> filled{};
  for (std::size_t row = 0; row < rows; ++row) {
    const int place = places[row];
    if (place == HashPlaces::kNone) continue;
    if (place < 0 || static_cast<std::size_t>(place) >= taken || filled[place])
      throw "a hash's places must be 0, 1, 2, ... with none twice";
    filled[place] = true;
    order[place] = row;
  }
  return order;
}

// Calls f(field, value) for every field of `record` that `Column` takes, in
// that column's order.
template <const auto& Table, int HashPlaces::*Column, class Record, class F>
void walk_column(const Record& record, F&& f) {
  static constexpr auto order = column_order<Table, Column>();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::get<order[I]>(Table), record.*(std::get<order[I]>(Table).member)), ...);
  }(std::make_index_sequence<order.size()>{});
}

// How the hashes take a setting: strings as bytes, floats by their bits,
// flags, alignments and counts as integers, an optional as its presence and
// then, when present, its value.
inline void hash_setting(plat::base::Stable64& h, const std::string& v) noexcept { h.bytes(v); }
inline void hash_setting(plat::base::Stable64& h, float v) noexcept { h.f32(v); }
inline void hash_setting(plat::base::Stable64& h, bool v) noexcept { h.flag(v); }
inline void hash_setting(plat::base::Stable64& h, std::uint32_t v) noexcept { h.u32(v); }
inline void hash_setting(plat::base::Stable64& h, TextAlign v) noexcept { h.u64(static_cast<std::uint64_t>(v)); }
// Given levels add nothing when there are none, so that the hashes of every
// text laid out by its own levels stay what they were.
inline void hash_setting(plat::base::Stable64& h, const GivenBidiLevels& v) noexcept {
  if (!v.paragraph) return;
  h.u32(*v.paragraph);
  h.bytes(v.levels);
}
template <class T>
void hash_setting(plat::base::Stable64& h, const std::optional<T>& v) noexcept {
  h.flag(v.has_value());
  if (v) hash_setting(h, *v);
}

}  // namespace nivora_text
