// Device creation, its fallback and its handlers.
#include "nivora_hal/hal.hpp"

#include "nivora_hal/aviso.hpp"
#include "nivora_hal/surface.hpp"

namespace nivora_hal {

// Builds the GPU stack, from instance through adapter to device and queue, either without a window
// or together with a window's surface. Both routes try the overridden backend or the primary set
// first, widen to all backends when no override was given, and then share the same device request
// and handlers. Those handlers log what goes wrong, and a device loss also raises one process-wide
// flag that WindowSurface::present reads. recreate_for_window lowers the flag before it hooks up
// the new device.
std::atomic<bool> DEVICE_PERDIDO_GLOBAL{false};

using plat::gpu::Backends;

std::string HalError::display() const {
  switch (kind) {
    case Kind::NoAdapter: return "no GPU adapter available";
    case Kind::RequestDevice: return "request_device failed: " + text;
    case Kind::CreateSurface: return "create_surface failed: " + text;
  }
  return text;
}

std::string_view HalError::debug_name() const {
  switch (kind) {
    case Kind::NoAdapter: return "NoAdapter";
    case Kind::RequestDevice: return "RequestDevice";
    case Kind::CreateSurface: return "CreateSurface";
  }
  return "NoAdapter";
}

plat::gpu::Instance instancia(Backends backends) { return plat::gpu::Instance({backends, nullptr}); }

plat::gpu::Instance instancia_con(Backends backends, const std::shared_ptr<plat::window::Window>& window) {
  return plat::gpu::Instance({backends, window});
}

// The loss is only recorded here; the frame loop learns of it when WindowSurface::present loads
// the flag after its submit. Relaxed ordering is enough because the flag publishes no other data.
void instalar_handler_errores(plat::gpu::Device& device) {
  device.set_device_lost_callback([](plat::gpu::DeviceLostReason reason, const std::string& message) {
    DEVICE_PERDIDO_GLOBAL.store(true, std::memory_order_relaxed);
    aviso::escribir("nivora-hal: DEVICE PERDIDO ({}): {}", plat::gpu::name(reason), message);
  });
  // Validation errors raised inside a pushed error scope, as in configure_checked, go to that
  // scope and do not arrive here.
  device.on_uncaptured_error([](const plat::gpu::Error& error) {
    aviso::escribir("nivora-hal: error {} no capturado (no fatal, ignorado): {}", plat::gpu::INTERFACE_NAME,
                    error.display());
  });
}

namespace {

std::expected<std::pair<plat::gpu::Device, plat::gpu::Queue>, HalError> pedir_device(
    const plat::gpu::Adapter& adapter) {
  plat::gpu::DeviceDescriptor descriptor;
  descriptor.label = "nivora-hal-device";
  descriptor.required_limits = limites_para(adapter.limits());
  descriptor.memory_hints = resolver_memory_hint(adapter.info());
  auto pair = adapter.request_device(descriptor);
  if (!pair) return std::unexpected(HalError{HalError::Kind::RequestDevice, to_string(pair.error())});
  return *std::move(pair);
}

}  // namespace

std::expected<Hal, HalError> Hal::new_inner(const plat::gpu::Surface* compatible_surface) {
  const auto power = power_preference_override();
  const auto override_set = backend_override();
  const plat::gpu::RequestAdapterOptions options{power, false, compatible_surface};
  auto instance = instancia(override_set.value_or(Backends::primary()));
  auto adapter = instance.request_adapter(options);
  if (!adapter) {
    // An explicit override is final: widening the search here would run on a backend the override
    // excludes.
    if (override_set) return std::unexpected(HalError{HalError::Kind::NoAdapter, {}});
    instance = instancia(Backends::all());
    adapter = instance.request_adapter(options);
    if (!adapter) return std::unexpected(HalError{HalError::Kind::NoAdapter, {}});
  }
  auto pair = pedir_device(*adapter);
  if (!pair) return std::unexpected(pair.error());
  auto& [device, queue] = *pair;
  instalar_handler_errores(device);
  return Hal{std::move(instance), std::move(*adapter), std::move(device), std::move(queue)};
}

std::expected<std::pair<Hal, WindowSurface>, HalError> Hal::recreate_for_window(
    const std::shared_ptr<plat::window::Window>& window) {
  const auto override_set = backend_override();
  auto instance = instancia_con(override_set.value_or(Backends::primary()), window);
  // The surface has to exist before the adapter is requested, since the request names it as the
  // one the adapter must be able to present to.
  auto surface = instance.create_surface(window);
  if (!surface) return std::unexpected(HalError{HalError::Kind::CreateSurface, to_string(surface.error())});
  auto adapter = instance.request_adapter({power_preference_override(), false, &*surface});
  if (!adapter) {
    if (override_set) return std::unexpected(HalError{HalError::Kind::NoAdapter, {}});
    instance = instancia_con(Backends::all(), window);
    // A surface belongs to the instance that made it, so the wider instance needs its own before
    // it can look for an adapter.
    surface = instance.create_surface(window);
    if (!surface) return std::unexpected(HalError{HalError::Kind::CreateSurface, to_string(surface.error())});
    adapter = instance.request_adapter({power_preference_override(), false, &*surface});
    if (!adapter) return std::unexpected(HalError{HalError::Kind::NoAdapter, {}});
  }
  auto pair = pedir_device(*adapter);
  if (!pair) return std::unexpected(pair.error());
  // The flag belonged to the lost device; only a loss of this one sets it again.
  DEVICE_PERDIDO_GLOBAL.store(false);
  auto& [device, queue] = *pair;
  // Installed after the flag is lowered: in the other order, a loss reported at once by the new
  // device would be wiped out.
  instalar_handler_errores(device);
  Hal hal{std::move(instance), std::move(*adapter), std::move(device), std::move(queue)};
  auto window_surface = WindowSurface::from_surface(hal, window, *std::move(surface));
  if (!window_surface) return std::unexpected(window_surface.error());
  return std::pair{std::move(hal), *std::move(window_surface)};
}

}  // namespace nivora_hal
