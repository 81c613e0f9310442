/*
 * Wraps GLX_MESA_copy_sub_buffer for the current context and drawable; the query must have
 * returned true before the copy is called, because the copy checks nothing itself.
 */
#include "glx_region.hpp"

#include <epoxy/glx.h>

namespace plat::gpu::detail {

bool glx_copy_sub_buffer_offered() {
  if (glXGetCurrentContext() == nullptr) return false;
  Display* display = glXGetCurrentDisplay();
  return display != nullptr && epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer");
}

void glx_copy_sub_buffer(int x, int y, int width, int height) {
  glXCopySubBufferMESA(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

}  // namespace plat::gpu::detail
