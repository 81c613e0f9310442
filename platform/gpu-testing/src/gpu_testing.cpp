#include "plat/gpu_testing/gpu_testing.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "plat/gpu/instance.hpp"

namespace plat::gpu_testing {
namespace {

// Holds an adapter, and so the context, until the tests end: closing it at
// static destruction would run after the window layer's own teardown.
class KeptContext : public ::testing::Environment {
 public:
  void TearDown() override { adapter.reset(); }
  std::optional<plat::gpu::Adapter> adapter;
};

// Registered when this file is linked, that is when a test calls
// keep_gl_context_open; GoogleTest owns the environment.
KeptContext* const kept = static_cast<KeptContext*>(::testing::AddGlobalTestEnvironment(new KeptContext));

}  // namespace

bool keep_gl_context_open() {
  if (!kept->adapter)
    kept->adapter = plat::gpu::Instance(plat::gpu::InstanceDescriptor{plat::gpu::Backends::all(), nullptr})
                        .request_adapter({});
  return kept->adapter.has_value();
}

}  // namespace plat::gpu_testing
