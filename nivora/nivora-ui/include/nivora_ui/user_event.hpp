// The event loop's custom event over an application's message type: what
// other threads (periodic threads, the accessibility adapter) and the
// toolkit's window commands post through the loop's proxy.
//
// Variants keep their numbers (the index in the variant):
//   0 MsgEvent     an application message, applied through `update`
//   1 Quit         ends the event loop after the current callback
//   2 OpenWindow   opens (or raises) the secondary window with that id
//   3 CloseWindow  closes the secondary window with that id
//   4 Minimize     minimises (true) or restores (false) the primary window
//   5 Fullscreen   borderless fullscreen on (true) or off (false)
//   6 Wake         only wakes the loop, so that its timers run
//   7 A11yEvent    an event of a window's accessibility adapter
//   8 FileDrop     handled like a file dropped on the primary window
// Nothing is queued or retried by the runtime: an event that arrives while
// the application is suspended (or before its first resume) is dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "nivora_ui/a11y_event.hpp"
#include "plat/window/proxy.hpp"

namespace nivora_ui {

namespace evento {
template <class Msg>
struct MsgEvent {
  Msg msg;
};
struct Quit {};
struct OpenWindow {
  std::string title;
  std::uint64_t id = 0;
  std::uint32_t width = 0;   // logical pixels
  std::uint32_t height = 0;  // logical pixels
};
struct CloseWindow {
  std::uint64_t id = 0;
};
struct Minimize {
  bool minimized = false;
};
struct Fullscreen {
  bool fullscreen = false;
};
struct Wake {};
struct FileDrop {
  std::filesystem::path path;
};
}  // namespace evento

template <class Msg>
using UserEvent = std::variant<evento::MsgEvent<Msg>, evento::Quit, evento::OpenWindow, evento::CloseWindow,
                               evento::Minimize, evento::Fullscreen, evento::Wake, A11yEvent, evento::FileDrop>;

// The loop's proxy, typed by the application's message.
template <class Msg>
using Proxy = plat::window::EventLoopProxy<UserEvent<Msg>>;

}  // namespace nivora_ui
