// The over layers of a frame: every over-layer subtree and `paint_over`
// painter of the main and overlay trees painted into a scene of their own,
// rasterised into a scratch target that covers only the 32-pixel-aligned
// region they occupy, and blended onto the frame's target. The scratch and
// its content are kept between frames and reused while the over scene's
// fingerprint stays the same.
//
// Switches (read once): NIVORA_OVER_OFF (no pass), NIVORA_OVER_FULLFRAME (no
// crop), NIVORA_OVER_NOCACHE (rasterise every frame), NIVORA_DEBUG_OVER
// ("[over] " lines).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_hal/hal.hpp"
#include "nivora_hal/passes.hpp"
#include "nivora_raster/renderer.hpp"
#include "nivora_text/typesetter.hpp"
#include "nivora_ui/eventloop/state.hpp"

namespace nivora_ui::eventloop::over {

// The region the over layers are rasterised for.
struct Recorte {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool cropped = false;  // false: the whole frame
  friend bool operator==(const Recorte&, const Recorte&) = default;
};

// The crop of `bounds` on a width × height frame: snapped outwards to the
// 32-pixel grid and clamped to the frame; the whole frame when there are no
// bounds, when `fullframe`, or when the snapped region is empty.
[[nodiscard]] Recorte recortar(std::optional<nivora_compositor::render::capas::Bounds> bounds, std::uint32_t width,
                               std::uint32_t height, bool fullframe);

// The union of two optional bounds (a NaN component yields the other).
[[nodiscard]] std::optional<nivora_compositor::render::capas::Bounds> unir(
    std::optional<nivora_compositor::render::capas::Bounds> a, std::optional<nivora_compositor::render::capas::Bounds> b);

// What the pass keeps between frames (fields of the runtime state).
struct Memoria {
  std::optional<OverScratch>& scratch;
  std::optional<std::uint64_t>& fingerprint;
  std::array<std::uint64_t, 6>& segment_hashes;
  std::vector<float>& coords;
};

struct Arbol {
  const nivora_compositor::render::montaje::Mounted& mounted;
  const nivora_layout::ComputedLayout& layout;
  std::optional<std::size_t> hover;
  std::optional<std::size_t> drop_hover;
};

struct Resultado {
  bool composited = false;
  bool reused = false;
  double paint_us = 0;
  double prepare_us = 0;
  double raster_us = 0;
};

// One frame's pass (step 34 of the full redraw path).
Resultado componer(Memoria memoria, const Arbol& main, const std::optional<Arbol>& overlay,
                   nivora_text::Typesetter& typesetter, nivora_hal::Hal& gpu, nivora_raster::Renderer& renderer,
                   nivora_hal::OverlayCompositor& compositor, plat::gpu::CommandEncoder& encoder,
                   const plat::gpu::TextureView& target, std::uint32_t width, std::uint32_t height);

// Switch readers.
[[nodiscard]] bool over_off();
[[nodiscard]] bool over_fullframe();
[[nodiscard]] bool over_nocache();

}  // namespace nivora_ui::eventloop::over
