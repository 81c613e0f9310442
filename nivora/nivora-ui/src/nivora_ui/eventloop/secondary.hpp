// Secondary windows: extra windows opened and closed by posted user events,
// drawn on the primary window's GPU device with an empty view, sharing the
// application's model.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_entrada/modifiers.hpp"
#include "nivora_hal/surface.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "nivora_layout/layout_tree.hpp"
#include "nivora_text/typesetter.hpp"
#include "nivora_ui/eventloop/gestos.hpp"
#include "plat/scene/recording.hpp"
#include "plat/window/toplevel.hpp"

namespace nivora_ui {

struct SecondaryState {
  std::shared_ptr<plat::window::Window> window;
  std::uint64_t id = 0;  // the id given by OpenWindow
  nivora_hal::WindowSurface surface;
  std::unique_ptr<nivora_text::Typesetter> typesetter;
  std::unique_ptr<nivora_layout::LayoutTree> layout;
  plat::scene::Scene scene;
  std::optional<std::pair<nivora_compositor::render::montaje::Mounted, nivora_layout::ComputedLayout>> rendered;
  std::optional<std::size_t> hover;
  std::optional<DragState> drag;
  std::pair<double, double> pointer{0, 0};
  nivora_entrada::Modifiers modifiers;
};

}  // namespace nivora_ui
