// The toolkit's key value: a key that stands for text, or one of 33 named
// keys numbered in one byte.
//
// The numbers of the named keys are fixed: other modules switch on them and
// store them. `Other` stands for every key the toolkit does not name (Super,
// AltGraph, NumLock, F13 and above, dead keys, unidentified keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace nivora_entrada {

// Named keys with their fixed numbers.
enum class TeclaNombrada : std::uint8_t {
  Enter = 0,
  Escape = 1,
  Backspace = 2,
  Tab = 3,
  Space = 4,
  Delete = 5,
  Insert = 6,
  Home = 7,
  End = 8,
  PageUp = 9,
  PageDown = 10,
  ArrowUp = 11,
  ArrowDown = 12,
  ArrowLeft = 13,
  ArrowRight = 14,
  Shift = 15,
  Control = 16,
  Alt = 17,
  Meta = 18,
  CapsLock = 19,
  F1 = 20,
  F2 = 21,
  F3 = 22,
  F4 = 23,
  F5 = 24,
  F6 = 25,
  F7 = 26,
  F8 = 27,
  F9 = 28,
  F10 = 29,
  F11 = 30,
  F12 = 31,
  Other = 32,
};

// A key that stands for text: what the layout produced, Shift and AltGr
// applied ("A", "ñ", "?"). UTF-8.
struct Character {
  std::string text;
  friend bool operator==(const Character&, const Character&) = default;
};

// One key: a named key or a character. Compare with a named key directly
// (`key == TeclaNombrada::Enter`) or look inside with `nombrada()` and
// `caracter()`.
struct Tecla : std::variant<TeclaNombrada, Character> {
  using std::variant<TeclaNombrada, Character>::variant;

  [[nodiscard]] static Tecla caracter_de(std::string text) { return Tecla(Character{std::move(text)}); }

  // The named key, or nothing for a character.
  [[nodiscard]] std::optional<TeclaNombrada> nombrada() const {
    if (const auto* named = std::get_if<TeclaNombrada>(this)) return *named;
    return std::nullopt;
  }
  // The character's text, or nothing for a named key.
  [[nodiscard]] std::optional<std::string_view> caracter() const {
    if (const auto* character = std::get_if<Character>(this)) return std::string_view(character->text);
    return std::nullopt;
  }

  friend bool operator==(const Tecla& a, const Tecla& b) {
    return static_cast<const std::variant<TeclaNombrada, Character>&>(a) ==
           static_cast<const std::variant<TeclaNombrada, Character>&>(b);
  }
  friend bool operator==(const Tecla& a, TeclaNombrada b) { return a.nombrada() == b; }
};

// The number of a named key (0..32).
[[nodiscard]] constexpr std::uint8_t numero(TeclaNombrada key) { return static_cast<std::uint8_t>(key); }

}  // namespace nivora_entrada
