// Instance, adapters and window surfaces of the GPU layer.
//
// Only the OpenGL backend exists: an instance whose backend set lacks
// `Backend::Gl` finds no adapter. Each instance (and its copies) has a GL
// context of its own, made on a hidden helper window at its first adapter or
// surface and shared by every window it draws into; its adapter is that
// context, whose device type is Cpu when the renderer is Mesa's llvmpipe or
// softpipe, and whose limits come from the GL maxima. Two instances share no
// GL object: using an object of one on a device of the other is a validation
// error, and each object is deleted with its own context current, so a new
// instance made after a device loss never touches what the lost one made.
//
// A `Surface` shows frames in a window. What the platform does behind it sits
// behind `SurfaceBackend`, so tests can script a platform surface (every
// answer of `get_current_texture`, every configure failure) and hand a factory
// to the instance that makes them.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/gpu/objects.hpp"
#include "plat/gpu/setup_error.hpp"
#include "plat/window/toplevel.hpp"

namespace plat::gpu {

namespace detail {
struct ContextState;
}

struct InstanceDescriptor {
  Backends backends = Backends::primary();
  std::shared_ptr<window::Window> display;  // optional display handle
};

enum class SurfaceStatus : std::uint8_t { Success, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };
[[nodiscard]] std::string_view name(SurfaceStatus value);

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<CompositeAlphaMode> alpha_modes;
  std::uint32_t usages = usage::RENDER_ATTACHMENT;
};

struct SurfaceConfiguration {
  std::uint32_t usage = usage::RENDER_ATTACHMENT;
  TextureFormat format = TextureFormat::Bgra8Unorm;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  PresentMode present_mode = PresentMode::Fifo;
  std::uint32_t desired_maximum_frame_latency = 2;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Opaque;
  std::vector<TextureFormat> view_formats;
  friend bool operator==(const SurfaceConfiguration&, const SurfaceConfiguration&) = default;
};

class Adapter;

// What a platform surface does; implemented for SDL windows by the layer and
// by scripted fakes in tests.
class SurfaceBackend {
 public:
  virtual ~SurfaceBackend() = default;
  [[nodiscard]] virtual SurfaceCapabilities capabilities(const Adapter& adapter) = 0;
  // An error the device must report, or nothing.
  [[nodiscard]] virtual std::optional<Error> configure(Device& device, const SurfaceConfiguration& config) = 0;
  // Status, and the texture when the status is Success or Suboptimal.
  [[nodiscard]] virtual std::pair<SurfaceStatus, Texture> current_texture(Device& device,
                                                                          const SurfaceConfiguration& config) = 0;
  virtual void present(const Texture& texture) = 0;
  // Whether present_region may show only part of `texture`: the window
  // still shows the last whole present everywhere else.
  [[nodiscard]] virtual bool can_present_region(const Texture&) { return false; }
  // Shows the rectangle (x, y from the top left) of `texture`; the rest of
  // the window keeps what it showed.
  virtual void present_region(const Texture& texture, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    present(texture);
  }
};

// One acquired swapchain texture. Present it once; dropping it unpresented
// discards it.
class SurfaceTexture {
 public:
  SurfaceTexture() = default;
  SurfaceTexture(Texture texture, std::shared_ptr<SurfaceBackend> backend)
      : texture_(std::move(texture)), backend_(std::move(backend)) {}
  [[nodiscard]] const Texture& texture() const { return texture_; }
  void present();
  // Whether present_region can show only part of the texture now (only
  // what the caller drew there changed since the last present).
  [[nodiscard]] bool can_present_region() const;
  // Presents only the rectangle (x, y from the top left, width, height);
  // an empty one shows nothing new. Without can_present_region, the whole
  // texture is presented.
  void present_region(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

 private:
  Texture texture_;
  std::shared_ptr<SurfaceBackend> backend_;
};

struct CurrentSurfaceTexture {
  SurfaceStatus status = SurfaceStatus::Lost;
  SurfaceTexture texture;  // valid for Success and Suboptimal
};

class Surface {
 public:
  Surface() = default;
  explicit Surface(std::shared_ptr<SurfaceBackend> backend) : backend_(std::move(backend)) {}
  [[nodiscard]] SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
  // Errors go to the device (error scopes or the uncaptured handler); after a
  // refused configuration the surface answers Outdated until configured.
  void configure(Device& device, const SurfaceConfiguration& config);
  [[nodiscard]] CurrentSurfaceTexture get_current_texture();
  [[nodiscard]] explicit operator bool() const { return backend_ != nullptr; }
  [[nodiscard]] const std::shared_ptr<SurfaceBackend>& backend() const { return backend_; }

 private:
  std::shared_ptr<SurfaceBackend> backend_;
  Device device_;
  std::optional<SurfaceConfiguration> config_;
  bool needs_configure_ = false;
};

class Adapter {
 public:
  Adapter() = default;
  Adapter(std::shared_ptr<detail::ContextState> context, AdapterInfo info, Limits limits)
      : context_(std::move(context)), info_(std::move(info)), limits_(limits) {}
  [[nodiscard]] const AdapterInfo& info() const { return info_; }
  [[nodiscard]] const Limits& limits() const { return limits_; }
  // Both created at once (blocking).
  [[nodiscard]] std::expected<std::pair<Device, Queue>, RequestDeviceError> request_device(
      const DeviceDescriptor& descriptor) const;
  [[nodiscard]] explicit operator bool() const { return context_ != nullptr; }

 private:
  std::shared_ptr<detail::ContextState> context_;
  AdapterInfo info_;
  Limits limits_;
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::None;
  bool force_fallback_adapter = false;
  const Surface* compatible_surface = nullptr;
};

using SurfaceFactory =
    std::function<std::expected<Surface, CreateSurfaceError>(const std::shared_ptr<window::Window>&)>;

// The native handles of a surface made without a window object (a layer
// surface): the display connection and the native window, as the platform
// names them. Nothing checks that they are alive.
struct RawSurfaceHandles {
  void* display = nullptr;
  void* window = nullptr;
  friend bool operator==(const RawSurfaceHandles&, const RawSurfaceHandles&) = default;
};
using RawSurfaceFactory = std::function<std::expected<Surface, CreateSurfaceError>(const RawSurfaceHandles&)>;

class Instance {
 public:
  Instance() : Instance(InstanceDescriptor{}) {}
  explicit Instance(InstanceDescriptor descriptor);
  [[nodiscard]] Backends backends() const;
  // Blocking; nullopt when no backend of the set yields an adapter.
  [[nodiscard]] std::optional<Adapter> request_adapter(const RequestAdapterOptions& options) const;
  [[nodiscard]] std::expected<Surface, CreateSurfaceError> create_surface(
      const std::shared_ptr<window::Window>& window) const;
  // Replaces how this instance (and its copies) make surfaces; an empty
  // function restores the SDL window surfaces.
  void set_surface_factory(SurfaceFactory factory);
  // Unchecked: the handles must name a live display and window. The OpenGL
  // backend draws only into windows it opened itself, so without a factory
  // this always fails.
  [[nodiscard]] std::expected<Surface, CreateSurfaceError> create_surface_unsafe(
      const RawSurfaceHandles& handles) const;
  // Replaces how this instance (and its copies) make surfaces from raw
  // handles; an empty function restores the refusal.
  void set_raw_surface_factory(RawSurfaceFactory factory);
  friend bool operator==(const Instance& a, const Instance& b) { return a.state_ == b.state_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace plat::gpu
