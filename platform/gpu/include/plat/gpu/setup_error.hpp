// Why a device or a surface could not be made. `to_string` is the one-line
// text that notices and logs print.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "plat/window/error.hpp"

namespace plat::gpu {

// Why `Adapter::request_device` refused.
struct RequestDeviceError {
  enum class Kind : std::uint8_t {
    // The adapter was default-constructed or moved from.
    // "the adapter is invalid"
    InvalidAdapter,
    // A required limit is above the adapter's: `limit` names it.
    // "Limit '<limit>' value <asked> is better than allowed <allowed>"
    LimitTooHigh,
  };
  Kind kind = Kind::InvalidAdapter;
  std::string limit;          // LimitTooHigh only
  std::uint64_t asked = 0;    // LimitTooHigh only
  std::uint64_t allowed = 0;  // LimitTooHigh only
  friend bool operator==(const RequestDeviceError&, const RequestDeviceError&) = default;
};
[[nodiscard]] std::string to_string(const RequestDeviceError& error);
std::ostream& operator<<(std::ostream& out, const RequestDeviceError& error);

// Why `Instance::create_surface` or `create_surface_unsafe` failed.
struct CreateSurfaceError {
  enum class Kind : std::uint8_t {
    // `create_surface` was given no window.
    // "no window"
    NoWindow,
    // Raw handles without a raw surface factory: OpenGL draws only into the
    // windows it opened.
    // "the OpenGL backend cannot draw into a window it did not open"
    ForeignWindow,
    // The video subsystem the GL context needs did not start: to_string(video)
    Video,
    // SDL did not make the hidden window the context lives on; `detail` is
    // SDL's reason. "helper window: <detail>"
    HelperWindow,
    // SDL did not make the OpenGL 3.3 core context; `detail` is SDL's reason.
    // "OpenGL 3.3 core context: <detail>"
    GlContext,
    // A surface factory set on the instance refused; `detail` is its own
    // text, printed as it is.
    Refused,
  };
  Kind kind = Kind::NoWindow;
  std::string detail;   // HelperWindow, GlContext, Refused
  window::Error video;  // Video only
  friend bool operator==(const CreateSurfaceError&, const CreateSurfaceError&) = default;
};
[[nodiscard]] std::string to_string(const CreateSurfaceError& error);
std::ostream& operator<<(std::ostream& out, const CreateSurfaceError& error);

}  // namespace plat::gpu
