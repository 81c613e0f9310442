// Copying part of a window's back buffer to the window (GLX), kept apart
// from the rest of the layer because Xlib's headers define macros (Success,
// None, Status) that clash with its names.
#pragma once

namespace plat::gpu::detail {

// Whether the context current on this thread is a GLX context that offers
// GLX_MESA_copy_sub_buffer.
[[nodiscard]] bool glx_copy_sub_buffer_offered();

// Copies the rectangle (x, y from the bottom left, in pixels) of the current
// drawable's back buffer to the window.
void glx_copy_sub_buffer(int x, int y, int width, int height);

}  // namespace plat::gpu::detail
