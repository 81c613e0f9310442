// The GPU stack rebuild after a device loss, on the fake platform with real
// windows and GPU: a device destroyed through the GPU layer, a rebuild that
// fails once, and the simulated loss every third acquisition.
#include <gtest/gtest.h>

#include <algorithm>

#include "plat/testing/testing.hpp"
#include "runtime_fake.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_ui::Instant;
using sonda::Msg;
using Runtime = nivora_ui::Runtime<sonda::App>;

const std::string kReconstruido0 =
    "nivora-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 secundaria/s).\n";

std::size_t contar(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Rebuild : public prueba::RuntimeFake {
 protected:
  void SetUp() override {
    prueba::RuntimeFake::SetUp();
    nivora_hal::DEVICE_PERDIDO_GLOBAL.store(false);
    // A page of one colour, so that a frame drawn in full is told from none.
    registro_.vista = [](const sonda::Modelo&) {
      return nivora_ui::View<Msg>{}
          .size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
          .background(nivora_compositor::view::Color::from_rgba8(0x20, 0x60, 0xa0, 0xff));
    };
  }
  void TearDown() override {
    nivora_hal::DEVICE_PERDIDO_GLOBAL.store(false);
    prueba::RuntimeFake::TearDown();
  }
  static std::vector<std::uint8_t> pixeles(Runtime& rt) {
    return rt.state->gpu.device.read_texture(rt.state->surface.target_texture());
  }
  // Whether the surface's target was made on the state's device: the GPU
  // layer reads back nothing made on another context.
  static bool del_device_actual(Runtime& rt, const nivora_hal::WindowSurface& surface) {
    return !rt.state->gpu.device.read_texture(surface.target_texture()).empty();
  }
};

TEST_F(Rebuild, ADestroyedDeviceIsRebuiltOnceKeepingTheModelAndTheSecondaryWindows) {
  plat::testing::StderrCapture capture;
  for (std::uint64_t id : {1u, 2u})
    en(t0_ + 5ms, [this, id](Runtime&) {
      ASSERT_TRUE(loop_->create_proxy().post(nivora_ui::evento::OpenWindow{"s", id, 64, 48}));
    });
  publicar_en(t0_ + 10ms, sonda::msg::Sumar{2});
  std::vector<std::uint8_t> before;
  std::shared_ptr<plat::gpu::detail::DeviceState> old_device;
  en(t0_ + 20ms, [&](Runtime& rt) {
    before = pixeles(rt);
    old_device = rt.state->gpu.device.state();
    plat::gpu::Device(old_device).destroy();
    rt.dispatch_model(sonda::msg::Sumar{3});  // a frame that presents nothing
  });
  publicar_en(t0_ + 30ms, sonda::msg::Sumar{1});  // its acquisition reports the loss
  en(t0_ + 40ms, [&](Runtime& rt) {
    EXPECT_FALSE(rt.state->gpu_rebuild_pending);
    EXPECT_FALSE(nivora_hal::DEVICE_PERDIDO_GLOBAL.load());
    EXPECT_NE(rt.state->gpu.device.state(), old_device);
    EXPECT_EQ(rt.state->model.as<sonda::Modelo>().valor, 6);
    EXPECT_EQ(pixeles(rt), before);
    ASSERT_EQ(rt.secondaries.size(), 2u);
    for (auto& s : rt.secondaries) {
      EXPECT_TRUE(del_device_actual(rt, s.surface)) << s.id;
      EXPECT_TRUE(s.rendered.has_value()) << s.id;
    }
    old_device.reset();
  });
  fake_->exit_at(t0_ + 50ms);
  correr();
  const std::string err = capture.finish();
  EXPECT_EQ(contar(err, "nivora-hal: DEVICE PERDIDO (Destroyed): Device was destroyed.\n"), 1u) << err;
  EXPECT_EQ(contar(err, "nivora-ui: stack GPU reconstruido tras DeviceLost "
                        "(device+surface+renderer+compositores+2 secundaria/s).\n"),
            1u)
      << err;
  EXPECT_EQ(contar(err, "reconstruido"), 1u) << err;
  EXPECT_EQ(contar(err, "no capturado"), 0u) << err;
  EXPECT_EQ(contar(err, "falló"), 0u) << err;
}

TEST_F(Rebuild, ARebuildThatFailsDrawsNothingAndSucceedsAfterTheNextFrame) {
  std::vector<std::uint8_t> before;
  int vistas = 0;
  std::string failure;
  // The retry runs in the same pass as the failed attempt.
  std::optional<plat::testing::StderrCapture> after_failure;
  en(t0_ + 10ms, [&](Runtime& rt) {
    before = pixeles(rt);
    vistas = registro_.vistas;
    plat::testing::StderrCapture capture;
    {
      // A backend that finds no adapter: the new context cannot be made.
      plat::testing::ScopedEnv vulkan("NIVORA_GPU_BACKEND", "vulkan");
      rt.state->gpu_rebuild_pending = true;
      rt.rebuild_gpu_after_device_loss();
    }
    failure = capture.finish();
    EXPECT_TRUE(rt.state->gpu_rebuild_pending);
    EXPECT_TRUE(rt.state->surface.lost());
    EXPECT_FALSE(rt.state->surface.has_platform_surface());
    after_failure.emplace();
  });
  std::string recovery;
  en(t0_ + 30ms, [&](Runtime& rt) {
    recovery = after_failure->finish();
    EXPECT_FALSE(rt.state->gpu_rebuild_pending);
    EXPECT_FALSE(rt.state->surface.lost());
    // The frame after the rebuild is drawn in full, not presented again.
    EXPECT_EQ(registro_.vistas, vistas + 1);
    EXPECT_EQ(pixeles(rt), before);
  });
  fake_->exit_at(t0_ + 40ms);
  correr();
  EXPECT_EQ(failure,
            "nivora-ui: rebuild de device tras DeviceLost falló: no GPU adapter available; reintento al próximo "
            "frame\n");
  EXPECT_EQ(recovery, kReconstruido0);
}

TEST_F(Rebuild, WithoutAStateThereIsNothingToRebuild) {
  preparar({.resume_at_start = false});
  plat::testing::StderrCapture capture;
  runtime_->rebuild_gpu_after_device_loss();
  EXPECT_EQ(capture.finish(), "");
  EXPECT_FALSE(runtime_->state.has_value());
}

// NIVORA_SIMULATE_DEVICE_LOSS is read once per process: this test needs a
// process of its own, as ctest gives every test.
TEST_F(Rebuild, ASimulatedLossEveryThirdAcquisitionLeadsToOneRebuildEach) {
  plat::testing::ScopedEnv period("NIVORA_SIMULATE_DEVICE_LOSS", " +3 ");
  // Align the process-wide count: the third call trips.
  const std::vector<bool> trips = {nivora_hal::simulate_device_loss_trip(), nivora_hal::simulate_device_loss_trip(),
                                   nivora_hal::simulate_device_loss_trip()};
  ASSERT_EQ(trips, (std::vector<bool>{false, false, true}))
      << "the period was fixed earlier in this process: run this test alone";
  // Every frame of the run is counted, the first included.
  plat::testing::StderrCapture capture;
  std::vector<std::uint8_t> before;
  std::uint32_t primary = 0;
  en(t0_ + 5ms, [&](Runtime& rt) {
    primary = rt.state->window->id();
    before = pixeles(rt);
  });
  for (int i = 1; i <= 10; ++i) publicar_en(t0_ + 10ms * i, sonda::msg::Sumar{i});
  std::size_t primary_redraws = 0;
  en(t0_ + 200ms, [&](Runtime& rt) {
    EXPECT_EQ(rt.state->model.as<sonda::Modelo>().valor, 55);
    EXPECT_EQ(pixeles(rt), before);
    const auto& redraws = fake_->redraws();
    primary_redraws = static_cast<std::size_t>(
        std::count_if(redraws.begin(), redraws.end(), [&](const auto& r) { return r.second == primary; }));
  });
  fake_->exit_at(t0_ + 210ms);
  correr();
  const std::string err = capture.finish();
  // The first frame and ten messages give eleven, and every loss one more
  // after its rebuild.
  EXPECT_GE(primary_redraws, 11u);
  EXPECT_EQ(contar(err, kReconstruido0), primary_redraws / 3) << err;
  EXPECT_EQ(contar(err, "\n"), primary_redraws / 3) << err;
}

}  // namespace
