// Small geometry records of the layout engine: sizes, points, four-sided
// edges and the available space a node is laid out into. Units are pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace plat::flexgrid {

template <class T>
struct Size {
  T width{};
  T height{};
  friend bool operator==(const Size&, const Size&) = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  friend bool operator==(const Point&, const Point&) = default;
};

// Four sides of a box: margins, padding, border, insets.
template <class T>
struct Edges {
  T left{};
  T right{};
  T top{};
  T bottom{};
  friend bool operator==(const Edges&, const Edges&) = default;
};

// The space a node may take along one axis: a definite number of pixels, or
// the node's min-content or max-content size (an intrinsic sizing probe).
struct AvailableSpace {
  enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0.0f;

  [[nodiscard]] static constexpr AvailableSpace definite(float v) noexcept { return {Kind::Definite, v}; }
  [[nodiscard]] static constexpr AvailableSpace min_content() noexcept { return {Kind::MinContent, 0.0f}; }
  [[nodiscard]] static constexpr AvailableSpace max_content() noexcept { return {Kind::MaxContent, 0.0f}; }

  [[nodiscard]] constexpr bool is_definite() const noexcept { return kind == Kind::Definite; }
  [[nodiscard]] constexpr std::optional<float> as_definite() const noexcept {
    return kind == Kind::Definite ? std::optional<float>(value) : std::nullopt;
  }
  friend constexpr bool operator==(const AvailableSpace& a, const AvailableSpace& b) noexcept {
    return a.kind == b.kind && (a.kind != Kind::Definite || a.value == b.value);
  }
};

}  // namespace plat::flexgrid
