/*
 * Paints the over-layer of the main tree and the overlay into a scratch texture, then composites
 * that texture onto the frame's target. The area to draw is the union of both trees' bounds,
 * snapped to a grid, and the scene is painted relative to that area's corner. A fingerprint of the
 * scene is then compared with the remembered one: when it matches and the scratch size is
 * unchanged, the raster step is skipped and the old pixels are composited again. The remembered
 * fingerprint must therefore describe what the scratch texture holds.
 */
#include "nivora_ui/eventloop/over.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "nivora_hal/aviso.hpp"
#include "nivora_raster/huella.hpp"
#include "nivora_ui/eventloop/entorno.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_ui::eventloop::over {
namespace {

using Clock = std::chrono::steady_clock;
using nivora_compositor::render::capas::Bounds;

// Crop edges snap outwards to multiples of this many pixels, so bounds that shift within one cell
// keep the same crop and can keep the same scratch texture.
constexpr float kGrid = 32.0f;

double us_since(Clock::time_point start) { return std::chrono::duration<double, std::micro>(Clock::now() - start).count(); }

// The size is stored beside the texture because componer compares it with the next crop to decide
// whether the texture can be kept.
OverScratch crear_scratch(plat::gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  plat::gpu::TextureDescriptor descriptor;
  descriptor.label = "nivora-ui-over-scratch";
  descriptor.width = width;
  descriptor.height = height;
  descriptor.format = plat::gpu::TextureFormat::Rgba8Unorm;
  // Copy destination too: the rasteriser uploads its pixels.
  descriptor.usage = plat::gpu::usage::TEXTURE_BINDING | plat::gpu::usage::STORAGE_BINDING |
                     plat::gpu::usage::RENDER_ATTACHMENT | plat::gpu::usage::COPY_DST;
  auto texture = device.create_texture(descriptor);
  auto view = texture.create_view();
  return OverScratch{std::move(texture), std::move(view), width, height};
}

// Compares slot by slot and overwrites each slot of `before`, so the next call measures its
// changes from this one.
std::string segmentos_cambiados(const std::array<std::pair<std::string_view, std::uint64_t>, 6>& now,
                                std::array<std::uint64_t, 6>& before) {
  std::string changed;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i].second != before[i]) {
      if (!changed.empty()) changed += ',';
      changed += now[i].first;
    }
    before[i] = now[i].second;
  }
  return changed.empty() ? "nada" : changed;
}

// Covers the common length of both lists and stops after six differences; a change in length alone
// yields an empty text.
std::string coordenadas_cambiadas(const std::vector<float>& now, const std::vector<float>& before) {
  std::string out;
  int listed = 0;
  for (std::size_t i = 0; i < std::min(now.size(), before.size()) && listed < 6; ++i) {
    if (!(now[i] == before[i])) {  // a NaN on either side counts as a change
      if (!out.empty()) out += ' ';
      out += fmt::format("[{}] {}→{}", i, before[i], now[i]);
      ++listed;
    }
  }
  return out;
}

}  // namespace

// The variable is read on the first call and the answer kept, so changing the environment later
// has no effect. The two switches below work the same way.
bool over_off() {
  static const bool on = variable_puesta("NIVORA_OVER_OFF");
  return on;
}
bool over_fullframe() {
  static const bool on = variable_puesta("NIVORA_OVER_FULLFRAME");
  return on;
}
bool over_nocache() {
  static const bool on = variable_puesta("NIVORA_OVER_NOCACHE");
  return on;
}

// A missing side leaves the other as it is, so the result is empty only when both are.
std::optional<Bounds> unir(std::optional<Bounds> a, std::optional<Bounds> b) {
  if (!a) return b;
  if (!b) return a;
  return Bounds{std::fmin(a->x0, b->x0), std::fmin(a->y0, b->y0), std::fmax(a->x1, b->x1), std::fmax(a->y1, b->y1)};
}

// Rounds the bounds outwards to the grid and clamps them to the frame. In an 800x600 frame, x
// 40..70 and y 10..50 become x 32..96 and y 0..64: a 64x64 crop at (32,0).
Recorte recortar(std::optional<Bounds> bounds, std::uint32_t width, std::uint32_t height, bool fullframe) {
  const Recorte whole{0, 0, static_cast<float>(width), static_cast<float>(height), false};
  if (fullframe || !bounds) return whole;
  // fmax and fmin return the other operand when one is NaN, so a NaN edge turns into the frame's
  // own edge.
  const float x0 = std::fmax(std::floor(bounds->x0 / kGrid) * kGrid, 0.0f);
  const float y0 = std::fmax(std::floor(bounds->y0 / kGrid) * kGrid, 0.0f);
  const float x1 = std::fmin(std::ceil(bounds->x1 / kGrid) * kGrid, static_cast<float>(width));
  const float y1 = std::fmin(std::ceil(bounds->y1 / kGrid) * kGrid, static_cast<float>(height));
  // Bounds wholly outside the frame end up inverted: with x 900..950 in a width of 800, x0 is 896
  // and x1 is 800. The whole frame is used then.
  if (!(x1 > x0) || !(y1 > y0)) return whole;
  return Recorte{x0, y0, x1 - x0, y1 - y0, true};
}

Resultado componer(Memoria memoria, const Arbol& main, const std::optional<Arbol>& overlay,
                   nivora_text::Typesetter& typesetter, nivora_hal::Hal& gpu, nivora_raster::Renderer& renderer,
                   nivora_hal::OverlayCompositor& compositor, plat::gpu::CommandEncoder& encoder,
                   const plat::gpu::TextureView& target, std::uint32_t width, std::uint32_t height) {
  namespace capas = nivora_compositor::render::capas;
  Resultado result;
  const bool content =
      capas::has_over_painter(main.mounted) || (overlay && capas::has_over_painter(overlay->mounted));
  // Leaves before the scratch and the fingerprint are touched, so both remain usable when over
  // content comes back.
  if (!content || over_off()) return result;
  const auto start = Clock::now();

  std::optional<Bounds> bounds = capas::over_bbox(main.mounted, main.layout);
  if (overlay) bounds = unir(bounds, capas::over_bbox(overlay->mounted, overlay->layout));
  const Recorte crop = recortar(bounds, width, height, over_fullframe());
  const bool debug = capas::debug_over_enabled();
  if (debug && crop.cropped)
    nivora_hal::aviso::escribir("[over] recorte {}x{} en ({},{}) — {:.1f}% del frame {}x{}", crop.width, crop.height,
                                crop.x, crop.y,
                                static_cast<double>(crop.width) * crop.height /
                                    (static_cast<double>(width) * height) * 100.0,
                                width, height);

  plat::scene::Scene scene;
  bool painted = capas::paint_over_at(scene, main.mounted, main.layout, typesetter, crop.x, crop.y);
  // The paint call stands to the left of `||` so that it runs even when something has been painted
  // already; the other order would skip it.
  painted = capas::paint_over_layers_at(scene, main.mounted, main.layout, typesetter, main.hover, main.drop_hover,
                                        crop.x, crop.y) ||
            painted;
  if (overlay) {
    painted = capas::paint_over_at(scene, overlay->mounted, overlay->layout, typesetter, crop.x, crop.y) || painted;
    painted = capas::paint_over_layers_at(scene, overlay->mounted, overlay->layout, typesetter, overlay->hover,
                                          std::nullopt, crop.x, crop.y) ||
              painted;
  }
  if (!painted) return result;
  result.paint_us = us_since(start);
  const auto prepare = Clock::now();

  // Only a crop is raised to at least one pixel a side; the whole frame's size passes unchanged,
  // zero included.
  const auto sw = plat::base::saturate_cast<std::uint32_t>(crop.cropped ? std::fmax(crop.width, 1.0f) : crop.width);
  const auto sh = plat::base::saturate_cast<std::uint32_t>(crop.cropped ? std::fmax(crop.height, 1.0f) : crop.height);
  // Without a fingerprint `reusable` stays false and the scene is rasterised on this call.
  const std::optional<std::uint64_t> fingerprint =
      over_nocache() ? std::nullopt : nivora_raster::huella::huella_escena(scene.encoding());

  bool reusable = false;
  bool scratch_reused = false;
  // The size must match exactly, because the scratch covers the crop and nothing more.
  if (memoria.scratch && memoria.scratch->width == sw && memoria.scratch->height == sh) {
    scratch_reused = true;
    reusable = fingerprint && memoria.fingerprint && *fingerprint == *memoria.fingerprint;
  } else {
    memoria.scratch = crear_scratch(gpu.device, sw, sh);
    // The new texture holds no drawing yet, so the old fingerprint must not vouch for it.
    memoria.fingerprint.reset();
  }
  result.reused = reusable;

  // The remembered hashes and coordinates move on only here, so the differences are counted from
  // the last call made with debugging on.
  if (debug) {
    const std::string changed =
        segmentos_cambiados(nivora_raster::huella::huella_por_tramo(scene.encoding()), memoria.segment_hashes);
    std::vector<float> coords = nivora_raster::huella::coords_de_paths(scene.encoding());
    const std::string differences = coordenadas_cambiadas(coords, memoria.coords);
    memoria.coords = std::move(coords);
    nivora_hal::aviso::escribir("[over] {} scratch {}x{} reusa={} cambió: {} | {}", reusable ? "ACIERTO" : "falla  ",
                                sw, sh, scratch_reused, changed, differences);
  }
  INVARIANT(memoria.scratch.has_value(), "scratch recién puesta");
  result.prepare_us = us_since(prepare);

  if (!reusable) {
    const auto raster = Clock::now();
    auto drawn = renderer.render_to_view(gpu, scene, memoria.scratch->view, sw, sh, {0, 0, 0, 0});
    if (drawn) {
      // Stored only after a successful draw, since it promises that the scratch holds this scene.
      memoria.fingerprint = fingerprint;
    } else {
      aviso_error("render over-layer error: " + drawn.error().display());
      // Forgetting the fingerprint makes the next call rasterise again even if the scene has not
      // changed.
      memoria.fingerprint.reset();
    }
    result.raster_us = us_since(raster);
  }
  // The position comes from this call's crop, also when the pixels are reused.
  compositor.composite_rect(gpu.device, gpu.queue, encoder, target, memoria.scratch->view,
                            nivora_hal::PixelRect{crop.x, crop.y, crop.width, crop.height}, width, height);
  result.composited = true;
  return result;
}

}  // namespace nivora_ui::eventloop::over
