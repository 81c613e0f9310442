// Window surfaces: format ladder, present mode, acquisition with recovery,
// presentation and resizing.
#include "nivora_hal/surface.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "nivora_hal/aviso.hpp"

namespace nivora_hal {

using plat::gpu::TextureFormat;

// Configures swapchains, hands out frames and shows them; SurfaceBase carries the parts that
// RawSurface uses too. build picks the format and modes, configures the surface and creates two
// RGBA8 intermediates. Drawing goes to those, and blit copies the target to the swapchain texture
// just before presenting. acquire sorts each status through answer into a frame, an error to
// report or a repair by recover. Resizes, repairs and frames all rely on config_, so it must match
// the current targets.
std::string SurfaceError::display() const {
  switch (kind) {
    case Kind::Lost: return "surface lost";
    case Kind::Outdated: return "surface outdated";
    case Kind::OutOfMemory: return "surface out of memory";
    case Kind::Timeout: return "surface timeout";
    case Kind::Occluded: return "ventana tapada (no es falla: saltear el cuadro)";
    case Kind::DeviceLost: return "device lost (full GPU-stack rebuild required)";
    case Kind::Other: return "surface error: " + text;
  }
  return text;
}

std::string_view SurfaceError::debug_name() const {
  switch (kind) {
    case Kind::Lost: return "Lost";
    case Kind::Outdated: return "Outdated";
    case Kind::OutOfMemory: return "OutOfMemory";
    case Kind::Timeout: return "Timeout";
    case Kind::Occluded: return "Occluded";
    case Kind::DeviceLost: return "DeviceLost";
    case Kind::Other: return "Other";
  }
  return "Other";
}

namespace {

// Order within a rung is preference: BGRA is taken before RGBA when a surface offers both.
constexpr std::array<TextureFormat, 2> PELDANO_8 = {TextureFormat::Bgra8Unorm, TextureFormat::Rgba8Unorm};
constexpr std::array<TextureFormat, 1> PELDANO_10 = {TextureFormat::Rgb10a2Unorm};
constexpr std::array<TextureFormat, 1> PELDANO_F16 = {TextureFormat::Rgba16Float};

// Rungs from the requested depth downwards. Every ladder ends in the 8-bit rung, so a deep request
// can degrade instead of failing; no request counts as Srgb8. The spans point at the constants
// above and stay valid after the return.
std::vector<std::span<const TextureFormat>> escalera(std::optional<ObjetivoColor> objetivo) {
  switch (objetivo.value_or(ObjetivoColor::Srgb8)) {
    case ObjetivoColor::Srgb8: return {PELDANO_8};
    case ObjetivoColor::Rgb10: return {PELDANO_10, PELDANO_8};
    case ObjetivoColor::Float16: return {PELDANO_F16, PELDANO_10, PELDANO_8};
  }
  return {PELDANO_8};
}

std::string lista(std::span<const TextureFormat> formats) {
  std::string texto = "[";
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) texto += ", ";
    texto += plat::gpu::name(formats[i]);
  }
  return texto + "]";
}

// answer calls this for Timeout and Occluded only; the default keeps the switch total.
SurfaceError::Kind error_de(plat::gpu::SurfaceStatus status) {
  switch (status) {
    case plat::gpu::SurfaceStatus::Timeout: return SurfaceError::Kind::Timeout;
    case plat::gpu::SurfaceStatus::Occluded: return SurfaceError::Kind::Occluded;
    default: return SurfaceError::Kind::Other;
  }
}

}  // namespace

// The ladder decides, not the order in which the surface lists its formats. Float16 against
// {Rgba8Unorm, Rgb10a2Unorm} finds nothing on its first rung and takes Rgb10a2Unorm from the
// second. nullopt means that no rung matched, even if the surface offers other formats.
std::optional<TextureFormat> elegir_formato(std::span<const TextureFormat> formats,
                                            std::optional<ObjetivoColor> objetivo) {
  for (auto peldano : escalera(objetivo))
    for (auto formato : peldano)
      if (std::ranges::find(formats, formato) != formats.end()) return formato;
  return std::nullopt;
}

std::string informe_formato(ObjetivoColor objetivo, std::optional<TextureFormat> elegido,
                            std::span<const TextureFormat> formats) {
  const auto nombre_objetivo = nombre(objetivo);
  if (!elegido) return fmt::format("NIVORA_COLOR={}: la surface no ofrece ningún formato", nombre_objetivo);
  // Copies the span out of the vector, which is gone at the end of this statement. Only this first
  // rung counts as granted; a lower rung, or a format outside the ladder, is reported as degraded.
  const auto propio = escalera(objetivo).front();
  if (std::ranges::find(propio, *elegido) != propio.end())
    return fmt::format("NIVORA_COLOR={} concedido: {}", nombre_objetivo, plat::gpu::name(*elegido));
  return fmt::format("NIVORA_COLOR={} DEGRADADO a {}: la surface no ofrece ninguno de {}; ofrece {}", nombre_objetivo,
                     plat::gpu::name(*elegido), lista(propio), lista(formats));
}

std::optional<TextureFormat> formato_de_swapchain(std::span<const TextureFormat> formats, std::string_view label) {
  auto elegido = elegir_formato(formats, objetivo_pedido());
  // Last resort: a format outside the ladder is still usable, since the blitter is built for
  // whatever is chosen. The result is therefore empty only when the surface offers nothing.
  if (!elegido && !formats.empty()) elegido = formats.front();
  if (const auto objetivo = objetivo_pedido())
    aviso::escribir("nivora-hal[{}]: {}", label, informe_formato(*objetivo, elegido, formats));
  return elegido;
}

// configure returns no result; its validation errors come through the device. The scope catches
// them here, where the caller can react, and keeps them from the uncaptured handler. Push and pop
// must stay paired round the one call. nullopt means success.
std::optional<std::string> configure_checked(plat::gpu::Device& device, plat::gpu::Surface& surface,
                                             const plat::gpu::SurfaceConfiguration& config) {
  device.push_error_scope(plat::gpu::ErrorFilter::Validation);
  surface.configure(device, config);
  if (auto error = device.pop_error_scope()) return error->display();
  return std::nullopt;
}

Intermediate create_intermediate(plat::gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  plat::gpu::TextureDescriptor descriptor;
  descriptor.label = "nivora-intermediate";
  descriptor.width = width;
  descriptor.height = height;
  // Fixed whatever the swapchain format is, because the effect pipelines in passes.cpp are built
  // for this one; blit does the conversion.
  descriptor.format = TextureFormat::Rgba8Unorm;
  // Sampled, storage and render attachment as the passes need; copy
  // destination for the rasteriser's upload.
  descriptor.usage = plat::gpu::usage::TEXTURE_BINDING | plat::gpu::usage::STORAGE_BINDING |
                     plat::gpu::usage::RENDER_ATTACHMENT | plat::gpu::usage::COPY_DST;
  auto texture = device.create_texture(descriptor);
  auto view = texture.create_view();
  return {std::move(texture), std::move(view)};
}

// Creation hands back a texture object even when validation fails, so the scope is what tells a
// good one from a bad one. WindowSurface::resize depends on this to keep its old targets.
std::expected<Intermediate, std::string> create_intermediate_checked(plat::gpu::Device& device, std::uint32_t width,
                                                                     std::uint32_t height) {
  device.push_error_scope(plat::gpu::ErrorFilter::Validation);
  auto intermediate = create_intermediate(device, width, height);
  if (auto error = device.pop_error_scope()) return std::unexpected(error->display());
  return intermediate;
}

// Shared set-up for window and layer surfaces, which differ in the label for the log and in how
// `alpha` picks among the offered modes. Both sizes must already be at least 1.
std::expected<SurfaceBase, HalError> SurfaceBase::build(const Hal& hal, plat::gpu::Surface surface,
                                                       std::uint32_t width, std::uint32_t height,
                                                       std::string_view label, AlphaChoice alpha) {
  const auto caps = surface.get_capabilities(hal.adapter);
  const auto format = formato_de_swapchain(caps.formats, label);
  if (!format) {
    const auto backend = plat::gpu::name(hal.adapter.info().backend);
    return std::unexpected(HalError{
        HalError::Kind::CreateSurface,
        fmt::format("la superficie no expone formatos (adapter {}/{}): el compositor no la soporta por {} WSI", backend,
                    plat::gpu::name(hal.adapter.info().device_type), backend)});
  }
  SurfaceBase result;
  // Device and instance are kept in the base so that repairs and resizes can run without a Hal at
  // hand.
  result.device_ = hal.device;
  result.instance_ = hal.instance;
  auto& config = result.config_;
  // Enough for the swapchain texture, which is only drawn to by the blit; sampling and uploads
  // happen on the intermediates.
  config.usage = plat::gpu::usage::RENDER_ATTACHMENT;
  config.format = *format;
  config.width = width;
  config.height = height;
  config.present_mode = choose_present_mode(caps.present_modes);
  config.desired_maximum_frame_latency = 2;
  config.alpha_mode = alpha(caps.alpha_modes);
  if (auto error = configure_checked(result.device_, surface, config))
    return std::unexpected(HalError{HalError::Kind::CreateSurface, *error});
  result.replace_targets(create_intermediate(result.device_, width, height),
                         create_intermediate(result.device_, width, height));
  // Tied to the swapchain format. That holds for the life of the surface, because resizes and
  // repairs reuse config_ and change only its size.
  result.blitter_ = plat::gpu::TextureBlitter(result.device_, *format);
  result.surface_ = std::move(surface);
  return result;
}

Frame SurfaceBase::frame_from(plat::gpu::CurrentSurfaceTexture current) const {
  Frame frame;
  // The view is made first, as the next line moves the texture away.
  frame.view = current.texture.texture().create_view();
  frame.surface_texture = std::move(current.texture);
  frame.target = target_view_;
  frame.overlay = overlay_view_;
  frame.width = config_.width;
  frame.height = config_.height;
  return frame;
}

// The outer optional separates a final answer from a repair: a frame or an error goes straight
// back to the caller of acquire, while an empty result, for Outdated and Lost, asks for recover.
// Suboptimal still gives a usable frame. Validation is reported and not repaired.
std::optional<std::expected<Frame, SurfaceError>> SurfaceBase::answer(
    plat::gpu::CurrentSurfaceTexture current) const {
  using plat::gpu::SurfaceStatus;
  switch (current.status) {
    case SurfaceStatus::Success:
    case SurfaceStatus::Suboptimal: return frame_from(std::move(current));
    case SurfaceStatus::Timeout:
    case SurfaceStatus::Occluded: return std::unexpected(SurfaceError{error_de(current.status), {}});
    case SurfaceStatus::Validation: return std::unexpected(SurfaceError{SurfaceError::Kind::Other, "Validation"});
    case SurfaceStatus::Outdated:
    case SurfaceStatus::Lost: break;
  }
  return std::nullopt;
}

// Tries the cheaper step first, configuring the same surface again, and calls `recreate` only when
// that fails. True means a new texture may be requested. surface_ must hold a surface on entry,
// and `recreate` has to leave a configured one there when it reports success.
bool SurfaceBase::recover(std::string_view estado, std::string_view tipo,
                          const std::function<std::optional<std::string>(const std::string& e1)>& recreate) {
  auto e1 = configure_checked(device_, *surface_, config_);
  if (!e1) return true;
  if (auto e2 = recreate(*e1)) {
    aviso::escribir("nivora-hal: reconfigurar tras {} falló ({}); recrear también falló ({}) → DeviceLost", estado, *e1,
                    *e2);
    return false;
  }
  aviso::escribir("nivora-hal: {} RECREADA tras {} (reconfigure falló: {})", tipo, estado, *e1);
  return true;
}

// Copies frame.target to the swapchain view and submits at once, so work on the target must have
// been submitted earlier. The overlay is not copied: it shows only if it was composited into the
// target before. `rect` is x, y, width, height, and without it the whole frame is copied.
void SurfaceBase::blit(const Frame& frame, const Hal& hal, const char* encoder_label,
                       std::optional<std::array<std::uint32_t, 4>> rect) {
  auto device = hal.device;
  auto encoder = device.create_command_encoder(encoder_label);
  if (rect) blitter_.copy_rect(device, encoder, frame.target, frame.view, (*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
  else blitter_.copy(device, encoder, frame.target, frame.view);
  auto queue = hal.queue;
  queue.submit(encoder.finish());
}

// Swaps textures and views together: a view left from the old texture would keep passes drawing
// where blit no longer reads.
void SurfaceBase::replace_targets(Intermediate target, Intermediate overlay) {
  target_texture_ = std::move(target.texture);
  target_view_ = std::move(target.view);
  overlay_texture_ = std::move(overlay.texture);
  overlay_view_ = std::move(overlay.view);
}

std::expected<WindowSurface, HalError> WindowSurface::create(const Hal& hal,
                                                             std::shared_ptr<plat::window::Window> window) {
  auto surface = hal.instance.create_surface(window);
  if (!surface) return std::unexpected(HalError{HalError::Kind::CreateSurface, to_string(surface.error())});
  return from_surface(hal, std::move(window), *std::move(surface));
}

// A null window gives a default size, with each side raised to at least 1.
std::expected<WindowSurface, HalError> WindowSurface::from_surface(const Hal& hal,
                                                                   std::shared_ptr<plat::window::Window> window,
                                                                   plat::gpu::Surface surface) {
  const auto size = window != nullptr ? window->inner_size() : plat::window::PhysicalSize{};
  auto base = build(hal, std::move(surface), std::max(size.width, 1u), std::max(size.height, 1u), "ventana",
                    [](std::span<const plat::gpu::CompositeAlphaMode> modes) {
                      // Takes the first mode the surface lists, while layers go through the
                      // preference order of alpha_de_layer.
                      return modes.empty() ? plat::gpu::CompositeAlphaMode::Auto : modes.front();
                    });
  if (!base) return std::unexpected(base.error());
  WindowSurface result(*std::move(base));
  result.window_ = std::move(window);
  return result;
}

std::expected<Frame, SurfaceError> WindowSurface::acquire() {
  const SurfaceError device_lost{SurfaceError::Kind::DeviceLost, {}};
  // Set by present after a device loss. From then on acquire stops here and does not touch the
  // surface.
  if (lost_) return std::unexpected(device_lost);
  if (simulate_device_loss_trip()) return std::unexpected(device_lost);
  // A platform surface already released (or dropped by a failed recovery)
  // waits for the runtime's rebuild.
  if (!surface_) return std::unexpected(device_lost);

  auto current = surface_->get_current_texture();
  const auto estado = plat::gpu::name(current.status);
  if (auto respuesta = answer(std::move(current))) return *std::move(respuesta);

  const bool repaired = recover(estado, "WindowSurface", [this](const std::string&) -> std::optional<std::string> {
    // Dropped before the new one is created, because some platforms allow a window only one live
    // swapchain. If a step below fails, surface_ stays empty and later calls stop at the check
    // above.
    surface_.reset();
    auto nueva = instance_.create_surface(window_);
    if (!nueva) return "create_surface: " + to_string(nueva.error());
    if (auto error = configure_checked(device_, *nueva, config_)) return error;
    // Stored only after it has been configured, so a surface in surface_ is one that accepted
    // config_.
    surface_ = *std::move(nueva);
    return std::nullopt;
  });
  if (!repaired) return std::unexpected(device_lost);

  // Sorted like the first try, so a Timeout or Occluded after the repair is still reported as
  // itself; a second Outdated or Lost ends in DeviceLost.
  if (auto respuesta = answer(surface_->get_current_texture())) return *std::move(respuesta);
  return std::unexpected(device_lost);
}

void WindowSurface::present(Frame frame, const Hal& hal) {
  // Only the changed rectangle is copied and shown when the window still
  // shows the last frame.
  const bool partial = frame.changed.has_value() && frame.surface_texture.can_present_region();
  // Submitted before the flag is read, so that a loss reported during the submit is noticed before
  // anything is presented.
  blit(frame, hal, "nivora-blit", partial ? frame.changed : std::nullopt);
  if (DEVICE_PERDIDO_GLOBAL.load(std::memory_order_relaxed)) {
    // Turns the process-wide flag into state of this surface. recreate_for_window lowers the flag
    // for the new device, and this surface must go on refusing frames after that.
    lost_ = true;
    aviso::escribir("nivora-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire");
    return;  // the swapchain texture is dropped unshown with the frame
  }
  if (partial) {
    // The same rectangle that blit copied: the rest of the swapchain texture was not written for
    // this frame and must not be shown.
    const auto [x, y, w, h] = *frame.changed;
    frame.surface_texture.present_region(x, y, w, h);
  } else {
    frame.surface_texture.present();
  }
}

// Creates both new targets before changing anything, so a failed allocation leaves size, swapchain
// and targets as they were and drawing goes on at the old size.
void WindowSurface::resize(std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (width == config_.width && height == config_.height) return;
  if (!surface_) {
    // Released: the rebuild creates everything at the size recorded here.
    config_.width = width;
    config_.height = height;
    return;
  }
  auto target = create_intermediate_checked(device_, width, height);
  // Skipped when the first texture failed. The empty error is only a filler and is not logged,
  // since `texto` then takes the target's message.
  auto overlay = target ? create_intermediate_checked(device_, width, height)
                        : std::expected<Intermediate, std::string>(std::unexpected(std::string()));
  if (!target || !overlay) {
    const auto& texto = !target ? target.error() : overlay.error();
    aviso::escribir("nivora-hal: no se pudo crear la textura intermedia {}x{} ({}); me quedo en {}x{}", width, height,
                    texto, config_.width, config_.height);
    return;
  }
  // Committed only now that both textures exist, and before configuring, which reads it.
  config_.width = width;
  config_.height = height;
  // Only logged: the new size is already in config_, so if the next acquire finds the surface
  // outdated or lost, its repair uses that size. The targets are replaced either way to match it.
  if (auto error = configure_checked(device_, *surface_, config_))
    aviso::escribir("nivora-hal: configure en resize falló (surface perdida?): {}", *error);
  replace_targets(*std::move(target), *std::move(overlay));
}

}  // namespace nivora_hal
