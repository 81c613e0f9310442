// Bringing up the primary window's GPU stack at resume: the GPU context
// (blocking), the window surface, the rasteriser, then the overlay, blur and
// colour-filter compositors, with the start-up milestones in between. A
// failure stops the program with the step's name ("hal", "surface",
// "renderer") and the error's text.
#pragma once

#include <memory>
#include <string_view>

#include "nivora_ui/eventloop/fatal.hpp"
#include "nivora_ui/eventloop/state.hpp"

namespace nivora_ui::eventloop {

[[nodiscard]] GpuStack levantar_gpu(const std::shared_ptr<plat::window::Window>& window);

}  // namespace nivora_ui::eventloop
