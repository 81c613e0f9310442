// Events of the primary window: keys (Tab moves the focus, Ctrl or Meta with
// C copies the selected text, the rest goes to the application), input-method
// events, pointer moves (text selection, hover, drags), presses and releases
// (clicks, double taps, long presses, ripples, drags and drops), wheel and
// gestures, resizes and close requests. (Redraws are the frame's: redraw.hpp.)
//
// Pointer input is answered from the last frame's hit data (the render
// cache); a press, Tab or a copy that arrives after an update dropped it
// rebuilds it from the model without painting, so it acts on what the next
// frame will show.
// Positions that are not finite numbers are ignored where they arrive, so no
// NaN reaches a handler. UI thread only.
#pragma once

#include <cmath>
#include <string_view>

#include <chrono>
#include <cstdint>
#include <utility>
#include <variant>

#include "nivora_compositor/render/hit.hpp"
#include "nivora_ui/app_table.hpp"
#include "nivora_ui/eventloop/hit_cache.hpp"
#include "nivora_ui/runtime.hpp"
#include "plat/window/event.hpp"

namespace nivora_ui::eventloop::input {

// Pointer movement that drops a pending click or long press.
inline constexpr double kToleranciaClic = 6.0;
inline constexpr double kToleranciaPulsacionLarga = 8.0;
inline constexpr std::chrono::milliseconds kPulsacionLarga{500};
inline constexpr std::chrono::milliseconds kEsperaDobleToque{400};
// One wheel line in window pixels.
inline constexpr float kPixelesPorLinea = 20.0f;

// Whether `release` lets go of the key `press` pressed: the same physical
// key when both name one, whatever its text and modifiers are by then (Shift
// let go first, a keypad key), else the same logical key.
[[nodiscard]] inline bool suelta(const plat::window::ev::KeyboardInput& press,
                                 const plat::window::ev::KeyboardInput& release) {
  if (press.physical_key != 0 && release.physical_key != 0) return press.physical_key == release.physical_key;
  return press.logical_key == release.logical_key;
}

// The trace of left presses (MEDIA_CLICK_DIAG, read once).
[[nodiscard]] bool click_diag_enabled();
// The CSS name of the window cursor for a node's cursor kind.
[[nodiscard]] std::string_view nombre_cursor(nivora_compositor::view::CursorKind kind);
// A platform wheel delta in the toolkit's units (lines, y up) under the
// process's direction policy; components that are not finite count as 0.
[[nodiscard]] std::pair<float, float> convertir_rueda(const std::variant<plat::window::LineDelta, plat::window::PixelDelta>& delta);
// Gesture phase number and value of a pinch (factor) or rotation (radians).
[[nodiscard]] std::uint8_t numero_fase(plat::window::TouchPhase phase);
[[nodiscard]] float valor_pellizco(plat::window::TouchPhase phase, double delta);
[[nodiscard]] float valor_giro(plat::window::TouchPhase phase, float degrees);
// What a pointer move and a left press ask of the hit data, each in one walk.
inline constexpr nivora_compositor::render::hit::HitQuestions kPreguntasMovimiento{
    nivora_compositor::render::hit::HitQuestion::Hover, nivora_compositor::render::hit::HitQuestion::Cursor,
    nivora_compositor::render::hit::HitQuestion::PointerMove};
inline constexpr nivora_compositor::render::hit::HitQuestions kPreguntasPulsacion{
    nivora_compositor::render::hit::HitQuestion::Click,      nivora_compositor::render::hit::HitQuestion::Focusable,
    nivora_compositor::render::hit::HitQuestion::Selectable, nivora_compositor::render::hit::HitQuestion::DoubleTap,
    nivora_compositor::render::hit::HitQuestion::LongPress,  nivora_compositor::render::hit::HitQuestion::Ripple};
// The trace lines of a left press (when the trace is on).
void trazar_clic(const RenderCache& cache, float x, float y, bool rebuilt);

// Rebuilds the render cache from the model at the surface size, without
// painting: the main view mounted freshly against the previous tree and laid
// out, the overlay mounted beside it.
void build_hit_cache(PrimaryState& st, const AppCalls& app);

// Applies `msg` without dropping the render cache: drags keep their hit
// data, and a release drops the cache once after all its messages.
void aplicar_conservando(PrimaryState& st, AnyMsg msg, const AppCalls& app);

// Zoom with Ctrl over a pinch target, else scroll along the chain under the
// pointer. Called only while the render cache exists.
void process_wheel(PrimaryState& st, const AppCalls& app, float dx, float dy);

// Wheel movement that arrived while there was no hit data, summed, once a
// full frame has made it.
void procesar_rueda_pendiente(PrimaryState& st, const AppCalls& app);

}  // namespace nivora_ui::eventloop::input
