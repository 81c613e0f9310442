// Resume and suspend: the runtime's lifecycle callbacks.
//
// Resume creates the primary window hidden, binds its accessibility adapter,
// shows it, brings up the GPU stack, requests the first frame and takes the
// parked model or, the first time, calls the application's `init`. Suspend parks the model
// and drops everything else; the next resume rebuilds it without calling
// `init` again, so the application sees nothing of a suspension.
#pragma once

#include <cstdint>

namespace nivora_ui::eventloop {

// The primary window's logical inner size.
inline constexpr std::uint32_t kAnchoInicial = 1080;
inline constexpr std::uint32_t kAltoInicial = 760;

// The hook for an initial fullscreen setting: the window keeps the mode it
// was created with.
inline void aplicar_fullscreen_inicial() {}

// The slow-init notice for an `init` that took `ms` milliseconds, when the
// update threshold is on and was reached.
void avisar_init_lento(double ms, double umbral);

}  // namespace nivora_ui::eventloop
