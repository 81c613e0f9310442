/*
 * Pins the exact wording that to_string gives for device request and surface creation errors. The
 * errors are built by hand, so no GPU or window is needed. A change to any of these texts has to
 * be made here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/gpu/setup_error.hpp"

namespace {

using plat::gpu::CreateSurfaceError;
using plat::gpu::RequestDeviceError;
using plat::window::Error;

// The texts reach notices verbatim (through the hal's "create_surface
// failed: …" and "request_device failed: …").
TEST(GpuSetupError, EachKindHasItsText) {
  EXPECT_EQ(to_string(RequestDeviceError{RequestDeviceError::Kind::InvalidAdapter, {}, 0, 0}),
            "the adapter is invalid");
  // The message takes the limit's name, then the requested value 16384, then the allowed 8192.
  EXPECT_EQ(
      to_string(RequestDeviceError{RequestDeviceError::Kind::LimitTooHigh, "max_texture_dimension_2d", 16384, 8192}),
      "Limit 'max_texture_dimension_2d' value 16384 is better than allowed 8192");

  struct Case {
    CreateSurfaceError error;
    std::string text;
  };
  using Kind = CreateSurfaceError::Kind;
  // NoWindow and ForeignWindow have fixed texts, Video takes its detail from the nested window
  // error, HelperWindow and GlContext put a prefix before their string, and Refused passes its
  // string through unchanged.
  const std::vector<Case> cases = {
      {{Kind::NoWindow, {}, {}}, "no window"},
      {{Kind::ForeignWindow, {}, {}}, "the OpenGL backend cannot draw into a window it did not open"},
      {{Kind::Video, {}, Error{Error::Kind::VideoInit, "No available video device"}},
       "SDL video: No available video device"},
      {{Kind::HelperWindow, "Couldn't find matching GLX visual", {}},
       "helper window: Couldn't find matching GLX visual"},
      {{Kind::GlContext, "GLXBadFBConfig", {}}, "OpenGL 3.3 core context: GLXBadFBConfig"},
      {{Kind::Refused, "sin ventana", {}}, "sin ventana"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

}  // namespace
