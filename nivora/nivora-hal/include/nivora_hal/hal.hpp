// The toolkit's handle on the GPU: instance, adapter, device and queue, the
// environment overrides that steer them, and the process-wide device-loss
// flag.
//
// Overrides are read from the environment at each use (their notices repeat
// at each use), trimmed and lower-cased in ASCII; a variable that is unset or
// not valid UTF-8 counts as unset. NIVORA_SIMULATE_DEVICE_LOSS alone is read
// once per process.
//
// Threads: a `Hal` is made, used and dropped on the UI thread. The device-lost
// callback may run on another thread: it only stores DEVICE_PERDIDO_GLOBAL and
// writes a notice.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "plat/gpu/gpu.hpp"
#include "plat/window/toplevel.hpp"

namespace nivora_hal {

class WindowSurface;

// Set by the device-lost callback, cleared when the GPU stack is rebuilt.
extern std::atomic<bool> DEVICE_PERDIDO_GLOBAL;

struct HalError {
  enum class Kind : std::uint8_t { NoAdapter, RequestDevice, CreateSurface };
  Kind kind = Kind::NoAdapter;
  std::string text;  // the GPU interface's text (RequestDevice, CreateSurface)
  // "no GPU adapter available", "request_device failed: …", "create_surface failed: …"
  [[nodiscard]] std::string display() const;
  [[nodiscard]] std::string_view debug_name() const;
};
[[nodiscard]] inline std::string to_string(const HalError& error) { return error.display(); }
inline std::ostream& operator<<(std::ostream& out, const HalError& error) { return out << to_string(error); }

enum class ObjetivoColor : std::uint8_t { Srgb8, Rgb10, Float16 };
// "srgb8", "rgb10", "float16"
[[nodiscard]] std::string_view nombre(ObjetivoColor objetivo);

struct Hal {
  plat::gpu::Instance instance;
  plat::gpu::Adapter adapter;
  plat::gpu::Device device;
  plat::gpu::Queue queue;

  // Blocking. With a backend override that finds nothing, NoAdapter; without
  // one, the primary set and then every backend are tried.
  [[nodiscard]] static std::expected<Hal, HalError> new_inner(const plat::gpu::Surface* compatible_surface = nullptr);
  // After a device loss, once the old surface released its platform surface:
  // a new Hal and a new surface for `window`. Clears DEVICE_PERDIDO_GLOBAL as
  // soon as the new device exists.
  [[nodiscard]] static std::expected<std::pair<Hal, WindowSurface>, HalError> recreate_for_window(
      const std::shared_ptr<plat::window::Window>& window);
};

[[nodiscard]] plat::gpu::Instance instancia(plat::gpu::Backends backends);
[[nodiscard]] plat::gpu::Instance instancia_con(plat::gpu::Backends backends,
                                                const std::shared_ptr<plat::window::Window>& window);

// NIVORA_GPU_BACKEND
[[nodiscard]] std::optional<plat::gpu::Backends> backend_override();
// NIVORA_GPU_POWER
[[nodiscard]] plat::gpu::PowerPreference power_preference_override();
// NIVORA_GPU_MEM; automatic: memory usage on a CPU adapter, else performance.
[[nodiscard]] plat::gpu::MemoryHints resolver_memory_hint(const plat::gpu::AdapterInfo& adapter);
// NIVORA_COLOR
[[nodiscard]] std::optional<ObjetivoColor> objetivo_pedido();
// NIVORA_PRESENT_MODE met with what the surface supports: the asked mode when
// supported, else Mailbox when supported, else Fifo.
[[nodiscard]] plat::gpu::PresentMode choose_present_mode(std::span<const plat::gpu::PresentMode> supported);
// The WebGPU default limits with the adapter's texture maxima, the 2D one
// rounded down to a power of two.
[[nodiscard]] plat::gpu::Limits limites_para(const plat::gpu::Limits& adapter_limits);
// Device-lost callback and uncaptured-error notices.
void instalar_handler_errores(plat::gpu::Device& device);
// True when this acquisition is to report a device loss
// (NIVORA_SIMULATE_DEVICE_LOSS = n: every n-th call in the process).
[[nodiscard]] bool simulate_device_loss_trip();

}  // namespace nivora_hal
