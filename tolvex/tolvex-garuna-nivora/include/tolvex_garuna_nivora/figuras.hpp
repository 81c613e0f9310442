// The figures of the isometric board, each a short list of boxes: the player
// (`persona`, in a poncho and a knitted cap), a moving enemy (`bestia`) and a
// frozen enemy (`vellon`, a fleece block of a base and five puffs), with the
// colour palettes they are painted in and the palette checks the suits are
// tested with.
//
// Positions are board coordinates (cell units, floor centre at 0), sizes are
// cells. The `cajas_de_*` functions give a figure's boxes in painting order;
// `persona`, `bestia` and `vellon` add their faces (six a box, shadow colour
// `sombra`) to a face list. A fleece block's choices come from a SplitMix64
// stream seeded from its position, so a block at rest always looks the same;
// a non-finite position seeds as 0. All pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "plat/scene/color.hpp"
#include "tolvex_garuna_nivora/caras.hpp"

namespace tolvex_garuna_nivora::iso {

// Creatures, by the enemy's index in the floor's list mod 5.
inline constexpr std::array<Color, 5> PALETA_TROPA{{
    Color::from_rgba8(162, 108, 76), Color::from_rgba8(140, 92, 62), Color::from_rgba8(184, 126, 96),
    Color::from_rgba8(150, 102, 70), Color::from_rgba8(198, 142, 110)}};
// Fleece.
inline constexpr std::array<Color, 5> PALETA_VELLON{{
    Color::from_rgba8(228, 220, 202), Color::from_rgba8(206, 196, 178), Color::from_rgba8(176, 164, 146),
    Color::from_rgba8(146, 132, 116), Color::from_rgba8(120, 112, 104)}};

// The player figure's own colours, and the tuft of a tinted fleece puff.
namespace color {
inline constexpr Color BOTAS = Color::from_rgba8(74, 62, 54);
inline constexpr Color PIEL = Color::from_rgba8(168, 116, 84);
inline constexpr Color PONCHO = Color::from_rgba8(158, 52, 44);
inline constexpr Color FRANJA = Color::from_rgba8(206, 148, 62);
inline constexpr Color MANGAS = Color::from_rgba8(168, 54, 46);  // sleeves and cap
inline constexpr Color CREMA = Color::from_rgba8(232, 222, 200);
inline constexpr Color MECHON = Color::from_rgba8(152, 60, 136);
}  // namespace color

// `c` with its alpha multiplied by f clamped to [0, 1] (a NaN factor keeps it).
[[nodiscard]] Color con_alfa(const Color& c, double f) noexcept;
// The five palette colours, each `dado` moved 0.8878 of the way toward the
// entry, keeping the alpha of `dado`.
[[nodiscard]] std::array<Color, 5> paleta_tropa(const Color& dado) noexcept;
[[nodiscard]] std::array<Color, 5> paleta_vellon(const Color& dado) noexcept;
// Chroma distance, in byte steps: the larger change of g − (r + b)/2 and of r − b.
[[nodiscard]] double distancia_tono(const Color& a, const Color& b) noexcept;
// Told apart: chroma distance at least 25, or luma differing by at least 0.1.
[[nodiscard]] bool se_distinguen(const Color& a, const Color& b) noexcept;

struct CajaPintada {
  Caja caja;
  Color color;
};

// The player at (x, y), lifted by `salto`, sat down by `sentado` (clamped to
// 0..1): 16 boxes, the accent band in `acento`.
[[nodiscard]] std::array<CajaPintada, 16> cajas_de_persona(double x, double y, double salto, double sentado,
                                                           const Color& acento) noexcept;
// A creature at (x, y) facing (fx, fy), enemy `indice` of the floor: 7 boxes.
[[nodiscard]] std::array<CajaPintada, 7> cajas_de_bestia(double x, double y, double fx, double fy, std::size_t indice,
                                                         const Color& sombra) noexcept;
// A fleece block at (x, y), its height scaled by the freeze amount `helada`,
// shaped by the suit's `lana`: 6 boxes (none with height when `helada` ≤ 0).
[[nodiscard]] std::array<CajaPintada, 6> cajas_de_vellon(double x, double y, double helada, double lana) noexcept;

void persona(Caras& caras, const Encuadre& encuadre, double x, double y, double salto, double sentado,
             const Color& acento, const Color& sombra);
void bestia(Caras& caras, const Encuadre& encuadre, double x, double y, double fx, double fy, std::size_t indice,
            const Color& sombra);
void vellon(Caras& caras, const Encuadre& encuadre, double x, double y, double helada, double lana,
            const Color& sombra);

}  // namespace tolvex_garuna_nivora::iso
