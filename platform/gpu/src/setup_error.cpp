/*
 * Turns the errors of device and surface setup into readable text, with stream operators that
 * print the same strings.
 */
#include "plat/gpu/setup_error.hpp"

#include <fmt/format.h>

#include <ostream>

namespace plat::gpu {

std::string to_string(const RequestDeviceError& error) {
  switch (error.kind) {
    case RequestDeviceError::Kind::InvalidAdapter: return "the adapter is invalid";
    case RequestDeviceError::Kind::LimitTooHigh:
      return fmt::format("Limit '{}' value {} is better than allowed {}", error.limit, error.asked, error.allowed);
  }
  // Covers a kind outside the enumeration, so a string is returned in every case.
  return "the adapter is invalid";
}

std::ostream& operator<<(std::ostream& out, const RequestDeviceError& error) { return out << to_string(error); }

// Kinds with a fixed cause give a fixed text, while the others pass on the detail recorded with
// the error, some behind a prefix that names the failed step.
std::string to_string(const CreateSurfaceError& error) {
  switch (error.kind) {
    case CreateSurfaceError::Kind::NoWindow: return "no window";
    case CreateSurfaceError::Kind::ForeignWindow: return "the OpenGL backend cannot draw into a window it did not open";
    // Hands over to the overload for the nested video error.
    case CreateSurfaceError::Kind::Video: return to_string(error.video);
    case CreateSurfaceError::Kind::HelperWindow: return "helper window: " + error.detail;
    case CreateSurfaceError::Kind::GlContext: return "OpenGL 3.3 core context: " + error.detail;
    case CreateSurfaceError::Kind::Refused: return error.detail;
  }
  return error.detail;
}

std::ostream& operator<<(std::ostream& out, const CreateSurfaceError& error) { return out << to_string(error); }

}  // namespace plat::gpu
