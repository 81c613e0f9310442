// Bringing up the primary window's GPU stack at resume: the GPU context
// (blocking), the window surface, the rasteriser, then the overlay, blur and
// colour-filter compositors, with the start-up milestones in between. A
// failure stops the program with the step's name ("hal", "surface",
// "renderer") and the error's text.
//
// After a device loss the same stack is made again on a new GPU context
// (`rehacer_gpu`); there a failure is a notice and a retry, not the end.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "nivora_ui/eventloop/fatal.hpp"
#include "nivora_ui/eventloop/state.hpp"

namespace nivora_ui::eventloop {

[[nodiscard]] GpuStack levantar_gpu(const std::shared_ptr<plat::window::Window>& window);

// A new GPU context with a new surface for `window`, whose old surface must
// have released its platform surface already, then the rasteriser and the
// three compositors on it. On failure, the notice to write (ending in
// "; reintento al próximo frame"); whatever was made is released.
[[nodiscard]] std::expected<GpuStack, std::string> rehacer_gpu(const std::shared_ptr<plat::window::Window>& window);

}  // namespace nivora_ui::eventloop
