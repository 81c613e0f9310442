// Surfaces: the generic handle and the SDL window surface.
#include <fmt/format.h>

#include "glx_region.hpp"
#include "internal.hpp"

namespace plat::gpu {

void SurfaceTexture::present() {
  if (backend_ == nullptr) return;
  backend_->present(texture_);
  backend_ = nullptr;
}

bool SurfaceTexture::can_present_region() const { return backend_ != nullptr && backend_->can_present_region(texture_); }

void SurfaceTexture::present_region(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  if (backend_ == nullptr) return;
  if (backend_->can_present_region(texture_)) backend_->present_region(texture_, x, y, width, height);
  else backend_->present(texture_);
  backend_ = nullptr;
}

SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const { return backend_->capabilities(adapter); }

void Surface::configure(Device& device, const SurfaceConfiguration& config) {
  device_ = device;
  if (auto error = backend_->configure(device, config)) {
    device.report(std::move(*error));
    config_.reset();
    needs_configure_ = true;
    return;
  }
  config_ = config;
  needs_configure_ = false;
}

CurrentSurfaceTexture Surface::get_current_texture() {
  // After a refused configuration the swapchain is out of date: configuring
  // it again is the way back.
  if (needs_configure_) return {SurfaceStatus::Outdated, {}};
  if (!config_ || !device_) {
    if (device_) device_.report({ErrorFilter::Validation, "get_current_texture: the surface is not configured"});
    return {SurfaceStatus::Validation, {}};
  }
  auto [status, texture] = backend_->current_texture(device_, *config_);
  if (status != SurfaceStatus::Success && status != SurfaceStatus::Suboptimal) return {status, {}};
  return {status, SurfaceTexture(std::move(texture), backend_)};
}

namespace detail {
namespace {

int swap_interval(PresentMode mode) {
  switch (mode) {
    case PresentMode::Immediate: return 0;
    case PresentMode::FifoRelaxed: return -1;
    case PresentMode::Fifo:
    case PresentMode::Mailbox: break;
  }
  return 1;
}

class WindowSurfaceBackend final : public SurfaceBackend {
 public:
  WindowSurfaceBackend(std::shared_ptr<ContextState> context, std::shared_ptr<window::Window> window)
      : context_(std::move(context)), window_(std::move(window)) {
    window_id_ = SDL_GetWindowID(window_->native().window);
    SDL_AddEventWatch(&WindowSurfaceBackend::watch, this);
  }

  ~WindowSurfaceBackend() override {
    SDL_DelEventWatch(&WindowSurfaceBackend::watch, this);
    // Leave no context current on a window that may go away.
    if (SDL_GL_GetCurrentWindow() == window_->native().window) {
      SDL_GL_MakeCurrent(context_->helper, context_->context);
    }
  }

  SurfaceCapabilities capabilities(const Adapter&) override {
    SurfaceCapabilities caps;
    int red = 8;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    if (red >= 10) caps.formats.push_back(TextureFormat::Rgb10a2Unorm);
    caps.formats.push_back(TextureFormat::Bgra8Unorm);
    caps.formats.push_back(TextureFormat::Rgba8Unorm);
    // Present modes are the swap intervals the platform accepts; Fifo is
    // always there (a driver without swap control presents in its own way).
    context_->make_current(window_->native().window);
    caps.present_modes.push_back(PresentMode::Fifo);
    if (SDL_GL_SetSwapInterval(-1) == 0) caps.present_modes.push_back(PresentMode::FifoRelaxed);
    if (SDL_GL_SetSwapInterval(0) == 0) caps.present_modes.push_back(PresentMode::Immediate);
    SDL_GL_SetSwapInterval(1);
    context_->make_current();
    caps.alpha_modes.push_back(CompositeAlphaMode::Opaque);
    return caps;
  }

  std::optional<Error> configure(Device& device, const SurfaceConfiguration& config) override {
    const std::uint32_t limit = device.limits().max_texture_dimension_2d;
    if (config.width == 0 || config.height == 0 || config.width > limit || config.height > limit)
      return Error{ErrorFilter::Validation, fmt::format("surface configuration {}x{} is empty or exceeds the device "
                                                        "limit {}",
                                                        config.width, config.height, limit)};
    if (config.format != TextureFormat::Bgra8Unorm && config.format != TextureFormat::Rgba8Unorm &&
        config.format != TextureFormat::Rgb10a2Unorm)
      return Error{ErrorFilter::Validation,
                   fmt::format("surface format {} is not offered by the window", name(config.format))};
    if (config.present_mode == PresentMode::Mailbox)
      return Error{ErrorFilter::Validation, "present mode Mailbox is not offered by the window"};
    interval_ = swap_interval(config.present_mode);
    return std::nullopt;
  }

  std::pair<SurfaceStatus, Texture> current_texture(Device& device, const SurfaceConfiguration& config) override {
    // The context stays bound to the window between frames, and the software
    // driver reads the window's size only when a swap or a new binding makes
    // it look again: after a partial present (no swap) it would draw the first
    // frame after a resize into the back buffer of the old size, and the
    // partial presents after it into a blank one. Binding the helper drops the
    // window's drawable, so the next draw into the window finds its new size.
    if (resized_.exchange(false)) SDL_GL_MakeCurrent(context_->helper, context_->context);
    auto state = std::make_shared<TextureState>();
    state->device = device.state();
    state->label = "surface";
    state->width = config.width;
    state->height = config.height;
    state->format = config.format;
    state->usage = config.usage;
    state->window = window_->native().window;
    const auto size = window_->inner_size();
    const bool matches = size.width == config.width && size.height == config.height;
    return {matches ? SurfaceStatus::Success : SurfaceStatus::Suboptimal, Texture(std::move(state))};
  }

  void present(const Texture& texture) override {
    context_->make_current(window_->native().window);
    SDL_GL_SetSwapInterval(interval_);
    SDL_GL_SwapWindow(window_->native().window);
    context_->make_current();
    shown_ = {texture.width(), texture.height()};
    window_stale_ = false;
  }

  bool can_present_region(const Texture& texture) override {
    return !window_stale_ && shown_ == std::pair{texture.width(), texture.height()} && copy_sub_buffer_available();
  }

  void present_region(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                      std::uint32_t height) override {
    if (width == 0 || height == 0) return;  // nothing new to show
    context_->make_current(window_->native().window);
    const auto bottom = static_cast<int>(texture.height()) - static_cast<int>(y + height);
    glx_copy_sub_buffer(static_cast<int>(x), bottom, static_cast<int>(width), static_cast<int>(height));
  }

 private:
  // A software driver copies the back buffer to the window on every swap
  // anyway; copying only a changed rectangle (GLX_MESA_copy_sub_buffer)
  // saves drawing and sending the rest. Hardware drivers keep their swaps
  // (and their pacing).
  bool copy_sub_buffer_available() {
    if (!copy_sub_buffer_) {
      context_->make_current(window_->native().window);
      const bool software =
          context_->renderer.find("llvmpipe") != std::string::npos || context_->renderer.find("softpipe") != std::string::npos;
      copy_sub_buffer_ = software && glx_copy_sub_buffer_offered();
    }
    return *copy_sub_buffer_;
  }

  // Events after which the window no longer shows the last present: it was
  // exposed, shown again or resized.
  static int watch(void* self, SDL_Event* event) {
    auto* backend = static_cast<WindowSurfaceBackend*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != backend->window_id_) return 0;
    switch (event->window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
        backend->window_stale_ = true;
        break;
      default:
        break;
    }
    const auto what = event->window.event;
    if (what == SDL_WINDOWEVENT_SIZE_CHANGED || what == SDL_WINDOWEVENT_RESIZED || what == SDL_WINDOWEVENT_RESTORED ||
        what == SDL_WINDOWEVENT_MAXIMIZED)
      backend->resized_ = true;
    return 0;
  }

  std::shared_ptr<ContextState> context_;
  std::shared_ptr<window::Window> window_;
  int interval_ = 1;
  std::uint32_t window_id_ = 0;
  // The size of the last whole present, and whether the window may have
  // lost it since.
  std::pair<std::uint32_t, std::uint32_t> shown_{0, 0};
  std::atomic<bool> window_stale_{true};
  // The window changed size since the last acquisition.
  std::atomic<bool> resized_{false};
  std::optional<bool> copy_sub_buffer_;
};

}  // namespace

Surface make_window_surface(std::shared_ptr<ContextState> context, std::shared_ptr<window::Window> window) {
  return Surface(std::make_shared<WindowSurfaceBackend>(std::move(context), std::move(window)));
}

}  // namespace detail
}  // namespace plat::gpu
