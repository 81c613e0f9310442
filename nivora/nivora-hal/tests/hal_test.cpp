/*
 * Checks device creation, error notices and the rebuild after a lost device. The tests expect a
 * machine where a Gl adapter is found and a Vulkan one is not. All but the first take a ready hal_
 * from the ConGpu fixture.
 */
#include "support.hpp"

namespace {

using namespace nivora_hal;
using prueba::Entorno;

TEST(Hal, AVulkanOverrideFindsNoAdapterAndIsNotWidened) {
  Entorno entorno("NIVORA_GPU_BACKEND", "vulkan");
  // An explicit backend is binding: creation fails instead of falling back to the Gl adapter that
  // the next tests use.
  const auto hal = Hal::new_inner();
  ASSERT_FALSE(hal);
  EXPECT_EQ(hal.error().display(), "no GPU adapter available");
}

class Dispositivo : public prueba::ConGpu {};

TEST_F(Dispositivo, WithoutOverrideTheFallbackFindsTheGlAdapter) {
  EXPECT_EQ(hal_.adapter.info().backend, plat::gpu::Backend::Gl);
  EXPECT_EQ(hal_.device.label(), "nivora-hal-device");
  EXPECT_EQ(hal_.device.limits(), limites_para(hal_.adapter.limits()));
}

TEST_F(Dispositivo, UncapturedErrorsBecomeNotices) {
  // A 0x0 texture fails validation, and nobody catches the error.
  const auto texto = prueba::capturar_stderr([&] {
    (void)hal_.device.create_texture({"vacía", 0, 0, 1, 1, plat::gpu::TextureFormat::Rgba8Unorm, 0, {}});
  });
  EXPECT_EQ(texto,
            "nivora-hal: error plat-gpu no capturado (no fatal, ignorado): Validation Error: texture 'vacía': size 0x0 "
            "is empty or exceeds the device limit " +
                std::to_string(hal_.device.limits().max_texture_dimension_2d) + "\n");
}

TEST_F(Dispositivo, RecreateForWindowClearsTheLossFlagAndPresentsAgain) {
  auto window = plat::window::Window::create({.title = "r", .width = 20, .height = 10, .visible = false});
  ASSERT_TRUE(window) << window.error();
  auto surface = WindowSurface::create(hal_, *window);
  ASSERT_TRUE(surface) << surface.error().display();
  (void)prueba::capturar_stderr([&] { hal_.device.destroy(); });
  EXPECT_TRUE(DEVICE_PERDIDO_GLOBAL.load());
  // The old surface object is still alive here, so this call has to come before a second surface
  // is made on the same window.
  surface->soltar_vk_surface();
  auto rebuilt = Hal::recreate_for_window(*window);
  ASSERT_TRUE(rebuilt) << rebuilt.error().display();
  EXPECT_FALSE(DEVICE_PERDIDO_GLOBAL.load());
  // From here on the new pair is used, because the device in hal_ has been destroyed.
  auto& [hal, nueva] = *rebuilt;
  auto frame = nueva.acquire();
  ASSERT_TRUE(frame) << frame.error().display();
  EXPECT_EQ(frame->width, 20u);
  nueva.present(*std::move(frame), hal);
  EXPECT_FALSE(nueva.lost());
}

}  // namespace
