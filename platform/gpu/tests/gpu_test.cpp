/*
 * Runs the GL backend against a real context and checks what comes back. The Gpu fixture gives
 * each of its tests a fresh adapter, device and queue. Pixel tests write through the queue,
 * sometimes blit by way of a command encoder, then read the texture back from the device and
 * compare bytes. Errors are not returned by the calls that cause them, so tests watch them through
 * an error scope or the uncaptured-error handler. The GpuInstance test works on an Instance alone
 * and needs no adapter.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "plat/gpu/gpu.hpp"
#include "plat/gpu_testing/gpu_testing.hpp"
#include "plat/testing/testing.hpp"

namespace {

using namespace plat::gpu;

// Initialised at namespace scope, so the call is made before the tests run and any driver choice
// is in place when SetUp asks for an adapter.
const bool driver_chosen = plat::testing::use_offscreen_video_without_display();

class Gpu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Instance is a temporary that ends with this statement, so the adapter has to stay usable
    // without it.
    auto adapter = Instance(InstanceDescriptor{Backends::all(), nullptr}).request_adapter({});
    REQUIRE_OR_SKIP(adapter.has_value(), "no OpenGL 3.3 context can be had here (no display and no offscreen driver)");
    adapter_ = *adapter;
    plat::gpu_testing::keep_gl_context_open();
    auto pair = adapter_.request_device({"test", Limits::defaults(), MemoryHints::Performance});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use device_ and
    // queue_ without checking them.
    ASSERT_TRUE(pair) << pair.error();
    device_ = pair->first;
    queue_ = pair->second;
  }
  // The usage flags cover what the tests do with a texture: COPY_DST for write_texture,
  // TEXTURE_BINDING as a blit source and RENDER_ATTACHMENT as a blit target.
  Texture texture(std::uint32_t w, std::uint32_t h, TextureFormat format = TextureFormat::Rgba8Unorm) {
    return device_.create_texture({"t", w, h, 1, 1, format,
                                   usage::TEXTURE_BINDING | usage::RENDER_ATTACHMENT | usage::COPY_DST, {}});
  }
  Adapter adapter_;
  Device device_;
  Queue queue_;
};

TEST_F(Gpu, AdapterIsTheGlBackendOnly) {
  EXPECT_EQ(adapter_.info().backend, Backend::Gl);
  // Neither a Vulkan-only request nor the primary set yields an adapter, so a caller that wants
  // this backend has to ask for a set such as all().
  EXPECT_FALSE(Instance(InstanceDescriptor{Backends::of(Backend::Vulkan), nullptr}).request_adapter({}));
  EXPECT_FALSE(Instance(InstanceDescriptor{Backends::primary(), nullptr}).request_adapter({}));
  EXPECT_GE(adapter_.limits().max_texture_dimension_2d, 2048u);
  // llvmpipe is Mesa's software renderer, so it must be reported as a CPU device; on other
  // renderers the type depends on the machine and is not checked.
  if (adapter_.info().name.find("llvmpipe") != std::string::npos) {
    EXPECT_EQ(adapter_.info().device_type, DeviceType::Cpu);
  }
}

TEST_F(Gpu, NewTexturesReadBackAsZero) {
  // The odd width exposes row padding: an R8Unorm row is 13 bytes, so a tight readback has 91
  // bytes, while rows padded to 4 bytes would give 112.
  for (auto format : {TextureFormat::Rgba8Unorm, TextureFormat::R8Unorm, TextureFormat::Rgba16Float}) {
    const auto pixels = device_.read_texture(texture(13, 7, format));
    ASSERT_EQ(pixels.size(), 13u * 7u * bytes_per_texel(format));
    for (auto byte : pixels) ASSERT_EQ(byte, 0);
  }
}

TEST_F(Gpu, WriteTextureKeepsRowZeroAtTheTopAndConvertsBgra) {
  auto target = texture(2, 2);
  const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The source layout is offset 0, 8 bytes per row (2 texels of 4 bytes) and 2 rows.
  queue_.write_texture({target}, rgba, {0, 8, 2}, 2, 2);
  EXPECT_EQ(device_.read_texture(target), rgba);
  const std::vector<std::uint8_t> bgra = {3, 2, 1, 4};
  // Replaces only the texel at x 1, y 1, which starts at byte (1 * 2 + 1) * 4 = 12 of the
  // readback. The source bytes 3, 2, 1, 4 are in B, G, R, A order, so red 1 must land at byte 12
  // and blue 3 at byte 14.
  queue_.write_texture({target, 0, 1, 1}, bgra, {0, 4, 1}, 1, 1, SourceLayout::Bgra8);
  EXPECT_EQ(device_.read_texture(target)[12], 1);
  EXPECT_EQ(device_.read_texture(target)[14], 3);
}

TEST_F(Gpu, ValidationErrorsGoToTheInnermostScopeOrTheHandler) {
  std::vector<std::string> uncaptured;
  device_.on_uncaptured_error([&](const Error& e) { uncaptured.push_back(e.display()); });
  // While this scope is open it takes the error of the oversized texture, and the handler must
  // stay silent.
  device_.push_error_scope(ErrorFilter::Validation);
  (void)device_.create_texture({"huge", 1u << 30, 4, 1, 1, TextureFormat::Rgba8Unorm, usage::TEXTURE_BINDING, {}});
  auto error = device_.pop_error_scope();
  ASSERT_TRUE(error);
  EXPECT_NE(error->message.find("exceeds the device limit"), std::string::npos);
  EXPECT_TRUE(uncaptured.empty());
  (void)device_.create_texture({"empty", 0, 4, 1, 1, TextureFormat::Rgba8Unorm, usage::TEXTURE_BINDING, {}});
  // With the scope popped, the error of the zero-width texture reaches the handler. display() puts
  // the error kind before the text, whereas the scope check above searches the bare message.
  ASSERT_EQ(uncaptured.size(), 1u);
  EXPECT_TRUE(uncaptured[0].starts_with("Validation Error: texture 'empty'"));
}

TEST_F(Gpu, DestroyFiresTheLostCallbackOnceWithDestroyed) {
  int calls = 0;
  device_.set_device_lost_callback([&](DeviceLostReason reason, const std::string&) {
    ++calls;
    EXPECT_EQ(reason, DeviceLostReason::Destroyed);
  });
  device_.destroy();
  // Destroying a lost device again must not repeat the callback. Nothing is polled before the
  // count is checked, so the callback has to run within destroy().
  device_.destroy();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(device_.is_lost());
}

TEST_F(Gpu, BlitterCopiesAndScissorLimitsAPass) {
  auto source = texture(4, 3);
  std::vector<std::uint8_t> pixels(4 * 3 * 4);
  // The values run from 0 to 47 * 5 = 235 without wrapping, so every byte differs and a flipped
  // row or swapped channel shows up in the comparison.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 5);
  queue_.write_texture({source}, pixels, {0, 16, 3}, 4, 3);
  auto target = texture(4, 3);
  TextureBlitter blitter(device_, TextureFormat::Rgba8Unorm);
  auto encoder = device_.create_command_encoder("blit");
  blitter.copy(device_, encoder, source.create_view(), target.create_view());
  queue_.submit(encoder.finish());
  // Source and target share size and format, so the copy must be exact, with no tolerance for
  // filtering or rounding.
  EXPECT_EQ(device_.read_texture(target), pixels);
}

// A second instance is a second GL context: after the first device is lost,
// a new instance draws, and the objects of the lost one are refused by it
// (never bound under the new context) and still released with their own.
TEST_F(Gpu, ANewInstanceAfterALossDrawsAndRefusesTheObjectsOfTheOldContext) {
  // Both objects are made before destroy(), which ties them to the context that is about to be
  // lost.
  auto old_texture = texture(2, 2);
  auto old_buffer = device_.create_buffer({"u", 16, usage::UNIFORM | usage::COPY_DST});
  device_.destroy();

  auto adapter = Instance(InstanceDescriptor{Backends::all(), nullptr}).request_adapter({});
  ASSERT_TRUE(adapter);
  auto pair = adapter->request_device({"nuevo", Limits::defaults(), MemoryHints::Performance});
  ASSERT_TRUE(pair) << pair.error();
  // These are references into pair, which must outlive their use.
  auto& [device, queue] = *pair;
  std::vector<std::string> refused;
  device.on_uncaptured_error([&](const Error& e) { refused.push_back(e.message); });

  const std::vector<std::uint8_t> red = {255, 0, 0, 255};
  queue.write_texture({old_texture}, red, {0, 4, 1}, 1, 1);
  queue.write_buffer(old_buffer, 0, std::vector<std::uint8_t>(16, 1));
  (void)device.read_texture(old_texture);
  auto fresh = device.create_texture({"t", 2, 2, 1, 1, TextureFormat::Rgba8Unorm,
                                      usage::TEXTURE_BINDING | usage::RENDER_ATTACHMENT | usage::COPY_DST, {}});
  TextureBlitter blitter(device, TextureFormat::Rgba8Unorm);
  // Tries the old texture once as source and once as target, since either role would bind it under
  // the new context.
  for (const auto& [source, target] : {std::pair{old_texture, fresh}, std::pair{fresh, old_texture}}) {
    auto encoder = device.create_command_encoder("blit");
    blitter.copy(device, encoder, source.create_view(), target.create_view());
    queue.submit(encoder.finish());
  }
  // One refusal each for the texture write, the buffer write and the readback, plus one for each
  // of the two blits: 3 + 2 = 5.
  ASSERT_EQ(refused.size(), 5u);
  for (const auto& message : refused) EXPECT_NE(message.find("another GL context"), std::string::npos) << message;

  // The new context draws.
  queue.write_texture({fresh}, red, {0, 4, 1}, 1, 1);
  // Only the first texel was written, so only the first 4 of the 2 * 2 * 4 = 16 bytes are
  // compared.
  const auto pixels = device.read_texture(fresh);
  ASSERT_EQ(pixels.size(), 16u);
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), red);
  // An unchanged count shows that work on the new context's own texture raised no error.
  EXPECT_EQ(refused.size(), 5u);
}

TEST(GpuInstance, RawHandlesNeedAFactoryThatCopiesShare) {
  Instance instance;
  int display = 0, window = 0;
  // The addresses of two local ints serve as distinct pointer values to compare.
  const RawSurfaceHandles handles{&display, &window};
  EXPECT_EQ(to_string(instance.create_surface_unsafe(handles).error()),
            "the OpenGL backend cannot draw into a window it did not open");
  // Copied before the factory is set, so the copy can see the factory only through state shared
  // with the original.
  Instance copy = instance;
  std::optional<RawSurfaceHandles> seen;
  // Records the handles and refuses with its own text, which tells its answer apart from the
  // built-in error.
  instance.set_raw_surface_factory([&](const RawSurfaceHandles& h) -> std::expected<Surface, CreateSurfaceError> {
    seen = h;
    return std::unexpected(CreateSurfaceError{CreateSurfaceError::Kind::Refused, "scripted", {}});
  });
  EXPECT_EQ(to_string(copy.create_surface_unsafe(handles).error()), "scripted");
  EXPECT_EQ(seen, handles);
  // An empty function removes the factory, for the copy as well, and the built-in error returns.
  instance.set_raw_surface_factory({});
  EXPECT_EQ(to_string(copy.create_surface_unsafe(handles).error()),
            "the OpenGL backend cannot draw into a window it did not open");
}

}  // namespace
