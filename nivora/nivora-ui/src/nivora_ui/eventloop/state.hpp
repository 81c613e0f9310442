// PrimaryState (RuntimeState<A> to an application's code): everything that
// hangs on the primary window while the application is resumed: the window
// and its GPU stack, the model (erased, in its box), the
// layout trees, caches and animation registries of the frame, the
// accessibility adapter and the input state. Created by the resume, dropped
// by a suspend (which parks the model first). UI thread only.
//
// Members are destroyed in reverse order of declaration: what depends on the
// GPU device (compositors, rasteriser, surface) goes before the device, and
// the window, which the surface shares, goes last.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "nivora_compositor/anim/implicit.hpp"
#include "nivora_compositor/anim/size.hpp"
#include "nivora_compositor/hero/hero.hpp"
#include "nivora_compositor/render/cache.hpp"
#include "nivora_compositor/render/memo.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_compositor/ripple/ripple.hpp"
#include "nivora_compositor/sugerencia.hpp"
#include "nivora_entrada/modifiers.hpp"
#include "nivora_hal/hal.hpp"
#include "nivora_hal/passes.hpp"
#include "nivora_hal/surface.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "nivora_layout/layout_tree.hpp"
#include "nivora_raster/renderer.hpp"
#include "nivora_text/typesetter.hpp"
#include "nivora_ui/a11y_adapter.hpp"
#include "nivora_ui/eventloop/gestos.hpp"
#include "nivora_ui/eventloop/hit_cache.hpp"
#include "nivora_ui/eventloop/render_cache.hpp"
#include "nivora_ui/model_box.hpp"
#include "nivora_ui/runtime.hpp"
#include "plat/gpu/gpu.hpp"
#include "plat/scene/recording.hpp"
#include "plat/window/toplevel.hpp"

namespace nivora_ui {

// The offscreen target of the over layers, made by the redraw.
struct OverScratch {
  plat::gpu::Texture texture;
  plat::gpu::TextureView view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The GPU objects a resume creates for the primary window, in the order it
// creates them.
struct GpuStack {
  nivora_hal::Hal gpu;
  nivora_hal::WindowSurface surface;
  nivora_raster::Renderer renderer;
  nivora_hal::OverlayCompositor overlay;
  nivora_hal::BlurCompositor blur;
  nivora_hal::ColorFilterCompositor color_filter;
};

struct PrimaryState {
  PrimaryState(std::shared_ptr<plat::window::Window> window_, GpuStack stack, std::shared_ptr<A11yAdapter> adapter,
               ModelBox model_, bool with_boundaries)
      : window(std::move(window_)),
        gpu(std::move(stack.gpu)),
        surface(std::move(stack.surface)),
        renderer(std::move(stack.renderer)),
        overlay(std::move(stack.overlay)),
        blur(std::move(stack.blur)),
        color_filter(std::move(stack.color_filter)),
        model(std::move(model_)),
        a11y(std::move(adapter)) {
    if (with_boundaries) boundaries.emplace();
  }
  PrimaryState(const PrimaryState&) = delete;
  PrimaryState& operator=(const PrimaryState&) = delete;

  // Drops the render cache, keeping its main tree and layout for the next
  // incremental mount and layout; the next redraw takes the full path.
  void invalidar_render() {
    if (!render_cache) return;
    RenderCache cache = std::move(*render_cache);
    render_cache.reset();
    previous_mounted = std::move(cache.mounted);
    previous_layout = std::move(cache.layout);
  }

  // Fields that own resources.
  std::shared_ptr<plat::window::Window> window;
  nivora_hal::Hal gpu;
  nivora_hal::WindowSurface surface;
  nivora_raster::Renderer renderer;
  plat::scene::Scene scene;
  nivora_hal::OverlayCompositor overlay;
  std::optional<OverScratch> over_scratch;
  std::optional<std::uint64_t> over_fingerprint;
  std::array<std::uint64_t, 6> over_segment_hashes{};
  std::vector<float> over_coords;
  nivora_hal::BlurCompositor blur;
  nivora_hal::ColorFilterCompositor color_filter;
  ModelBox model;  // empty only while `update` runs
  nivora_text::Typesetter typesetter;
  nivora_layout::LayoutTree layout;
  nivora_layout::LayoutTree overlay_layout;
  std::optional<nivora_compositor::render::retenido::RetainedLayout> retained;
  nivora_compositor::render::memo::MemoRegistry memos;
  std::optional<RenderCache> render_cache;
  std::optional<nivora_compositor::render::montaje::Mounted> previous_mounted;
  std::optional<nivora_layout::ComputedLayout> previous_layout;
  std::optional<DragState> drag;
  nivora_compositor::anim::AnimRegistry anims;
  nivora_compositor::anim::SizeAnimRegistry size_anims;
  nivora_compositor::hero::HeroRegistry heroes;
  std::shared_ptr<A11yAdapter> a11y;
  nivora_compositor::ripple::RippleRegistry ripples;
  nivora_compositor::render::cache::RepaintCache repaint_cache;
  std::optional<nivora_compositor::sugerencia::DetectorBoundaries> boundaries;
  std::optional<PendingLongPress> pending_long_press;
  std::optional<PendingClick> pending_click;
  std::optional<HeldKey> held_key;

  // Plain fields.
  std::optional<std::uint64_t> focus;
  nivora_entrada::Modifiers modifiers;
  bool repeat_armed = false;
  bool platform_repeats = false;
  bool gpu_rebuild_pending = false;
  std::array<std::uint8_t, 16> a11y_tree_id{};
  std::optional<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>> last_fingerprint;
  std::pair<std::uint32_t, std::uint32_t> last_frame_size{0, 0};
  bool last_frame_animating = false;
  bool last_frame_rippling = false;
  bool last_frame_overlay = false;
  std::optional<bool> last_frame_gpu_work;
  std::uint32_t acquire_failures = 0;
  std::pair<double, double> pointer{0, 0};
  std::optional<std::size_t> hover;
  // The window cursor the hover last set: setting the one shown again would
  // cost a trip to the display server on every move across nodes of one
  // cursor.
  std::optional<nivora_compositor::view::CursorKind> cursor;
  std::optional<std::pair<float, float>> pending_wheel;
  std::optional<LastTap> last_tap;
  std::optional<TextSelection> selection;
};

}  // namespace nivora_ui
