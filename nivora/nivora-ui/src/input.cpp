/*
 * Routes window events to the app's handlers through the render cache, which tells what lies under
 * the pointer. An event finds its target there, the target's handler yields a message, and the
 * message updates the model. Many updates drop the cache, so steps test for it again or rebuild it
 * from the model without painting. A press can leave a click, a long press, a selection or a drag
 * pending in the shared state; later moves extend or cancel them, and the release or a loss of
 * focus closes the drag.
 */
#include "nivora_ui/eventloop/input.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_entrada/rueda.hpp"
#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/entorno.hpp"
#include "nivora_ui/eventloop/helpers.hpp"
#include "nivora_ui/eventloop/redraw.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "nivora_ui/eventloop/timers.hpp"
#include "nivora_ui/eventloop/vigia.hpp"

namespace nivora_ui::eventloop::input {

bool click_diag_enabled() {
  // Settled on the first call and kept for the life of the process.
  static const bool activa = variable_puesta("MEDIA_CLICK_DIAG");
  return activa;
}

std::string_view nombre_cursor(nivora_compositor::view::CursorKind kind) {
  // Indexed by the enum's numeric value, so the order here must follow CursorKind. A value past
  // the end gives the default cursor.
  static constexpr std::array<std::string_view, 19> kNombres{
      "default",   "pointer",    "text",       "crosshair",   "move",        "grab",    "grabbing",
      "not-allowed", "wait",     "progress",   "help",        "col-resize",  "row-resize", "ew-resize",
      "ns-resize", "nesw-resize", "nwse-resize", "zoom-in",   "zoom-out"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNombres.size() ? kNombres[index] : std::string_view("default");
}

namespace {
// Turns NaN and infinities into zero, so a broken wheel delta cannot spread into sums and scroll
// offsets.
float finito(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

// Brings both kinds of wheel delta to lines, with y flipped from the platform's sign. One line of
// y 1 gives dy -1; with the natural setting both axes flip again and it gives 1. Wheels and
// touchpads have separate settings.
std::pair<float, float> convertir_rueda(const std::variant<plat::window::LineDelta, plat::window::PixelDelta>& delta) {
  const auto [raton_natural, touchpad_natural] = nivora_entrada::politica_rueda();
  float dx = 0, dy = 0;
  bool natural = false;
  if (const auto* lines = std::get_if<plat::window::LineDelta>(&delta)) {
    dx = lines->x;
    dy = -lines->y;
    natural = raton_natural;
  } else {
    const auto& pixels = std::get<plat::window::PixelDelta>(delta);
    // Pixel deltas are divided down to lines, so later code handles a single unit.
    dx = static_cast<float>(pixels.x) / kPixelesPorLinea;
    dy = -static_cast<float>(pixels.y) / kPixelesPorLinea;
    natural = touchpad_natural;
  }
  if (natural) {
    dx = -dx;
    dy = -dy;
  }
  return {finito(dx), finito(dy)};
}

std::uint8_t numero_fase(plat::window::TouchPhase phase) {
  // Start is 0, movement 1, and every other phase 2, so an interrupted gesture closes like a
  // finished one.
  switch (phase) {
    case plat::window::TouchPhase::Started:
      return 0;
    case plat::window::TouchPhase::Moved:
      return 1;
    default:
      return 2;
  }
}

// The delta is relative to 1: 0.25 while moving becomes a factor of 1.25. Other phases, and deltas
// that are not finite, give the neutral factor 1.
float valor_pellizco(plat::window::TouchPhase phase, double delta) {
  if (phase == plat::window::TouchPhase::Moved && std::isfinite(delta)) return static_cast<float>(1 + delta);
  return 1.0f;
}

// Converts degrees to radians, so 90 gives about 1.5708. Outside movement the turn is 0, which
// leaves an accumulated angle unchanged.
float valor_giro(plat::window::TouchPhase phase, float degrees) {
  if (phase == plat::window::TouchPhase::Moved && std::isfinite(degrees)) return degrees * 0.017453292f;
  return 0.0f;
}

// Only logs. It repeats the click question by itself, so it costs an extra walk and runs just when
// the diagnostic is on.
void trazar_clic(const RenderCache& cache, float x, float y, bool rebuilt) {
  namespace hit = nivora_compositor::render::hit;
  nivora_hal::aviso::escribir("[click-diag] handle_left_press cursor=({},{}) cache={}", x, y,
                              rebuilt ? "frío→reconstruido" : "vigente");
  const Arbol arbol = arbol_de(cache);
  const auto target = hit::hit_test_pred(arbol.mounted, arbol.layout, x, y, hit::IsClickTarget{});
  if (!target) {
    nivora_hal::aviso::escribir("[click-diag] cursor=({},{}) sin hit", x, y);
  } else {
    const auto& node = arbol.mounted.nodes[*target];
    const auto rect = arbol.layout.get(node.layout_id);
    const std::string forma =
        rect ? fmt::format("Some(Rect {{ x: {}, y: {}, w: {}, h: {} }})", rect->x, rect->y, rect->w, rect->h) : "None";
    nivora_hal::aviso::escribir(
        "[click-diag] cursor=({},{}) GANA idx={} rect={} on_click={} on_click_screen={} over_layer={}", x, y, *target,
        forma, node.on_click.has_value(), node.rare.has_value() && static_cast<bool>(node.rare->on_click_screen),
        node.over_layer);
  }
  // Lists every over-layer node that contains the point, not just the winner, to show what was
  // competing for the click.
  for (std::size_t i = 0; i < arbol.mounted.nodes.size(); ++i) {
    const auto& node = arbol.mounted.nodes[i];
    if (!node.over_layer) continue;
    const auto r = arbol.layout.get(node.layout_id);
    // The rectangle is half open: a point on the left or top edge is inside, one on the right or
    // bottom edge is outside.
    if (!r || !(x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h)) continue;
    nivora_hal::aviso::escribir("[click-diag]   over idx={} subtree_end={} rect=({},{},{},{}) → contiene el cursor", i,
                                node.subtree_end, r->x, r->y, r->w, r->h);
  }
}

// Rebuilds the render cache from the model at the surface size, without
// painting: the main view mounted freshly against the previous tree and laid
// out, the overlay mounted beside it.
void build_hit_cache(PrimaryState& st, const AppCalls& app) {
  namespace render = nivora_compositor::render;
  INVARIANT(st.model.has_value(), "model");
  const float w = static_cast<float>(st.surface.config().width);
  const float h = static_cast<float>(st.surface.config().height);
  NodePtr view = helpers::resolve_layout_builders(app, st.model, w, h, st.typesetter);
  auto overlay_view = vigia::aplicar_view_overlay(app, st.model);
  // Moving from an optional leaves it engaged, so the reset below is what marks the previous tree
  // as used up.
  std::optional<render::montaje::Mounted> previous = std::move(st.previous_mounted);
  st.previous_mounted.reset();
  nivora_layout::LayoutTree tree;
  render::retenido::Remount remount =
      render::retenido::mount_incremental_reciclando(tree, std::move(view), std::nullopt, std::move(previous));
  render::montaje::Mounted mounted = std::move(remount.mounted);
  // Measures leaves from this mounted tree, so the layout has to be computed before the tree is
  // moved into the cache.
  const render::montaje::LeafMeasure measure(st.typesetter, mounted);
  auto computed = tree.compute_with_measure_reciclando(mounted.root, w, h, measure, std::nullopt);
  INVARIANT(computed.has_value(), "layout");
  RenderCache cache{.drop_hover = std::nullopt, .overlay = std::nullopt, .mounted = std::move(mounted),
                    .layout = *std::move(computed)};
  if (overlay_view) {
    nivora_layout::LayoutTree overlay_tree;
    auto montado = redraw::montar_y_medir(overlay_tree, std::move(*overlay_view), st.typesetter, w, h,
                                          std::nullopt, "layout overlay");
    // Asks for the hover target at the current pointer. The walk also builds the overlay's index,
    // which is kept below for later questions.
    RespuestasDeCuadro hits =
        preguntar_al_cuadro(montado.mounted, montado.layout, static_cast<float>(st.pointer.first),
                            static_cast<float>(st.pointer.second), {render::hit::HitQuestion::Hover});
    cache.overlay = OverlayCache{.hover = hits.answers[render::hit::HitQuestion::Hover],
                                 .mounted = std::move(montado.mounted),
                                 .layout = std::move(montado.layout),
                                 .hit_index = std::move(hits.hit_index)};
  }
  // Empties the slot first, so the new cache is constructed in it and not assigned over the old
  // one.
  st.render_cache.reset();
  st.render_cache = std::move(cache);
  st.last_frame_gpu_work.reset();
}

// Applies `msg` without dropping the render cache: drags keep their hit
// data, and a release drops the cache once after all its messages.
void aplicar_conservando(PrimaryState& st, AnyMsg msg, const AppCalls& app) {
  INVARIANT(st.model.has_value(), "model");
  vigia::aplicar_update(st.model, std::move(msg), app);
}

// Zoom with Ctrl over a pinch target, else scroll along the chain under the
// pointer. Called only while the render cache exists.
void process_wheel(PrimaryState& st, const AppCalls& app, float dx, float dy) {
  namespace hit = nivora_compositor::render::hit;
  if (!st.render_cache) return;
  const float x = static_cast<float>(st.pointer.first);
  const float y = static_cast<float>(st.pointer.second);
  if (st.modifiers.ctrl) {
    // Ctrl without a pinch target under the pointer does not swallow the wheel: it goes on to
    // scroll.
    if (auto target = helpers::scale_hit_from_cache(*st.render_cache, x, y)) {
      // Each line scales by 1.1: dy -1 gives 1.1 and dy 1 gives about 0.909, so equal steps in and
      // out cancel. It is sent as phase 1, the number used for a moving pinch.
      const float factor = std::pow(1.1f, -dy);
      if (auto msg = target->handler(1, factor, target->x, target->y)) aplicar_mensaje(st, std::move(*msg), app);
      return;
    }
  }
  const Arbol arbol = arbol_de(*st.render_cache);
  const auto chain =
      hit::hit_test_scroll_chain(arbol.mounted, arbol.layout, x, y, arbol.hit_index.of(arbol.mounted, arbol.layout));
  // All messages are worked out from one tree before the first is applied. The cache is dropped
  // only after the last.
  auto messages = hit::consume_scroll_chain(arbol.mounted, chain, dx, dy);
  if (messages.empty()) return;
  for (auto& msg : messages) aplicar_conservando(st, std::move(msg), app);
  st.invalidar_render();
  st.window->request_redraw();
}

// Takes the stored sum out before using it, so it is spent once. process_wheel discards it if
// there is still no cache, hence a cache should exist by now.
void procesar_rueda_pendiente(PrimaryState& st, const AppCalls& app) {
  if (!st.pending_wheel) return;
  const auto [dx, dy] = *st.pending_wheel;
  st.pending_wheel.reset();
  process_wheel(st, app, dx, dy);
}

}  // namespace nivora_ui::eventloop::input

namespace nivora_ui::eventloop {

void RuntimeCore::handle_input_event(Loop& loop, plat::window::WindowEvent event) {
  namespace ev = plat::window::ev;
  
  // Without state there is no window or model to act on, so the event is dropped.
  if (!state) return;
  PrimaryState& st = *state;
  std::visit(
      [&]<class E>(E&& e) {
        using T = std::remove_cvref_t<E>;
        if constexpr (std::is_same_v<T, ev::Resized>) {
          // A new size makes the next frame a whole one: rasterised whole
          // (the kept raster's damage belongs to the old size), uploaded whole
          // into the new targets and presented whole.
          const auto before = std::pair{st.surface.config().width, st.surface.config().height};
          st.surface.resize(e.width, e.height);
          if (before != std::pair{st.surface.config().width, st.surface.config().height}) st.renderer.olvidar_cambios();
          st.window->request_redraw();
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          loop.exit();
        } else if constexpr (std::is_same_v<T, ev::DroppedFile>) {
          INVARIANT(st.model.has_value(), "model");
          // The app may answer with no message, and then the model stays untouched.
          if (auto msg = app.on_file_drop(st.model, std::move(e.path))) aplicar_mensaje(st, std::move(*msg), app);
        } else if constexpr (std::is_same_v<T, ev::Focused>) {
          if (!e.focused) {
            // The keys held in the window are let go where it cannot see:
            // their synthetic repeat must not outlive the focus.
            st.held_key.reset();
            end_drag_on_focus_loss();
          }
        } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
          st.modifiers = {.shift = e.state.shift, .ctrl = e.state.control, .alt = e.state.alt, .meta = e.state.logo};
        } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
          handle_keyboard_input(loop, std::move(e));
        } else if constexpr (std::is_same_v<T, ev::Ime>) {
          INVARIANT(st.model.has_value(), "model");
          if (auto msg = app.on_ime(st.model, ime_de_ventana(e.kind))) aplicar_mensaje(st, std::move(*msg), app);
        } else if constexpr (std::is_same_v<T, ev::CursorMoved>) {
          handle_cursor_moved(loop, e.x, e.y);
        } else if constexpr (std::is_same_v<T, ev::MouseWheel>) {
          const auto [dx, dy] = input::convertir_rueda(e.delta);
          if (st.render_cache) {
            input::process_wheel(st, app, dx, dy);
          } else {
            auto& pending = st.pending_wheel;
            // Without a cache there is nothing to scroll yet, so the deltas add up until
            // procesar_rueda_pendiente uses them: 1 and then 2 are kept as 3. The redraw request
            // brings the frame that makes a cache.
            pending = std::pair{(pending ? pending->first : 0.0f) + dx, (pending ? pending->second : 0.0f) + dy};
            st.window->request_redraw();
          }
        } else if constexpr (std::is_same_v<T, ev::MouseInput>) {
          using plat::window::ElementState;
          using plat::window::MouseButton;
          // Only the left button acts on release as well; the right and middle ones act on the
          // press alone.
          const bool pressed = e.state == ElementState::Pressed;
          if (e.button == MouseButton::Left) {
            if (pressed) handle_left_press(loop.now());
            else handle_left_release(loop.now());
          } else if (pressed && e.button == MouseButton::Right) {
            handle_right_press();
          } else if (pressed && e.button == MouseButton::Middle) {
            handle_middle_press();
          }
        } else if constexpr (std::is_same_v<T, ev::PinchGesture> || std::is_same_v<T, ev::RotationGesture>) {
          constexpr bool pinch = std::is_same_v<T, ev::PinchGesture>;
          const std::uint8_t phase = input::numero_fase(e.phase);
          const float value = pinch ? input::valor_pellizco(e.phase, e.delta) : input::valor_giro(e.phase, static_cast<float>(e.delta));
          // Unlike the wheel, a gesture step that arrives without a cache is lost, not stored.
          if (!st.render_cache) return;
          const float x = static_cast<float>(st.pointer.first);
          const float y = static_cast<float>(st.pointer.second);
          const auto target = pinch ? helpers::scale_hit_from_cache(*st.render_cache, x, y)
                                    : helpers::rotate_hit_from_cache(*st.render_cache, x, y);
          if (!target) return;
          if (auto msg = target->handler(phase, value, target->x, target->y)) aplicar_mensaje(st, std::move(*msg), app);
        } else if constexpr (std::is_same_v<T, ev::ScaleFactorChanged>) {
          st.window->request_redraw();
        }
      },
      std::move(event));
}

void RuntimeCore::handle_keyboard_input(Loop& loop, plat::window::ev::KeyboardInput e) {
  using nivora_entrada::TeclaNombrada;
  using plat::window::NamedKey;
  PrimaryState& st = *state;
  // Logged before any handling, so keys consumed below also appear.
  helpers::depurar_tecla(e, st.modifiers);
  const bool released = e.state == plat::window::ElementState::Released;

  // Synthetic repeat bookkeeping: the platform's own repeats, once seen,
  // switch the synthetic ones off for good.
  if (e.repeat) {
    // One real repeat is enough: the flag is not cleared here, and a synthetic repeat already
    // waiting is cancelled so that the two do not overlap.
    st.platform_repeats = true;
    st.held_key.reset();
  } else if (!released) {
    if (!st.platform_repeats) {
      bool repeatable = false;
      if (const auto* named = std::get_if<plat::window::key::Named>(&e.logical_key)) {
        const NamedKey k = named->key;
        repeatable = k == NamedKey::ArrowDown || k == NamedKey::ArrowLeft || k == NamedKey::ArrowRight ||
                     k == NamedKey::ArrowUp || k == NamedKey::Backspace || k == NamedKey::Delete;
      }
      // Keys that type text repeat too, but not while Ctrl, Alt or Meta is down, so a held
      // shortcut does not fire over and over.
      if (!repeatable) repeatable = e.text.has_value() && !st.modifiers.ctrl && !st.modifiers.alt && !st.modifiers.meta;
      if (repeatable) {
        // Keeps a copy of the event, because its text is moved out near the end of this function.
        // The time is when the first synthetic repeat falls due.
        st.held_key = HeldKey{loop.now() + kRetardoRepeticion, e};
        st.repeat_armed = false;
      } else {
        // Pressing a key that does not repeat also stops the one held before it.
        st.held_key.reset();
      }
    }
  } else if (st.held_key && eventloop::input::suelta(st.held_key->event, e)) {
    // Reached only when suelta matches the release to the held key, so the repeat is not ended by
    // an unrelated release.
    st.held_key.reset();
  }

  const nivora_entrada::Tecla key = tecla_de_ventana(e);
  if (!released) {
    const bool tab = key == TeclaNombrada::Tab;
    const bool copy = (st.modifiers.ctrl || st.modifiers.meta) && helpers::key_is_char(key, U'c') &&
                      st.selection.has_value();
    // Like a press, a key that acts on the tree must find it even when an
    // update (a tick, the previous key's message) dropped it and no frame has
    // been drawn since: rebuilt from the model, it is what the next frame shows.
    if ((tab || copy) && !st.render_cache) input::build_hit_cache(st, app);
    // Tab moves the keyboard focus through the main tree.
    if (tab) {
      const auto order = nivora_compositor::render::hit::focus_order(st.render_cache->mounted, st.render_cache->layout);
      // With nothing to focus, Tab goes on to the app as an ordinary key. Otherwise it is consumed
      // here and on_key does not see it.
      if (!order.empty()) {
        st.focus = nivora_compositor::render::hit::next_focus(order, st.focus, st.modifiers.shift);
        st.invalidar_render();
        st.window->request_redraw();
        return;
      }
    }
    // Ctrl or Meta with C copies the selected text.
    if (copy) {
      if (auto node = helpers::selectable_by_key(*st.render_cache, st.selection->key)) {
        const auto text = helpers::texto_seleccionado(*st.selection, node->spec);
        // With a stale range or an empty selection nothing is copied and the key continues to the
        // app, as it does when the selected node is gone.
        if (text && !text->empty()) {
          helpers::copy_to_clipboard(*text);
          return;
        }
      }
    }
  }

  // Releases reach the app as well, marked as such. The text is moved here, so nothing after this
  // may read it from e.
  KeyEvent event{.key = key, .text = std::move(e.text), .modifiers = st.modifiers, .released = released,
                 .repeat = e.repeat};
  INVARIANT(st.model.has_value(), "model");
  if (auto msg = app.on_key(st.model, event)) aplicar_mensaje(st, std::move(*msg), app);
}

void RuntimeCore::handle_cursor_moved(Loop& loop, double px, double py) {
  namespace hit = nivora_compositor::render::hit;
  
  
  // Rejected before it is stored, because presses, wheel steps and gestures all read st.pointer
  // later.
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  PrimaryState& st = *state;
  st.pointer = {px, py};
  const float x = static_cast<float>(px);
  const float y = static_cast<float>(py);

  // Extend a text selection being dragged, on the tree rebuilt if an update
  // dropped it: a move lost here would leave the selection short.
  if (st.selection && st.selection->dragging) {
    if (!st.render_cache) input::build_hit_cache(st, app);
    // If no node has the key any more, the selection stays as it was.
    if (auto node = helpers::selectable_by_key(*st.render_cache, st.selection->key)) {
      const auto laid = helpers::build_selectable_layout(st.typesetter, node->spec, node->rect.w);
      st.selection->selection = st.selection->selection.extend_to_point(laid, x - node->rect.x, y - node->rect.y);
      st.invalidar_render();
      st.window->request_redraw();
    }
  }

  // Distances are taken from the press point and not from the last move, so many small steps add
  // up and still cancel.
  const auto distance = [&](std::pair<double, double> p) { return std::hypot(px - p.first, py - p.second); };
  if (st.pending_long_press && distance(st.pending_long_press->point) > input::kToleranciaPulsacionLarga)
    st.pending_long_press.reset();
  // Drops a click still waiting for release or for its double-tap deadline once the pointer strays
  // too far, so a drag does not end in a click.
  if (st.pending_click && distance(st.pending_click->point) > input::kToleranciaClic) st.pending_click.reset();

  std::optional<hit::HitAnswers> answers;
  if (st.drag) {
    // A running drag takes the move in place of hover handling, so enter, leave and cursor changes
    // wait until it ends. The cache is kept, as the drop target is looked up in it just below.
    if (OptMsg msg = mover_arrastre(*st.drag, px, py, loop.now())) {
      input::aplicar_conservando(st, std::move(*msg), app);
      st.window->request_redraw();
    }
    if (st.drag && st.drag->payload && st.render_cache) {
      // Drop targets are sought in the main tree even with an overlay open. A redraw is asked for
      // only when the target changes.
      const auto target = input::arbol_principal(*st.render_cache).preguntar(x, y, hit::HitQuestion::Drop);
      if (target != st.render_cache->drop_hover) {
        st.render_cache->drop_hover = target;
        st.window->request_redraw();
      }
    }
  } else if (st.render_cache) {
    const input::Arbol arbol = input::arbol_de(*st.render_cache);
    // One walk answers hover, cursor and pointer-move together.
    answers = arbol.preguntar(x, y, input::kPreguntasMovimiento);
    const auto target = (*answers)[hit::HitQuestion::Hover];
    if (target != st.hover) {
      // Held outside the tree because the cache they come from is dropped before either is
      // applied. Leave is sent before enter.
      OptMsg leave, enter;
      // The old index may stem from an earlier, larger tree, so it is checked against the current
      // size first.
      if (st.hover && *st.hover < arbol.mounted.nodes.size()) {
        const auto& old = arbol.mounted.nodes[*st.hover];
        if (old.rare.has_value()) leave = old.rare->on_pointer_leave;
      }
      if (target) {
        const auto& node = arbol.mounted.nodes[*target];
        if (node.rare.has_value()) enter = node.rare->on_pointer_enter;
      }
      const auto cursor = (*answers)[hit::HitQuestion::Cursor];
      const auto kind =
          cursor ? arbol.mounted.nodes[*cursor].rare->cursor : nivora_compositor::view::CursorKind::NoRequest;
      // Set only on a change, so moving between nodes with the same cursor makes no window call.
      if (kind != st.cursor) {
        st.window->set_cursor(input::nombre_cursor(kind));
        st.cursor = kind;
      }
      st.hover = target;
      // Drops the cache, so on a hover change the pointer-move step below is skipped unless a
      // cache exists again. The next move reaches it.
      st.invalidar_render();
      st.window->request_redraw();
      if (leave) aplicar_mensaje(st, std::move(*leave), app);
      if (enter) aplicar_mensaje(st, std::move(*enter), app);
    }
  }

  // The hover step's walk answered this too when it ran on the same cache.
  if (st.render_cache) {
    const input::Arbol arbol = input::arbol_de(*st.render_cache);
    const auto target =
        answers ? (*answers)[hit::HitQuestion::PointerMove] : arbol.preguntar(x, y, hit::HitQuestion::PointerMove);
    if (!target) return;
    const auto rect = arbol.layout.get(arbol.mounted.nodes[*target].layout_id);
    if (!rect) return;
    const auto handler = arbol.mounted.nodes[*target].rare->on_pointer_move_at;
    // The handler gets the point inside the node and the node's size: x 130 over a node at 100
    // with width 60 gives 30 and 60.
    if (auto msg = handler(x - rect->x, y - rect->y, rect->w, rect->h)) aplicar_mensaje(st, std::move(*msg), app);
  }
}

void RuntimeCore::end_drag_on_focus_loss() {
  PrimaryState& st = *state;
  if (!st.drag) return;
  // The drag leaves the shared state before its handler runs, and the reset is needed because a
  // moved-from optional stays engaged.
  DragState drag = std::move(*st.drag);
  st.drag.reset();
  // Closes with zero velocity, so a fling ends at rest, and no drop is attempted even if the drag
  // has a payload.
  OptMsg msg = terminar_arrastre(drag, {0, 0});
  if (msg) input::aplicar_conservando(st, std::move(*msg), app);
  st.invalidar_render();
  st.window->request_redraw();
}

void RuntimeCore::handle_left_press(Instant now) {
  namespace hit = nivora_compositor::render::hit;
  
  
  if (!state) return;
  PrimaryState& st = *state;
  const auto p = st.pointer;
  const float x = static_cast<float>(p.first);
  const float y = static_cast<float>(p.second);

  // Noted before the rebuild, since afterwards the trace could not tell a cold cache from a
  // current one.
  const bool rebuilt = !st.render_cache;
  if (rebuilt) input::build_hit_cache(st, app);
  if (input::click_diag_enabled()) input::trazar_clic(*st.render_cache, x, y, rebuilt);

  // Every question of the press in one walk. Each step reads its answer only
  // while the cache it was asked of still exists.
  const hit::HitAnswers found = input::arbol_de(*st.render_cache).preguntar(x, y, input::kPreguntasPulsacion);

  // A node that wants its rectangle on screen takes the press alone.
  if (const auto target = found[hit::HitQuestion::Click]) {
    const input::Arbol arbol = input::arbol_de(*st.render_cache);
    const auto& node = arbol.mounted.nodes[*target];
    if (node.rare.has_value() && node.rare->on_click_screen) {
      const auto rect = arbol.layout.get(node.layout_id);
      // A missing or nearly flat rectangle is replaced by the pointer position with zero size, so
      // the handler still learns where the press was.
      OptMsg msg = rect && rect->w > 0.5f ? node.rare->on_click_screen(rect->x, rect->y, rect->w, rect->h)
                                          : node.rare->on_click_screen(x, y, 0, 0);
      if (msg) aplicar_mensaje(st, std::move(*msg), app);
      return;
    }
  }

  // Focus by pointer.
  if (const auto target = found[hit::HitQuestion::Focusable]) {
    const auto id = input::arbol_de(*st.render_cache).mounted.nodes[*target].rare->focus_id;
    if (id != st.focus) {
      // A change of focus drops the cache. The selection, double-tap, long-press and ripple steps
      // below are then passed over, and the click target is looked up in a fresh tree.
      st.focus = id;
      st.invalidar_render();
    }
  }

  // Start or clear a text selection.
  if (st.render_cache) {
    if (auto target = helpers::selectable_of(*st.render_cache, found[hit::HitQuestion::Selectable])) {
      const auto laid = helpers::build_selectable_layout(st.typesetter, target->spec, target->rect.w);
      // Anchors the selection at the pressed point. The true marks it as being dragged, so moves
      // extend it until the release clears the mark.
      st.selection = TextSelection{nivora_text::Selection::from_point(laid, x - target->rect.x, y - target->rect.y),
                                   target->key, true};
      st.invalidar_render();
      st.window->request_redraw();
    } else if (st.selection) {
      // A press away from selectable text clears the old selection, and redraws only if there was
      // one.
      st.selection.reset();
      st.invalidar_render();
      st.window->request_redraw();
    }
  }

  // suppressed cancels the click of a second tap. deadline delays the click of a first tap until
  // it is known whether another follows. Only exclusive double-tap targets set either.
  bool suppressed = false;
  std::optional<Instant> deadline;
  if (st.render_cache) {
    if (auto target = helpers::double_tap_of(*st.render_cache, found[hit::HitQuestion::DoubleTap], x, y)) {
      auto& [resolved, exclusive] = *target;
      if (double_tap_qualifies(st.last_tap, now, p)) {
        // Forgotten once used, so a third quick tap starts a new pair instead of making another
        // double tap with the second.
        st.last_tap.reset();
        if (exclusive) {
          // Also removes the click of the first tap if it is still waiting, so an exclusive double
          // tap sends just its own message.
          st.pending_click.reset();
          suppressed = true;
        }
        if (auto msg = resolved.resolve()) aplicar_mensaje(st, std::move(*msg), app);
      } else {
        // A tap that comes too late or too far off becomes the first of a new pair.
        st.last_tap = LastTap{now, p};
        if (exclusive) deadline = now + input::kEsperaDobleToque;
      }
    }
  }
  if (st.render_cache) {
    // Only schedules the long press: a release or a move beyond the tolerance cancels it before
    // its time.
    if (auto target = helpers::long_press_of(*st.render_cache, found[hit::HitQuestion::LongPress], x, y))
      st.pending_long_press = PendingLongPress{std::move(*target), now + input::kPulsacionLarga, p};
  }
  if (st.render_cache) {
    if (const auto ripple = helpers::ripple_of(*st.render_cache, found[hit::HitQuestion::Ripple], x, y)) {
      st.ripples.trigger(ripple->spec.key, ripple->x, ripple->y, ripple->spec.colour, ripple->spec.duration, now);
      st.invalidar_render();
      st.window->request_redraw();
    }
  }

  // The click target, in the cache or in a temporary copy of the hit data.
  std::optional<input::ClickHit> click;
  if (st.render_cache) {
    const input::Arbol arbol = input::arbol_de(*st.render_cache);
    if (const auto target = found[hit::HitQuestion::Click])
      click = input::click_hit_of(arbol.mounted, arbol.layout, *target);
  } else {
    // A step above dropped the cache, so the indices in found no longer apply. The tree is rebuilt
    // from the updated model and asked again.
    input::build_hit_cache(st, app);
    const input::Arbol arbol = input::arbol_de(*st.render_cache);
    click = input::lookup_click_hit(arbol.mounted, arbol.layout, x, y);
    // The copy is temporary: the cache stays dropped, its tree kept for the
    // next incremental mount.
    st.invalidar_render();
  }
  if (!click) return;
  // Without a rectangle the offsets below equal the pointer position and the size is zero.
  const auto rect = click->rect.value_or(nivora_layout::Rect{});
  const float ox = x - rect.x;
  const float oy = y - rect.y;

  // Stores a click for later. With no deadline the release sends it; with one, a release that
  // comes earlier only marks it as released.
  const auto guardar = [&](AnyMsg msg) {
    st.pending_click = PendingClick{std::move(msg), deadline, p, false};
  };
  // The order of these branches is the priority: fling, positioned drag, plain drag, positioned
  // click, plain click. A fling or plain drag sends no click message of its own.
  if (click->on_fling) {
    st.drag = DragState{click->drag_payload, {}, DragState::Fling{click->on_fling}, p};
    st.window->request_redraw();
  } else if (click->draggable_at) {
    if (click->on_click_at) {
      if (auto msg = click->on_click_at(ox, oy, rect.w, rect.h); msg && !suppressed) {
        // With a payload the press may turn into drag and drop, so the click waits and a move
        // beyond the tolerance can cancel it. Without a payload or a deadline it goes out at once.
        if (!click->drag_payload && !deadline) aplicar_mensaje(st, std::move(*msg), app);
        else guardar(std::move(*msg));
      }
    }
    // Stores the offset of the press inside the node, which every later call of this handler
    // receives unchanged.
    st.drag = DragState{click->drag_payload, {}, DragState::At{click->draggable_at, ox, oy}, p};
    st.window->request_redraw();
  } else if (click->on_drag) {
    st.drag = DragState{click->drag_payload, {}, DragState::Plain{click->on_drag}, p};
    if (click->drag_payload && st.render_cache) {
      // Looks for the drop target at once, so it can be highlighted before the first move.
      const auto target = input::arbol_principal(*st.render_cache).preguntar(x, y, hit::HitQuestion::Drop);
      if (target != st.render_cache->drop_hover) {
        st.render_cache->drop_hover = target;
        st.window->request_redraw();
      }
    }
  } else if (click->on_click_at) {
    // A positioned click acts on the press itself, not on the release, unless an exclusive double
    // tap holds it back.
    if (auto msg = click->on_click_at(ox, oy, rect.w, rect.h); msg && !suppressed) {
      if (deadline) guardar(std::move(*msg));
      else aplicar_mensaje(st, std::move(*msg), app);
    }
  } else if (click->on_click && !suppressed) {
    // The plain click is always stored, so sliding away before the release cancels it.
    guardar(std::move(*click->on_click));
  }
}

void RuntimeCore::handle_left_release(Instant now) {
  namespace hit = nivora_compositor::render::hit;
  if (!state) return;
  PrimaryState& st = *state;
  // Letting go before the long press falls due cancels it.
  st.pending_long_press.reset();
  if (st.pending_click) {
    // A click without a deadline, or with one already past, is sent now. It is taken out of the
    // state first, so it cannot be sent twice.
    if (!st.pending_click->deadline || *st.pending_click->deadline <= now) {
      PendingClick click = std::move(*st.pending_click);
      st.pending_click.reset();
      aplicar_mensaje(st, std::move(click.message), app);
    } else {
      // Still inside the double-tap wait: the mark records that the button is already up, while
      // the message stays pending.
      st.pending_click->released = true;
    }
  }
  // Stops the extending only; the selected range stays and can be copied.
  if (st.selection) st.selection->dragging = false;
  if (!st.drag) return;
  DragState drag = std::move(*st.drag);
  st.drag.reset();
  if (drag.payload) {
    // The drop needs a tree even if an update has dropped it. The drag was taken out of the state
    // above, so it cannot be finished a second time.
    if (!st.render_cache) input::build_hit_cache(st, app);
    const float x = static_cast<float>(st.pointer.first);
    const float y = static_cast<float>(st.pointer.second);
    const auto target = input::arbol_principal(*st.render_cache).preguntar(x, y, hit::HitQuestion::Drop);
    if (target) {
      const auto on_drop = st.render_cache->mounted.nodes[*target].rare->on_drop;
      // The drop is applied before the drag's closing message, and that message follows whether or
      // not a target took the payload. The cache is kept between them.
      if (auto msg = on_drop(*drag.payload)) input::aplicar_conservando(st, std::move(*msg), app);
    }
  }
  // The velocity comes from the queued samples, which only fling drags collect; other drags have
  // an empty queue and get zero.
  OptMsg msg = terminar_arrastre(drag, compute_drag_velocity(drag.samples, now));
  if (msg) input::aplicar_conservando(st, std::move(*msg), app);
  st.invalidar_render();
  st.window->request_redraw();
}

void RuntimeCore::handle_right_press() {
  namespace hit = nivora_compositor::render::hit;
  if (!state) return;
  PrimaryState& st = *state;
  // The press must find its target even if no frame has been drawn since the last update.
  if (!st.render_cache) input::build_hit_cache(st, app);
  const float x = static_cast<float>(st.pointer.first);
  const float y = static_cast<float>(st.pointer.second);
  const input::Arbol arbol = input::arbol_de(*st.render_cache);
  const auto target = arbol.preguntar(x, y, hit::HitQuestion::RightClick);
  if (!target) return;
  const auto& node = arbol.mounted.nodes[*target];
  const auto& rare = *node.rare;
  const auto rect = arbol.layout.get(node.layout_id).value_or(nivora_layout::Rect{});
  OptMsg msg;
  // The first form present wins. The screen form gets the pointer as it is, the next one the
  // offset inside the node: a pointer at x 130 over a node at 100 is passed as 130 or as 30. The
  // fixed message carries no position.
  if (rare.on_right_click_screen) msg = rare.on_right_click_screen(x, y, rect.w, rect.h);
  else if (rare.on_right_click_at) msg = rare.on_right_click_at(x - rect.x, y - rect.y, rect.w, rect.h);
  else msg = rare.on_right_click;
  if (msg) aplicar_mensaje(st, std::move(*msg), app);
}

void RuntimeCore::handle_middle_press() {
  namespace hit = nivora_compositor::render::hit;
  if (!state) return;
  PrimaryState& st = *state;
  if (!st.render_cache) input::build_hit_cache(st, app);
  const input::Arbol arbol = input::arbol_de(*st.render_cache);
  const auto target = arbol.preguntar(static_cast<float>(st.pointer.first), static_cast<float>(st.pointer.second),
                                      hit::HitQuestion::MiddleClick);
  if (!target) return;
  // There is no positioned form for the middle button: the node's own message is sent unchanged,
  // and no rectangle is needed.
  OptMsg msg = arbol.mounted.nodes[*target].rare->on_middle_click;
  if (msg) aplicar_mensaje(st, std::move(*msg), app);
}

}  // namespace nivora_ui::eventloop
