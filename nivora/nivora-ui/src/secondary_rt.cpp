// Secondary windows as the runtime handles their commands and events.
//
// A secondary window draws on the primary window's GPU device and rasteriser
// with a plain pipeline: its view (the contract gives it no content: an
// empty view) is mounted and laid out afresh at every render, painted whole
// and presented, with no render cache, animation, effect pass, over layer,
// overlay or accessibility export. Its input follows a reduced copy of the
// primary window's rules (no focus traversal, copy shortcut, key repeat,
// double-tap wait or zoom), and every message it produces goes to the one
// model through `dispatch_model`. A lost device in its surface asks for the
// primary window's GPU stack rebuild. UI thread only.
#include <algorithm>
#include <cmath>

#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/helpers.hpp"
#include "nivora_ui/eventloop/hit_cache.hpp"
#include "nivora_ui/eventloop/input.hpp"
#include "nivora_ui/eventloop/redraw.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui::eventloop {

// The command's id is the key of a secondary window. If it is already open, the window just gets
// the focus, and the title and size in the command are ignored. Otherwise the window and its
// surface are created in turn, and the entry joins `secondaries` only once both exist, so a
// failure leaves the list as it was.
void RuntimeCore::open_secondary(Loop& loop, evento::OpenWindow command) {
  const auto open = std::find_if(secondaries.begin(), secondaries.end(),
                                 [&](const SecondaryState& s) { return s.id == command.id; });
  if (open != secondaries.end()) {
    open->window->focus_window();
    return;
  }
  // The surface is created on the primary window's GPU, so without a primary state nothing can be
  // opened.
  if (!state) return;
  plat::window::WindowOptions options;
  options.title = std::move(command.title);
  options.width = command.width;
  options.height = command.height;
  auto window = loop.create_window(options);
  if (!window) {
    nivora_hal::aviso::escribir("open_window: no pude crear la ventana: {}", to_string(window.error()));
    return;
  }
  auto surface = nivora_hal::WindowSurface::create(state->gpu, *window);
  if (!surface) {
    nivora_hal::aviso::escribir("open_window: no pude crear la surface: {}", surface.error().display());
    return;  // the window goes with this scope
  }
  SecondaryState secondary{.window = *std::move(window),
                           .id = command.id,
                           .surface = *std::move(surface),
                           .typesetter = std::make_unique<nivora_text::Typesetter>(),
                           .layout = std::make_unique<nivora_layout::LayoutTree>()};
  // Nothing is drawn here: the redraw event that follows reaches handle_secondary_event, which
  // renders. The request has to precede push_back, because that call moves the window out of
  // `secondary`.
  secondary.window->request_redraw();
  secondaries.push_back(std::move(secondary));
}

// An unknown id is ignored. Erasing shifts the later windows down by one, so an index or reference
// taken before this call must not be used after it.
void RuntimeCore::close_secondary(std::uint64_t id) {
  const auto open =
      std::find_if(secondaries.begin(), secondaries.end(), [id](const SecondaryState& s) { return s.id == id; });
  if (open != secondaries.end()) secondaries.erase(open);
}

// Draws one frame in order: acquire the frame, lay out at its size, find what is under the
// pointer, paint the scene, add the GPU layer, present, and keep the tree for input. Acquiring
// first means that a frame that can't be had costs no layout or painting.
void RuntimeCore::render_secondary(std::size_t index) {
  namespace render = nivora_compositor::render;
  INVARIANT(index < secondaries.size(), "índice de ventana secundaria");
  if (!state) return;
  PrimaryState& st = *state;
  INVARIANT(st.model.has_value(), "model");
  SecondaryState& sec = secondaries[index];
  // The contract gives a secondary window no content: an empty view.
  nivora_compositor::view::NodePtr view = nivora_compositor::view::make_node();

  auto frame = sec.surface.acquire();
  if (!frame) {
    using Kind = nivora_hal::SurfaceError::Kind;
    // An occluded window drops the frame and asks for no redraw, which would only repeat the
    // failure while it stays hidden.
    if (frame.error().kind == Kind::Occluded) return;
    // The device is shared, so it can't be replaced from here. The flag is left for the primary
    // window, whose redraw is requested along with this window's own, so both get drawn again.
    if (frame.error().kind == Kind::DeviceLost) {
      sec.window->request_redraw();
      st.gpu_rebuild_pending = true;
      st.window->request_redraw();
      return;
    }
    // For the other errors the surface is configured again at its current size, and the redraw
    // request makes the next attempt.
    sec.surface.resize(sec.surface.config().width, sec.surface.config().height);
    sec.window->request_redraw();
    return;
  }
  // Layout and painting use the size of the acquired frame rather than the last size the window
  // reported, so the picture fits its target.
  const std::uint32_t width = frame->width;
  const std::uint32_t height = frame->height;

  // The layout tree is kept between renders, so the nodes of the previous one have to go before
  // the view is mounted again.
  sec.layout->clear();
  auto montado = redraw::montar_y_medir(*sec.layout, std::move(view), *sec.typesetter,
                                                   static_cast<float>(width), static_cast<float>(height),
                                                   std::nullopt, "layout secundario");
  // Hover is looked up again in the tree just mounted: node indices belong to one mount, so those
  // found in the previous tree can't be carried over.
  const float px = static_cast<float>(sec.pointer.first);
  const float py = static_cast<float>(sec.pointer.second);
  const auto hover = render::hit::hit_test_pred(montado.mounted, montado.layout, px, py, render::hit::IsHoverTarget{});
  // Drop targets are looked up only during a drag that carries a payload; a plain drag highlights
  // none.
  const auto drop_hover =
      sec.drag && sec.drag->payload
          ? render::hit::hit_test_pred(montado.mounted, montado.layout, px, py, render::hit::IsDropTarget{})
          : std::nullopt;

  sec.scene.reset();
  plat::geom::Affine transform;
  render::rango::paint_range(sec.scene, montado.mounted, montado.layout, *sec.typesetter, hover, drop_hover, 0,
                             montado.mounted.nodes.size(), transform);
  // A failed render is reported but doesn't end the function: the frame is still presented and the
  // tree is still kept for input.
  if (auto drawn = st.renderer.render(st.gpu, sec.scene, *frame, redraw::kFondo); !drawn)
    nivora_hal::aviso::escribir("render secundario error: {}", drawn.error().display());

  auto encoder = st.gpu.device.create_command_encoder("nivora-ui-sec-gpu");
  // Comes after the scene has been rendered and draws to the same target. The encoder is submitted
  // only when paint_gpu returns true.
  if (render::capas::paint_gpu(montado.mounted, montado.layout, st.gpu.device, st.gpu.queue, encoder, frame->target,
                               width, height))
    st.gpu.queue.submit(encoder.finish());

  notificar_present(*sec.window);
  sec.surface.present(std::move(*frame), st.gpu);
  // Has to come last, since it moves out the tree and layout that the steps above read. Input is
  // then hit-tested against the frame last presented; before the first one `rendered` is empty,
  // and presses and wheel turns do nothing.
  sec.rendered.emplace(std::move(montado.mounted), std::move(montado.layout));
}

// The message goes first so that the render follows the updated model. The index is checked again
// after the dispatch, and the render is skipped if it no longer names a window.
void RuntimeCore::dispatch_and_render_secondary(std::size_t index, AnyMsg msg) {
  dispatch_model(std::move(msg));
  if (index < secondaries.size()) render_secondary(index);
}

// Routes one window event. `index` must name an open window, and `sec` refers into the vector, so
// it is good only until an entry is added or erased.
void RuntimeCore::handle_secondary_event(Loop& loop, std::size_t index, plat::window::WindowEvent event) {
  namespace ev = plat::window::ev;
  namespace hit = nivora_compositor::render::hit;
  SecondaryState& sec = secondaries[index];
  const auto dispatch = [&](AnyMsg msg) { dispatch_model(std::move(msg)); };
  std::visit(
      [&]<class E>(E&& e) {
        using T = std::remove_cvref_t<E>;
        if constexpr (std::is_same_v<T, ev::Resized>) {
          // The surface takes the new size before the render, because the frame it hands out sets
          // the layout size.
          sec.surface.resize(e.width, e.height);
          render_secondary(index);
        } else if constexpr (std::is_same_v<T, ev::ScaleFactorChanged> || std::is_same_v<T, ev::RedrawRequested>) {
          render_secondary(index);
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          // Closing sends the model no message. The erase destroys the entry that `sec` refers to,
          // so nothing may use `sec` afterwards in this event.
          if (state) INVARIANT(state->model.has_value(), "model");
          secondaries.erase(secondaries.begin() + static_cast<std::ptrdiff_t>(index));
        } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
          // Kept for later: key events take their modifiers from here, not from the key event
          // itself.
          sec.modifiers = {.shift = e.state.shift, .ctrl = e.state.control, .alt = e.state.alt, .meta = e.state.logo};
        } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
          if (!state) return;
          INVARIANT(state->model.has_value(), "model");
          // Releases and platform repeats reach on_key as well, told apart by their flags, so the
          // application has to test `released` if it wants presses only.
          const KeyEvent key{.key = tecla_de_ventana(e),
                             .text = e.text,
                             .modifiers = sec.modifiers,
                             .released = e.state == plat::window::ElementState::Released,
                             .repeat = e.repeat};
          if (auto msg = app.on_key(state->model, key)) dispatch_and_render_secondary(index, std::move(*msg));
        } else if constexpr (std::is_same_v<T, ev::CursorMoved>) {
          secondary_pointer_moved(loop, index, e.x, e.y);
        } else if constexpr (std::is_same_v<T, ev::MouseWheel>) {
          // The wheel acts at the last pointer position stored by secondary_pointer_moved, and on
          // the tree of the last frame.
          if (!sec.rendered) return;
          const auto [dx, dy] = input::convertir_rueda(e.delta);
          const auto& [mounted, layout] = *sec.rendered;
          const float x = static_cast<float>(sec.pointer.first);
          const float y = static_cast<float>(sec.pointer.second);
          const auto chain = hit::hit_test_scroll_chain(mounted, layout, x, y);
          // The range expression is evaluated once, before the first pass. The body must not read
          // `mounted` or `layout`, because render_secondary replaces the `rendered` they refer to.
          for (auto& msg : hit::consume_scroll_chain(mounted, chain, dx, dy)) {
            dispatch(std::move(msg));
            render_secondary(index);
          }
        } else if constexpr (std::is_same_v<T, ev::MouseInput>) {
          if (e.button != plat::window::MouseButton::Left) return;
          if (e.state == plat::window::ElementState::Pressed) secondary_left_press(index);
          else secondary_left_release(loop, index);
        }
      },
      std::move(event));
}

// Stores the position first, since the press, release, wheel and render code all read it from
// `sec.pointer`. Then either a drag in progress takes the motion whole, or hover and the
// pointer-move handler are worked out.
void RuntimeCore::secondary_pointer_moved(Loop& loop, std::size_t index, double x, double y) {
  namespace hit = nivora_compositor::render::hit;
  // NaN or infinity is dropped before it is stored, as it would spoil the later hit tests and drag
  // distances.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  SecondaryState& sec = secondaries[index];
  sec.pointer = {x, y};
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // While dragging, hover and pointer-move handlers are skipped. Each motion renders, with or
  // without a message, so that the drop highlight follows the pointer.
  if (sec.drag) {
    if (OptMsg msg = mover_arrastre(*sec.drag, x, y, loop.now()))
      dispatch_model(std::move(*msg));
    render_secondary(index);
    return;
  }
  const std::optional<std::size_t> hover =
      sec.rendered ? hit::hit_test_pred(sec.rendered->first, sec.rendered->second, fx, fy, hit::IsHoverTarget{})
                   : std::nullopt;
  const bool hover_changed = hover != sec.hover;
  sec.hover = hover;
  OptMsg msg;
  if (sec.rendered) {
    const auto& [mounted, layout] = *sec.rendered;
    if (const auto target = hit::hit_test_pred(mounted, layout, fx, fy, hit::IsPointerMoveTarget{})) {
      // The handler gets coordinates relative to its own node: with the node at x = 40 and the
      // pointer at 55 it receives 15, along with the node's width and height.
      if (const auto rect = layout.get(mounted.nodes[*target].layout_id))
        msg = mounted.nodes[*target].rare->on_pointer_move_at(fx - rect->x, fy - rect->y, rect->w, rect->h);
    }
  }
  // Dispatching a message already renders, so a change of hover needs its own render only when
  // there is no message. A motion with neither draws nothing.
  if (msg) dispatch_and_render_secondary(index, std::move(*msg));
  else if (hover_changed) render_secondary(index);
}

// Picks one gesture for the node under the pointer, in a fixed order: fling, positioned drag,
// plain drag, click. A node with several handlers gets the first that applies. Clicks act on the
// press itself, not on the release.
void RuntimeCore::secondary_left_press(std::size_t index) {
  SecondaryState& sec = secondaries[index];
  if (!sec.rendered) return;
  const float x = static_cast<float>(sec.pointer.first);
  const float y = static_cast<float>(sec.pointer.second);
  auto click = input::lookup_click_hit(sec.rendered->first, sec.rendered->second, x, y);
  if (!click) return;
  // Without a rect the zero one stands in and the offsets equal the window coordinates. The
  // branches that use them test `click->rect` first, so handlers never see such offsets.
  const auto rect = click->rect.value_or(nivora_layout::Rect{});
  const float ox = x - rect.x;
  const float oy = y - rect.y;
  if (click->on_fling) {
    sec.drag = DragState{click->drag_payload, {}, DragState::Fling{click->on_fling}, sec.pointer};
  } else if (click->draggable_at && click->rect) {
    // Updating the model never changes the window list (commands arrive as
    // later events): `sec` stays valid.
    if (click->on_click_at)
      if (auto msg = click->on_click_at(ox, oy, rect.w, rect.h)) dispatch_model(std::move(*msg));
    sec.drag = DragState{click->drag_payload, {}, DragState::At{click->draggable_at, ox, oy}, sec.pointer};
  } else if (click->on_drag) {
    sec.drag = DragState{click->drag_payload, {}, DragState::Plain{click->on_drag}, sec.pointer};
  } else {
    // A positioned click wins over the fixed message when there is a rect. The return below skips
    // the final render, since dispatching has already drawn and a click without a message changes
    // nothing.
    OptMsg msg = click->on_click_at && click->rect ? click->on_click_at(ox, oy, rect.w, rect.h) : click->on_click;
    if (msg) dispatch_and_render_secondary(index, std::move(*msg));
    return;
  }
  render_secondary(index);
}

// Ends a drag; a release without one does nothing. The drop target is told first and the dragged
// node's own end comes second, so the model sees the drop before the end of the gesture.
void RuntimeCore::secondary_left_release(Loop& loop, std::size_t index) {
  namespace hit = nivora_compositor::render::hit;
  SecondaryState& sec = secondaries[index];
  if (!sec.drag) return;
  DragState drag = std::move(*sec.drag);
  // Cleared before any message is dispatched, so the render at the end no longer looks for a drop
  // target.
  sec.drag.reset();
  if (drag.payload && sec.rendered) {
    const auto& [mounted, layout] = *sec.rendered;
    const float x = static_cast<float>(sec.pointer.first);
    const float y = static_cast<float>(sec.pointer.second);
    if (const auto target = hit::hit_test_pred(mounted, layout, x, y, hit::IsDropTarget{})) {
      const auto on_drop = mounted.nodes[*target].rare->on_drop;
      if (auto msg = on_drop(*drag.payload)) dispatch_model(std::move(*msg));
    }
  }
  // The speed is computed from the stored samples and the time of release, so it also reflects a
  // pause before letting go.
  if (auto msg = terminar_arrastre(drag, compute_drag_velocity(drag.samples, loop.now())))
    dispatch_model(std::move(*msg));
  // One render covers the drop and the end message together. It runs even when neither was
  // produced, to clear the drop highlight.
  render_secondary(index);
}

}  // namespace nivora_ui::eventloop
