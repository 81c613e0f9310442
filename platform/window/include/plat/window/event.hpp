// The platform's window events, in the project's own form: what the SDL
// shell translates SDL's events into, and what a fake platform feeds the
// runtime in tests. Nothing here depends on SDL.
//
// Positions are f64 pixels of the window's drawable surface, as the platform
// reports them. Sizes are physical pixels. Texts are UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace plat::window {

// The loop's monotonic clock. The fake platform's clock is virtual.
using Instant = std::chrono::steady_clock::time_point;

using WindowId = std::uint32_t;
// The device an input event came from (mouse, touch screen, ...); 0 when the
// platform does not say.
using DeviceId = std::uint64_t;

enum class ElementState : std::uint8_t { Pressed, Released };
enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };
enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

// Named keys of the platform's logical key.
enum class NamedKey : std::uint8_t {
  Enter, Escape, Backspace, Tab, Space, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Shift, Control, Alt, Meta, CapsLock,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
  Super, AltGraph, NumLock, ScrollLock, ContextMenu, PrintScreen, Pause,
  AudioVolumeUp, AudioVolumeDown, AudioVolumeMute, MediaPlayPause, MediaStop, MediaTrackNext, MediaTrackPrevious,
  BrowserBack, BrowserForward, Help, Clear, Select, Execute, Undo, Copy, Cut, Paste, Find, Power, Sleep,
};
// "Enter", "ArrowUp", "F13", "Super", ...
[[nodiscard]] std::string_view name(NamedKey key);

namespace key {
struct Named {
  NamedKey key;
  friend bool operator==(const Named&, const Named&) = default;
};
struct Character {
  std::string text;
  friend bool operator==(const Character&, const Character&) = default;
};
struct Dead {
  std::optional<char32_t> character;
  friend bool operator==(const Dead&, const Dead&) = default;
};
struct Unidentified {
  friend bool operator==(const Unidentified&, const Unidentified&) = default;
};
}  // namespace key
// The key after the keyboard layout and modifiers were applied.
using LogicalKey = std::variant<key::Named, key::Character, key::Dead, key::Unidentified>;

struct ModifierState {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool logo = false;
  friend bool operator==(const ModifierState&, const ModifierState&) = default;
};

// Mouse wheel movement: whole lines (notches) or pixels.
struct LineDelta {
  float x = 0;
  float y = 0;
};
struct PixelDelta {
  double x = 0;
  double y = 0;
};

namespace ev {
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct Moved {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct CloseRequested {};
struct Destroyed {};
struct DroppedFile {
  std::filesystem::path path;
};
struct Focused {
  bool focused = false;
};
struct KeyboardInput {
  DeviceId device = 0;
  LogicalKey logical_key = key::Unidentified{};
  std::optional<std::string> text;  // what the key types, when it types something
  // Where the key sits on the keyboard (the platform's scan code), 0 when
  // unknown: a release names the same key as its press whatever the layout
  // and the modifiers make of it by then.
  std::uint32_t physical_key = 0;
  ElementState state = ElementState::Pressed;
  bool repeat = false;  // the platform's own auto-repeat
};
struct ModifiersChanged {
  ModifierState state;
};
struct ImeEnabled {};
struct ImePreedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // byte offsets into `text`
};
struct ImeCommit {
  std::string text;
};
struct ImeDisabled {};
using ImeKind = std::variant<ImeEnabled, ImePreedit, ImeCommit, ImeDisabled>;
struct Ime {
  ImeKind kind;
};
struct CursorMoved {
  DeviceId device = 0;
  double x = 0;
  double y = 0;
};
struct CursorEntered {
  DeviceId device = 0;
};
struct CursorLeft {
  DeviceId device = 0;
};
struct MouseWheel {
  DeviceId device = 0;
  std::variant<LineDelta, PixelDelta> delta;
  TouchPhase phase = TouchPhase::Moved;
};
struct MouseInput {
  DeviceId device = 0;
  ElementState state = ElementState::Pressed;
  MouseButton button = MouseButton::Left;
};
struct PinchGesture {
  DeviceId device = 0;
  double delta = 0;  // scale change: positive magnifies
  TouchPhase phase = TouchPhase::Moved;
};
struct RotationGesture {
  DeviceId device = 0;
  float delta = 0;  // degrees, counter-clockwise positive
  TouchPhase phase = TouchPhase::Moved;
};
struct Touch {
  DeviceId device = 0;
  std::uint64_t id = 0;  // the contact (finger)
  TouchPhase phase = TouchPhase::Started;
  double x = 0;
  double y = 0;
};
struct ScaleFactorChanged {
  double scale_factor = 1;
};
struct Occluded {
  bool occluded = false;
};
struct RedrawRequested {};
}  // namespace ev

using WindowEvent =
    std::variant<ev::Resized, ev::Moved, ev::CloseRequested, ev::Destroyed, ev::DroppedFile, ev::Focused,
                 ev::KeyboardInput, ev::ModifiersChanged, ev::Ime, ev::CursorMoved, ev::CursorEntered, ev::CursorLeft,
                 ev::MouseWheel, ev::MouseInput, ev::PinchGesture, ev::RotationGesture, ev::Touch,
                 ev::ScaleFactorChanged, ev::Occluded, ev::RedrawRequested>;

}  // namespace plat::window
