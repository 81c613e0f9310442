// The floor mosaic: each floor of a world tiles its 36 floor cells with
// colours from a small earthy palette, in a symmetric pattern drawn from the
// world's seed, the level and the floor.
//
// Everything is deterministic and drawn from the game's SplitMix64 stream
// (wrapping 64-bit arithmetic): the same world, level and floor always give
// the same floor. Tiles of one symmetry orbit share one colour; the base
// colour dominates every tile (it keeps 74 % to 87 % of its weight).
#pragma once

#include <cstdint>

#include "plat/scene/color.hpp"

namespace tolvex_garuna_nivora::mosaico {

using plat::scene::Color;

struct Dibujo {
  std::uint64_t raiz = 0;     // the pattern's own random root
  std::uint8_t simetria = 0;  // 0 none, 1 mirror, 2 both mirrors, 3 quarter turns, 4 all eight
  std::uint8_t variante = 3;  // 3 random per orbit; 0, 1, 2, 5 rings

  // The pattern of floor `piso` of world `garuna` shown at level `nivel` (the
  // painter passes the seed's starting level plus the floor index, uncapped).
  [[nodiscard]] static Dibujo del_mundo(std::uint64_t garuna, std::uint64_t nivel, std::uint32_t piso) noexcept;

  // The colour of the tile at column x, row y (0..5) over the base colour;
  // alpha is the base's.
  [[nodiscard]] Color tono(std::uint8_t x, std::uint8_t y, const Color& base) const noexcept;

  friend constexpr bool operator==(const Dibujo&, const Dibujo&) = default;
};

}  // namespace tolvex_garuna_nivora::mosaico
