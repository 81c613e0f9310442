// The game's only pseudo-random source: the published SplitMix64 stream.
//
// Every floor of every world and the daily world seed come from it, so its
// outputs are part of what a recorded match means: two builds replay the same
// match only if they draw the same numbers in the same order. The state is a
// plain value; a copy of a stream continues exactly like the original.
// Nothing here allocates; every operation is constexpr and noexcept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <utility>

namespace tolvex_garuna_core::azar {

// Stafford's variant 13 finaliser, the output function of SplitMix64.
[[nodiscard]] constexpr std::uint64_t mezclar(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

inline constexpr std::uint64_t INCREMENTO = 0x9E3779B97F4A7C15ULL;

struct SplitMix64 {
  std::uint64_t estado = 0;  // a stream is made by setting this to a seed, nothing else

  // Advances the state once and returns the mixed state.
  [[nodiscard]] constexpr std::uint64_t siguiente() noexcept {
    estado += INCREMENTO;
    return mezclar(estado);
  }

  // An index in 0..n-1: the high word of siguiente() * n, without rejection, so
  // exactly one draw is used for any n > 0. n == 0 gives 0 and draws nothing.
  [[nodiscard]] constexpr std::size_t indice(std::size_t n) noexcept {
    if (n == 0) return 0;
    const auto producto = static_cast<unsigned __int128>(siguiente()) * n;
    return static_cast<std::size_t>(producto >> 64);
  }

  // Fisher-Yates from the back: for i = L-1 down to 1, swap element i with
  // element indice(i + 1). Exactly L-1 draws; lists shorter than 2 draw nothing.
  template <std::ranges::random_access_range R>
  constexpr void barajar(R&& lista) noexcept {
    const auto largo = static_cast<std::size_t>(std::ranges::size(lista));
    if (largo < 2) return;
    auto inicio = std::ranges::begin(lista);
    for (std::size_t i = largo - 1; i >= 1; --i) {
      const std::size_t j = indice(i + 1);
      using std::swap;
      swap(inicio[static_cast<std::ptrdiff_t>(i)], inicio[static_cast<std::ptrdiff_t>(j)]);
    }
  }
};

// The first output of a stream whose state is `estado`.
[[nodiscard]] constexpr std::uint64_t primera_salida(std::uint64_t estado) noexcept {
  return SplitMix64{estado}.siguiente();
}

// Seed of floor `k` (0 for the first floor) of the world `garuna`.
[[nodiscard]] constexpr std::uint64_t semilla_de_piso(std::uint64_t garuna, std::uint64_t k) noexcept {
  return primera_salida(garuna ^ (k * INCREMENTO));
}

// World seed of the day for a date number YYYYMMDD. The top three bits (the
// starting level) are cleared, so a daily world always starts on level 0.
[[nodiscard]] constexpr std::uint64_t garuna_del_dia(std::uint32_t fecha) noexcept {
  return primera_salida(fecha) & 0x1FFFFFFFFFFFFFFFULL;
}

}  // namespace tolvex_garuna_core::azar
