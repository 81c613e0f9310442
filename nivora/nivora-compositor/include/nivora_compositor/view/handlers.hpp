// The closure kinds a view can carry, in their untyped form: messages come
// back as AnyMsg, views built by closures as untyped nodes. View<Msg> wraps
// typed closures into these; the runtime casts results back to Msg.
//
// Positions and sizes are f32 window pixels; "local" positions are relative
// to the node's rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "nivora_compositor/view/message.hpp"
#include "nivora_compositor/view/shared_fn.hpp"

namespace plat::scene {
class Scene;
}
namespace nivora_text {
class Typesetter;
}
// The GPU layer's objects handed to direct GPU painters.
namespace plat::gpu {
class Device;
class Queue;
class CommandEncoder;
class TextureView;
}  // namespace plat::gpu

namespace nivora_compositor::view {

struct Node;
struct NodeDeleter {
  void operator()(Node* node) const noexcept;
};
// An untyped view node, owned.
using NodePtr = std::unique_ptr<Node, NodeDeleter>;

using OptMsg = std::optional<AnyMsg>;

// (local x, local y, width, height) → message: on_click_at and the other
// position-taking handlers.
using PositionFn = SharedFn<OptMsg(float, float, float, float)>;
// (x, y, width, height) in window coordinates → message: on_click_screen,
// on_right_click_screen.
using ScreenRectFn = SharedFn<OptMsg(float, float, float, float)>;
// (dx, dy) → message: on_scroll.
using ScrollFn = SharedFn<OptMsg(float, float)>;
// What a scroll handler did not consume.
struct ScrollRest {
  OptMsg msg;
  float rest_dx = 0;
  float rest_dy = 0;
};
// (dx, dy) → (message, rest dx, rest dy): on_scroll_rest.
using ScrollRestFn = SharedFn<ScrollRest(float, float)>;
// (phase, value, local x, local y) → message: on_scale (value = factor),
// on_rotate (value = angle).
using GestureFn = SharedFn<OptMsg(std::uint8_t, float, float, float)>;
// (end, dx, dy) → message: on_drag.
using DragFn = SharedFn<OptMsg(bool, float, float)>;
// (end, dx, dy, origin x, origin y) → message: draggable_at; the origin is
// the press point relative to the node.
using DragAtFn = SharedFn<OptMsg(bool, float, float, float, float)>;
// (end, dx, dy, vx, vy) → message: on_fling; velocity in pixels per second,
// 0 before the end call.
using FlingFn = SharedFn<OptMsg(bool, float, float, float, float)>;
// (payload) → message: on_drop.
using DropFn = SharedFn<OptMsg(std::uint64_t)>;
// (scene, typesetter, x, y, w, h): painter and paint_over.
using PainterFn = SharedFn<void(plat::scene::Scene&, nivora_text::Typesetter&, float, float, float, float)>;
// (device, queue, encoder, target view, x, y, w, h, target width, target
// height): paint_gpu.
using GpuPainterFn = SharedFn<void(plat::gpu::Device&, plat::gpu::Queue&, plat::gpu::CommandEncoder&,
                                   const plat::gpu::TextureView&, float, float, float, float, std::uint32_t,
                                   std::uint32_t)>;
// (width, height) → content: layout_builder.
using LayoutBuilderFn = SharedFn<NodePtr(float, float)>;
// () → content: the builder of a memoised subtree.
using MemoBuilderFn = SharedFn<NodePtr()>;

}  // namespace nivora_compositor::view
