// What the last full frame of the primary window mounted: the main tree and
// its layout, and the overlay's when one was shown. The input code hit-tests
// against it and the accessibility bridge builds its tree from it; dropping
// it (`invalidar_render`) makes the next redraw take the full path.
#pragma once

#include <cstddef>
#include <optional>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"

namespace nivora_ui {

struct OverlayCache {
  std::optional<std::size_t> hover;  // hover target in the overlay tree
  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
};

struct RenderCache {
  std::optional<std::size_t> drop_hover;  // drop target under a drag that carries a payload
  std::optional<OverlayCache> overlay;
  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
};

}  // namespace nivora_ui
