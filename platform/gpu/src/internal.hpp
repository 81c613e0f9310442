// Inner state of the GL objects behind the public handles.
#pragma once

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plat/gpu/instance.hpp"
#include "plat/gpu/objects.hpp"
#include "plat/window/native.hpp"

namespace plat::gpu::detail {

// One GL context, made on a hidden helper window: the context of one
// instance, shared by its adapter, devices and surfaces. Objects made on it
// keep it alive and are deleted with it current.
struct ContextState {
  std::shared_ptr<window::VideoGuard> video;
  SDL_Window* helper = nullptr;
  SDL_GLContext context = nullptr;
  std::string renderer;
  std::string version;
  Limits limits;
  // Errors the driver reported through KHR_debug since they were last taken.
  std::vector<std::string> debug_errors;

  ~ContextState();
  // Makes the context current on `window`; without one, keeps it current
  // where it is (or on the helper window when it is not current).
  void make_current(SDL_Window* window = nullptr);
};

// A new context of its own (for a new instance).
[[nodiscard]] std::expected<std::shared_ptr<ContextState>, CreateSurfaceError> create_context();

// Whether an object whose device is `owner` may be used on `device`: objects
// of one GL context mean nothing on another. (No owner: a scripted test
// texture, usable anywhere.)
[[nodiscard]] inline bool same_context(const DeviceState& device, const std::shared_ptr<DeviceState>& owner);

struct ErrorScope {
  ErrorFilter filter;
  std::optional<Error> error;
};

struct DeviceState {
  std::shared_ptr<ContextState> context;
  std::string label;
  Limits limits;
  GLuint vertex_array = 0;  // core profile draws need one bound
  std::mutex mutex;         // guards the callbacks and `lost` against destroy()
  std::vector<ErrorScope> scopes;
  std::function<void(const Error&)> uncaptured;
  std::function<void(DeviceLostReason, const std::string&)> lost_callback;
  std::atomic<bool> lost{false};

  ~DeviceState();
  void report(Error error);
  // Turns what the driver reported into device errors.
  void collect_driver_errors(const char* operation);
};

inline bool same_context(const DeviceState& device, const std::shared_ptr<DeviceState>& owner) {
  return owner == nullptr || owner->context == device.context;
}

struct TextureState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
  bool valid = false;
  GLuint texture = 0;
  GLuint framebuffer = 0;
  // A window's swapchain image: drawing goes to the window's own framebuffer.
  SDL_Window* window = nullptr;
  ~TextureState();
};

struct SamplerState {
  std::shared_ptr<DeviceState> device;
  GLuint sampler = 0;
  ~SamplerState();
};

struct BufferState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  GLuint buffer = 0;
  ~BufferState();
};

struct BindGroupLayoutState {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

struct BindGroupState {
  std::string label;
  std::vector<BindGroupEntry> entries;
  [[nodiscard]] const BindGroupEntry* find(std::uint32_t binding) const;
};

struct ShaderModuleState {
  ShaderModuleDescriptor descriptor;
};

struct RenderPipelineState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  bool valid = false;
  GLuint program = 0;
  GLint flip_location = -1;
  std::vector<GlslTexture> textures;
  std::vector<GlslUniformBlock> uniform_blocks;
  ColorTargetState target;
  ~RenderPipelineState();
};

struct BeginPass {
  std::string label;
  RenderPassColorAttachment attachment;
};
struct SetPipeline {
  RenderPipeline pipeline;
};
struct SetBindGroup {
  std::uint32_t index = 0;
  BindGroup group;
};
struct SetScissor {
  std::uint32_t x, y, width, height;
};
struct Draw {
  std::uint32_t vertices, instances;
};
struct EndPass {};

struct Command {
  std::variant<BeginPass, SetPipeline, SetBindGroup, SetScissor, Draw, EndPass> op;
};

struct PixelTransfer {
  GLenum internal_format;
  GLenum format;
  GLenum type;
};
[[nodiscard]] PixelTransfer pixel_transfer(TextureFormat format);

// A surface that shows frames in an SDL window.
[[nodiscard]] Surface make_window_surface(std::shared_ptr<ContextState> context,
                                          std::shared_ptr<window::Window> window);

}  // namespace plat::gpu::detail
