// A scripted platform surface for the surface tests.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "nivora_hal/nivora_hal.hpp"

namespace prueba {

// A platform surface that answers from a script.
struct Guion : plat::gpu::SurfaceBackend {
  // These lists are plain data that a test may change; capabilities() reads them at the time of
  // the call.
  std::vector<plat::gpu::TextureFormat> formats = {plat::gpu::TextureFormat::Rgba8Unorm,
                                                   plat::gpu::TextureFormat::Bgra8Unorm};
  std::vector<plat::gpu::PresentMode> modes = {plat::gpu::PresentMode::Fifo};
  std::vector<plat::gpu::CompositeAlphaMode> alphas = {plat::gpu::CompositeAlphaMode::Opaque};
  std::deque<plat::gpu::SurfaceStatus> respuestas;  // Success once empty
  // One entry is used up per configure call: {true, false} rejects the first and accepts the
  // second and all later ones.
  std::deque<bool> configure_falla;                 // succeeds once empty
  int configures = 0;
  int pedidos = 0;
  int presentados = 0;
  bool muestra_partes = false;                      // can_present_region's answer
  std::vector<std::array<std::uint32_t, 4>> partes;  // present_region's rectangles

  plat::gpu::SurfaceCapabilities capabilities(const plat::gpu::Adapter&) override {
    return {formats, modes, alphas, plat::gpu::usage::RENDER_ATTACHMENT};
  }
  std::optional<plat::gpu::Error> configure(plat::gpu::Device&, const plat::gpu::SurfaceConfiguration&) override {
    // Rejected attempts count as well, so a test can see how often reconfiguring was tried.
    ++configures;
    bool falla = false;
    if (!configure_falla.empty()) {
      falla = configure_falla.front();
      configure_falla.pop_front();
    }
    if (falla) return plat::gpu::Error{plat::gpu::ErrorFilter::Validation, "guion: rechazo"};
    return std::nullopt;
  }
  std::pair<plat::gpu::SurfaceStatus, plat::gpu::Texture> current_texture(
      plat::gpu::Device& device, const plat::gpu::SurfaceConfiguration& c) override {
    // Counts every request, whatever status it gets.
    ++pedidos;
    plat::gpu::SurfaceStatus status = plat::gpu::SurfaceStatus::Success;
    if (!respuestas.empty()) {
      status = respuestas.front();
      respuestas.pop_front();
    }
    // The texture takes its size from the configuration passed in, so a frame reflects how the
    // surface was last set up. It is created even when the scripted status is not Success.
    auto texture = nivora_hal::create_intermediate(device, c.width, c.height).texture;
    return {status, texture};
  }
  // Whole-frame presents only count here; partial ones go to partes and leave this number alone,
  // which lets a test tell the two paths apart.
  void present(const plat::gpu::Texture&) override { ++presentados; }
  bool can_present_region(const plat::gpu::Texture&) override { return muestra_partes; }
  void present_region(const plat::gpu::Texture&, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                      std::uint32_t h) override {
    partes.push_back({x, y, w, h});
  }
};

}  // namespace prueba
