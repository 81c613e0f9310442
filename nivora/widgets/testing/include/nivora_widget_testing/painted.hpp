// The fills and strokes a painter recorded, read back from its scene: enough
// to check what a painter drew without rasterising it.
#pragma once

#include <optional>
#include <vector>

#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "plat/scene/brush.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_widget_testing {

struct Drawn {
  bool stroke = false;
  plat::geom::BezPath path;                     // in the scene's space
  plat::geom::Rect bounds;                      // of the path, control points included
  std::optional<plat::scene::Color> colour;     // solid paint
  std::optional<plat::scene::Gradient> gradient;  // gradient paint
};

[[nodiscard]] std::vector<Drawn> drawn(const plat::scene::Scene& scene);

}  // namespace nivora_widget_testing
