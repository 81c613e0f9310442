// The GL context, the instance and its adapter.
#include <algorithm>
#include <string_view>

#include "internal.hpp"

namespace plat::gpu {
namespace detail {
namespace {

// Called by the driver with the `ContextState` that `create_context` registered. Errors of any
// severity and high-severity messages of any type are kept; the rest is noise here and is ignored.
void GLAPIENTRY on_debug_message(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length,
                                 const GLchar* message, const void* user) {
  if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
  auto* context = static_cast<ContextState*>(const_cast<void*>(user));
  // Keeps the first 64 messages and drops later ones while the list is full, so an error repeated
  // each frame cannot grow it without bound. A negative length is stored as empty text.
  if (context->debug_errors.size() < 64)
    context->debug_errors.emplace_back(message, length >= 0 ? static_cast<std::size_t>(length) : 0);
}

std::uint32_t gl_integer(GLenum what) {
  // Stays 0 if GL rejects the query and writes nothing; negative answers also become 0 instead of
  // wrapping to a huge limit.
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

}  // namespace

// The context is released and deleted before the window it was made on. The `video` member goes
// only after this body, so SDL's video guard outlasts both. The null checks matter because
// `create_context` drops a half-built state when a step fails.
ContextState::~ContextState() {
  if (context != nullptr) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context);
  }
  if (helper != nullptr) SDL_DestroyWindow(helper);
}

void ContextState::make_current(SDL_Window* window) {
  // Work that draws into no window (textures, framebuffers of their own)
  // stays on whatever window the context is current on: moving to the helper
  // after every present makes GLX drop the window's drawable, and the
  // software rasteriser then allocates and faults in a new back buffer for
  // every frame.
  if (window == nullptr && SDL_GL_GetCurrentContext() == context && SDL_GL_GetCurrentWindow() != nullptr) return;
  // No window reaches this point only when the context is not current or has no drawable; the
  // helper then gives it one.
  SDL_Window* wanted = window != nullptr ? window : helper;
  // Skips the switch when nothing would change, as making a context current can be costly.
  if (SDL_GL_GetCurrentContext() != context || SDL_GL_GetCurrentWindow() != wanted)
    SDL_GL_MakeCurrent(wanted, context);
}

// Each step needs the one before: video, hidden window, context, then GL queries. An early return
// drops `state`, whose destructor frees what was already made.
std::expected<std::shared_ptr<ContextState>, CreateSurfaceError> create_context() {
  auto video = window::VideoGuard::acquire();
  if (!video) return std::unexpected(CreateSurfaceError{CreateSurfaceError::Kind::Video, {}, video.error()});
  auto state = std::make_shared<ContextState>();
  // Moved into the state so that the video guard is held for as long as the context exists.
  state->video = *std::move(video);
  state->helper = window::create_hidden_gl_window();
  // SDL's error text is read at once, before another SDL call can replace it.
  if (state->helper == nullptr)
    return std::unexpected(CreateSurfaceError{CreateSurfaceError::Kind::HelperWindow, SDL_GetError(), {}});
  state->context = SDL_GL_CreateContext(state->helper);
  if (state->context == nullptr)
    return std::unexpected(CreateSurfaceError{CreateSurfaceError::Kind::GlContext, SDL_GetError(), {}});
  state->make_current();
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // `glGetString` may return null, and a `std::string` must not be built from null.
  state->renderer = renderer != nullptr ? renderer : "";
  state->version = version != nullptr ? version : "";
  // One-byte rows (R8 atlases, odd widths) must not be padded.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Under GL's default alignment of 4, a row of five one-byte texels would take 8 bytes instead of
  // 5 when read back.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (epoxy_has_gl_extension("GL_KHR_debug")) {
    glEnable(GL_DEBUG_OUTPUT);
    // Makes the driver call back inside the GL call at fault, on the calling thread. The message
    // list then needs no lock and is complete when errors are collected.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // Registers a bare pointer, which holds because the state sits behind a shared pointer and
    // deletes the context before its own memory goes.
    glDebugMessageCallback(on_debug_message, state.get());
  }
  // Limits not queried below keep their defaults. `max_bind_groups` stays 4, which must match the
  // number of group slots in `Replay`.
  Limits limits = Limits::defaults();
  limits.max_texture_dimension_1d = gl_integer(GL_MAX_TEXTURE_SIZE);
  limits.max_texture_dimension_2d = gl_integer(GL_MAX_TEXTURE_SIZE);
  limits.max_texture_dimension_3d = gl_integer(GL_MAX_3D_TEXTURE_SIZE);
  limits.max_texture_array_layers = gl_integer(GL_MAX_ARRAY_TEXTURE_LAYERS);
  limits.max_uniform_buffer_binding_size = gl_integer(GL_MAX_UNIFORM_BLOCK_SIZE);
  limits.max_color_attachments = gl_integer(GL_MAX_COLOR_ATTACHMENTS);
  // One GL unit holds a texture together with its sampler, so the same count limits both.
  limits.max_sampled_textures_per_shader_stage = gl_integer(GL_MAX_TEXTURE_IMAGE_UNITS);
  limits.max_samplers_per_shader_stage = gl_integer(GL_MAX_TEXTURE_IMAGE_UNITS);
  limits.max_uniform_buffers_per_shader_stage = gl_integer(GL_MAX_FRAGMENT_UNIFORM_BLOCKS);
  state->limits = limits;
  return state;
}

}  // namespace detail

std::string_view name(Backend value) {
  switch (value) {
    case Backend::Vulkan: return "Vulkan";
    case Backend::Metal: return "Metal";
    case Backend::Dx12: return "Dx12";
    case Backend::Gl: return "Gl";
    case Backend::BrowserWebGpu: return "BrowserWebGpu";
  }
  // Reached only by a value that is no single enumerator, such as 3, the bits of Vulkan and Metal
  // together.
  return "Unknown";
}

std::string_view name(DeviceType value) {
  switch (value) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
  }
  return "Other";
}

std::string_view name(TextureFormat value) {
  switch (value) {
    case TextureFormat::R8Unorm: return "R8Unorm";
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Rgb10a2Unorm: return "Rgb10a2Unorm";
    case TextureFormat::Rgba16Float: return "Rgba16Float";
  }
  return "Unknown";
}

std::string_view name(PresentMode value) {
  switch (value) {
    case PresentMode::Fifo: return "Fifo";
    case PresentMode::FifoRelaxed: return "FifoRelaxed";
    case PresentMode::Immediate: return "Immediate";
    case PresentMode::Mailbox: return "Mailbox";
  }
  return "Fifo";
}

std::string_view name(CompositeAlphaMode value) {
  switch (value) {
    case CompositeAlphaMode::Auto: return "Auto";
    case CompositeAlphaMode::Opaque: return "Opaque";
    case CompositeAlphaMode::PreMultiplied: return "PreMultiplied";
    case CompositeAlphaMode::PostMultiplied: return "PostMultiplied";
    case CompositeAlphaMode::Inherit: return "Inherit";
  }
  return "Auto";
}

std::string_view name(DeviceLostReason value) {
  return value == DeviceLostReason::Destroyed ? "Destroyed" : "Unknown";
}

std::string_view name(SurfaceStatus value) {
  switch (value) {
    case SurfaceStatus::Success: return "Success";
    case SurfaceStatus::Suboptimal: return "Suboptimal";
    case SurfaceStatus::Timeout: return "Timeout";
    case SurfaceStatus::Occluded: return "Occluded";
    case SurfaceStatus::Outdated: return "Outdated";
    case SurfaceStatus::Lost: return "Lost";
    case SurfaceStatus::Validation: return "Validation";
  }
  return "Lost";
}

// The prefix comes from `kind`; a kind outside the enumerators prints the bare message.
std::string Error::display() const {
  switch (kind) {
    case ErrorFilter::Validation: return "Validation Error: " + message;
    case ErrorFilter::OutOfMemory: return "Out of Memory: " + message;
    case ErrorFilter::Internal: return "Internal error: " + message;
  }
  return message;
}

std::uint32_t bytes_per_texel(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rgba16Float: return 8;
    // Covers the four-byte formats, `Rgb10a2Unorm` among them (10 + 10 + 10 + 2 = 32 bits). A new
    // format of another size needs its own case, or sizes computed from this come out wrong.
    default: return 4;
  }
}

// ---------------------------------------------------------------- instance

struct Instance::State {
  InstanceDescriptor descriptor;
  SurfaceFactory factory;
  RawSurfaceFactory raw_factory;
  // This instance's GL context, made at its first need.
  std::shared_ptr<detail::ContextState> context;

  // Only success is remembered. After a failure `context` stays empty, so the next call tries
  // again from the start.
  std::expected<std::shared_ptr<detail::ContextState>, CreateSurfaceError> gl_context() {
    if (context) return context;
    auto made = detail::create_context();
    if (made) context = *made;
    return made;
  }
};

Instance::Instance(InstanceDescriptor descriptor) : state_(std::make_shared<State>()) {
  state_->descriptor = std::move(descriptor);
}

Backends Instance::backends() const { return state_->descriptor.backends; }

// Once set, this factory takes over `create_surface` entirely, and no GL context is made there.
void Instance::set_surface_factory(SurfaceFactory factory) { state_->factory = std::move(factory); }

void Instance::set_raw_surface_factory(RawSurfaceFactory factory) { state_->raw_factory = std::move(factory); }

// Without a raw factory this always fails with `ForeignWindow`, whatever the handles hold.
std::expected<Surface, CreateSurfaceError> Instance::create_surface_unsafe(const RawSurfaceHandles& handles) const {
  if (state_->raw_factory) return state_->raw_factory(handles);
  return std::unexpected(CreateSurfaceError{CreateSurfaceError::Kind::ForeignWindow, {}, {}});
}

// Can be const and still create the context, because the state is reached through a pointer.
std::optional<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  // OpenGL is the only backend this layer has.
  if (!state_->descriptor.backends.contains(Backend::Gl)) return std::nullopt;
  auto context = state_->gl_context();
  // The reason is lost here: a caller sees the same empty result as for a missing backend.
  // `create_surface` passes the error on.
  if (!context) return std::nullopt;
  AdapterInfo info;
  info.name = (*context)->renderer;
  info.driver = (*context)->version;
  info.backend = Backend::Gl;
  // Judged by the renderer string alone: one containing "llvmpipe" gives `Cpu`, while hardware is
  // reported as `Other`, since nothing here tells integrated from discrete.
  const bool software = info.name.find("llvmpipe") != std::string::npos ||
                        info.name.find("softpipe") != std::string::npos;
  info.device_type = software ? DeviceType::Cpu : DeviceType::Other;
  // A forced fallback adapter must be a software one.
  if (options.force_fallback_adapter && !software) return std::nullopt;
  return Adapter(*context, std::move(info), (*context)->limits);
}

std::expected<Surface, CreateSurfaceError> Instance::create_surface(
    const std::shared_ptr<window::Window>& window) const {
  // Comes before the null check, so a factory is also called with a null window and has to deal
  // with it.
  if (state_->factory) return state_->factory(window);
  if (window == nullptr) return std::unexpected(CreateSurfaceError{CreateSurfaceError::Kind::NoWindow, {}, {}});
  auto context = state_->gl_context();
  if (!context) return std::unexpected(context.error());
  // Uses the same context as `request_adapter`, in whichever order the two are called. Replay
  // refuses attachments from another context, so surface and adapter should come from one
  // instance.
  return detail::make_window_surface(*context, window);
}

}  // namespace plat::gpu
