/*
 * Checks how a window surface (WindowSurface) is created, acquired, presented and resized, with a
 * hidden 24x16 window and a scripted Guion as the platform surface. A test sets the script's
 * answers, calls the surface and compares counters, errors, pixels and standard error. As the
 * surface shares guion_ with the fixture, a test can change the answers while the surface is in
 * use. Surfaces made during a recovery come from the instance's factory, which wraps nuevo_.
 */
#include <deque>

#include "escalera.hpp"
#include "guion.hpp"
#include "support.hpp"

namespace {

using namespace nivora_hal;
using plat::gpu::SurfaceStatus;
using plat::gpu::TextureFormat;
using prueba::capturar_stderr;
using prueba::Entorno;
using prueba::CasoAcquire;
using prueba::Guion;

class Superficie : public prueba::ConGpu {
 protected:
  void SetUp() override {
    ConGpu::SetUp();
    // The base's SetUp returns only from itself on a skip or failure, so the derived part has to
    // stop here too; otherwise it would use an empty hal_.
    if (IsSkipped() || HasFatalFailure()) return;  // no GL context (a failure under CI)
    // from_surface takes no size, so the 24x16 expected by the tests comes from this window.
    auto window = plat::window::Window::create({.title = "prueba", .width = 24, .height = 16, .visible = false});
    ASSERT_TRUE(window) << window.error();
    window_ = *window;
    guion_ = std::make_shared<Guion>();
    auto surface = WindowSurface::from_surface(hal_, window_, plat::gpu::Surface(guion_));
    ASSERT_TRUE(surface) << surface.error().display();
    surface_.emplace(*std::move(surface));
    // Recreated surfaces come from `nuevo_` (or fail when it is empty).
    hal_.instance.set_surface_factory([this](const std::shared_ptr<plat::window::Window>&)
                                          -> std::expected<plat::gpu::Surface, plat::gpu::CreateSurfaceError> {
      // nuevo_ is looked up at each call, so a test or a ladder case can set it after SetUp. The
      // refusal text reappears in the expected messages behind "create_surface: ".
      if (!nuevo_)
        return std::unexpected(
            plat::gpu::CreateSurfaceError{plat::gpu::CreateSurfaceError::Kind::Refused, "sin ventana", {}});
      return plat::gpu::Surface(nuevo_);
    });
  }
  std::shared_ptr<plat::window::Window> window_;
  std::shared_ptr<Guion> guion_;
  std::shared_ptr<Guion> nuevo_;
  std::optional<WindowSurface> surface_;
};

TEST_F(Superficie, CreationChoosesFormatModeAndTargetsOfTheWindowSize) {
  EXPECT_EQ(surface_->config().format, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(surface_->config().present_mode, plat::gpu::PresentMode::Fifo);
  EXPECT_EQ(surface_->config().width, 24u);
  EXPECT_EQ(surface_->target_texture().width(), 24u);
  EXPECT_EQ(surface_->overlay_texture().height(), 16u);
  EXPECT_EQ(surface_->target_texture().label(), "nivora-intermediate");
  // A new target must start zeroed. ASSERT stops at the first wrong byte instead of reporting up
  // to 1536 of them.
  for (auto byte : hal_.device.read_texture(surface_->target_texture())) ASSERT_EQ(byte, 0);
}

TEST_F(Superficie, NoFormatsAndRefusedConfigurationFailCreation) {
  auto sin_formatos = std::make_shared<Guion>();
  // With no format to choose from, creation fails with a message that names the adapter's device
  // type, which is read from hal_ because it varies by machine.
  sin_formatos->formats.clear();
  auto error = WindowSurface::from_surface(hal_, window_, plat::gpu::Surface(sin_formatos)).error();
  EXPECT_EQ(error.display(),
            "create_surface failed: la superficie no expone formatos (adapter Gl/" +
                std::string(plat::gpu::name(hal_.adapter.info().device_type)) +
                "): el compositor no la soporta por Gl WSI");
  auto rechaza = std::make_shared<Guion>();
  // The single refusal hits the configure made during creation, and its text is passed on in the
  // error.
  rechaza->configure_falla = {true};
  error = WindowSurface::from_surface(hal_, window_, plat::gpu::Surface(rechaza)).error();
  EXPECT_EQ(error.display(), "create_surface failed: Validation Error: guion: rechazo");
}

TEST_F(Superficie, AcquireRecoveryLadder) {
  using K = SurfaceError::Kind;
  // The columns run: name, the old surface's answers to acquire and to configure (true refuses),
  // whether a new surface can be made, the new one's answers to configure and to acquire, expected
  // error, expected standard error. After a successful reconfigure a Timeout is still reported as
  // Timeout, so the caller can tell it from a loss; a second Outdated, or Lost after a recreation,
  // becomes DeviceLost.
  const std::vector<CasoAcquire> casos = {
      {"success", {SurfaceStatus::Success}, {}, false, {}, {}, std::nullopt, ""},
      {"suboptimal", {SurfaceStatus::Suboptimal}, {}, false, {}, {}, std::nullopt, ""},
      {"timeout", {SurfaceStatus::Timeout}, {}, false, {}, {}, K::Timeout, ""},
      {"occluded", {SurfaceStatus::Occluded}, {}, false, {}, {}, K::Occluded, ""},
      {"validation", {SurfaceStatus::Validation}, {}, false, {}, {}, K::Other, ""},
      {"outdated, reconfigured", {SurfaceStatus::Outdated, SurfaceStatus::Success}, {false}, false, {}, {},
       std::nullopt, ""},
      {"lost, reconfigured, then timeout", {SurfaceStatus::Lost, SurfaceStatus::Timeout}, {false}, false, {}, {},
       K::Timeout, ""},
      {"outdated twice", {SurfaceStatus::Outdated, SurfaceStatus::Outdated}, {false}, false, {}, {}, K::DeviceLost,
       ""},
      {"outdated, reconfigure fails, recreated",
       {SurfaceStatus::Outdated}, {true}, true, {false}, {SurfaceStatus::Suboptimal}, std::nullopt,
       "nivora-hal: WindowSurface RECREADA tras Outdated (reconfigure falló: Validation Error: guion: rechazo)\n"},
      {"lost, recreated, then lost again",
       {SurfaceStatus::Lost}, {true}, true, {false}, {SurfaceStatus::Lost}, K::DeviceLost,
       "nivora-hal: WindowSurface RECREADA tras Lost (reconfigure falló: Validation Error: guion: rechazo)\n"},
      {"lost, recreation cannot make a surface",
       {SurfaceStatus::Lost}, {true}, false, {}, {}, K::DeviceLost,
       "nivora-hal: reconfigurar tras Lost falló (Validation Error: guion: rechazo); recrear también falló "
       "(create_surface: sin ventana) → DeviceLost\n"},
      {"outdated, the new surface refuses its configuration",
       {SurfaceStatus::Outdated}, {true}, true, {true}, {}, K::DeviceLost,
       "nivora-hal: reconfigurar tras Outdated falló (Validation Error: guion: rechazo); recrear también falló "
       "(Validation Error: guion: rechazo) → DeviceLost\n"},
  };
  // The lambda builds a surface on the script it is given, with the fixture's window; nuevo_ is
  // what the factory will hand out if that case recreates.
  prueba::probar_escalera(casos, guion_, nuevo_, [&](const std::shared_ptr<Guion>& guion) {
    return WindowSurface::from_surface(hal_, window_, plat::gpu::Surface(guion));
  });
}

TEST_F(Superficie, ValidationAnswerIsReportedByItsDebugName) {
  guion_->respuestas = {SurfaceStatus::Validation};
  const auto frame = surface_->acquire();
  ASSERT_FALSE(frame);
  // The ladder checks only that the kind is Other; this pins the text, which carries the status
  // name.
  EXPECT_EQ(frame.error().display(), "surface error: Validation");
}

TEST_F(Superficie, PresentBlitsTheTargetAndPresents) {
  auto frame = surface_->acquire();
  ASSERT_TRUE(frame);
  // The frame is moved into present, so the texture is fetched first to be read back later.
  auto swapchain = frame->view.texture();
  std::vector<std::uint8_t> pixels(24 * 16 * 4, 200);
  hal_.queue.write_texture({surface_->target_texture()}, pixels, {0, 24 * 4, 16}, 24, 16);
  surface_->present(*std::move(frame), hal_);
  EXPECT_EQ(guion_->presentados, 1);
  EXPECT_EQ(hal_.device.read_texture(swapchain), pixels);
}

// A frame that says where its target changed is blitted and shown only
// there when the platform can show part of a window; otherwise whole.
TEST_F(Superficie, PresentShowsOnlyTheChangedRectangleWhenThePlatformCan) {
  using Rect = std::array<std::uint32_t, 4>;
  // The expected outcome is partial only when both conditions hold: the platform can show parts
  // and the frame names a rectangle.
  struct Caso {
    const char* what;
    bool platform_can;
    std::optional<Rect> changed;
    bool partial;
  };
  const Caso casos[] = {
      {"changed rectangle, platform can", true, Rect{4, 2, 6, 5}, true},
      {"changed rectangle, platform cannot", false, Rect{4, 2, 6, 5}, false},
      {"no changed rectangle", true, std::nullopt, false},
  };
  std::vector<std::uint8_t> pixels(24 * 16 * 4, 200);
  // Written once for the three cases, since present reads the target and leaves it as it was.
  hal_.queue.write_texture({surface_->target_texture()}, pixels, {0, 24 * 4, 16}, 24, 16);
  for (const auto& caso : casos) {
    guion_->muestra_partes = caso.platform_can;
    // The three cases share one script, so what the previous case recorded is cleared before the
    // next acquire.
    guion_->partes.clear();
    guion_->presentados = 0;
    auto frame = surface_->acquire();
    ASSERT_TRUE(frame) << caso.what;
    auto swapchain = frame->view.texture();
    frame->changed = caso.changed;
    surface_->present(*std::move(frame), hal_);
    const auto shown = hal_.device.read_texture(swapchain);
    if (!caso.partial) {
      EXPECT_EQ(guion_->presentados, 1) << caso.what;
      EXPECT_TRUE(guion_->partes.empty()) << caso.what;
      EXPECT_EQ(shown, pixels) << caso.what;
      continue;
    }
    // A partial present is recorded in partes and does not raise presentados, so the two checks
    // together show that just one kind of present took place.
    EXPECT_EQ(guion_->presentados, 0) << caso.what;
    EXPECT_EQ(guion_->partes, std::vector<Rect>{*caso.changed}) << caso.what;
    // The new swapchain texture starts zeroed: only the rectangle was drawn.
    const auto [x, y, w, h] = *caso.changed;
    for (std::uint32_t py = 0; py < 16; ++py)
      for (std::uint32_t px = 0; px < 24; ++px) {
        // The far edges are excluded: {4, 2, 6, 5} covers columns 4 to 9 and rows 2 to 6, which is
        // 30 pixels.
        const bool inside = px >= x && px < x + w && py >= y && py < y + h;
        // Rows are packed, 24 pixels of 4 bytes, and the first byte stands for the pixel: for 4,2
        // the index is (2 * 24 + 4) * 4 = 208.
        ASSERT_EQ(shown[(py * 24 + px) * 4], inside ? 200 : 0) << caso.what << " at " << px << "," << py;
      }
  }
}

TEST_F(Superficie, PresentAfterADeviceLossSkipsAndTheNextAcquireReportsIt) {
  // The frame is acquired before the loss, so that present is the first call to meet the lost
  // device.
  auto frame = surface_->acquire();
  ASSERT_TRUE(frame);
  const int pedidos = guion_->pedidos;
  const auto aviso = capturar_stderr([&] {
    hal_.device.destroy();  // the device-lost callback sets the flag
    surface_->present(*std::move(frame), hal_);
  });
  // The first line comes from the device-lost callback and the second from present, which is why
  // both calls run inside one capture.
  EXPECT_EQ(aviso,
            "nivora-hal: DEVICE PERDIDO (Destroyed): Device was destroyed.\n"
            "nivora-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire\n");
  EXPECT_EQ(guion_->presentados, 0);
  EXPECT_TRUE(surface_->lost());
  // The surface remembers the loss, so acquire answers from that state and the request counter
  // stays where it was.
  const auto siguiente = surface_->acquire();
  ASSERT_FALSE(siguiente);
  EXPECT_EQ(siguiente.error().kind, SurfaceError::Kind::DeviceLost);
  EXPECT_EQ(guion_->pedidos, pedidos) << "the platform surface must not be touched";
}

TEST_F(Superficie, ResizeKeepsTheOldSizeWhenTargetsCannotBeMade) {
  const int configures = guion_->configures;
  surface_->resize(24, 16);
  EXPECT_EQ(guion_->configures, configures) << "same size: nothing to do";
  // One more than the device allows, so creating the texture must fail whatever the limit is.
  const auto huge = hal_.device.limits().max_texture_dimension_2d + 1;
  const auto aviso = capturar_stderr([&] { surface_->resize(huge, 10); });
  // The middle of the message depends on the device's limit, so only its start and end are
  // compared.
  EXPECT_TRUE(aviso.starts_with("nivora-hal: no se pudo crear la textura intermedia " + std::to_string(huge) +
                                "x10 (Validation Error: texture 'nivora-intermediate': size "))
      << aviso;
  EXPECT_TRUE(aviso.ends_with("); me quedo en 24x16\n")) << aviso;
  // The configuration must not move ahead of the textures: both stay at 24 when the new ones
  // cannot be made.
  EXPECT_EQ(surface_->config().width, 24u);
  EXPECT_EQ(surface_->target_texture().width(), 24u);

  // Both dimensions are raised to 1, and this resize succeeds after the failed one.
  surface_->resize(0, 0);
  EXPECT_EQ(surface_->config().width, 1u);
  EXPECT_EQ(surface_->overlay_texture().height(), 1u);

  // Refuses one configure only. Resize reports it and attempts no recreation, yet keeps the 30x20
  // targets; the configure made by the next acquire is accepted.
  guion_->configure_falla = {true};
  EXPECT_EQ(capturar_stderr([&] { surface_->resize(30, 20); }),
            "nivora-hal: configure en resize falló (surface perdida?): Validation Error: guion: rechazo\n");
  EXPECT_EQ(surface_->target_texture().width(), 30u);
  // The next acquisition configures again and gets its frame, silently.
  std::expected<Frame, SurfaceError> frame = std::unexpected(SurfaceError{});
  EXPECT_EQ(capturar_stderr([&] { frame = surface_->acquire(); }), "");
  ASSERT_TRUE(frame) << frame.error().display();
  EXPECT_EQ(frame->width, 30u);
}

TEST_F(Superficie, ReleasedSurfaceAnswersDeviceLostAndOnlyRecordsSizes) {
  surface_->soltar_vk_surface();
  surface_->resize(50, 40);
  // After the release the size is still recorded, but acquire has no surface to ask and answers
  // DeviceLost.
  EXPECT_EQ(surface_->config().width, 50u);
  const auto frame = surface_->acquire();
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().kind, SurfaceError::Kind::DeviceLost);
}

TEST_F(Superficie, AMinimisedWindowGivesOneByOne) {
  // The offscreen driver cannot minimise; a size of 0 x 0 reaches the surface
  // through resize, as the runtime passes it on.
  surface_->resize(0, 7);
  // Only the zero is replaced: 0x7 becomes 1x7, with the height untouched.
  EXPECT_EQ(surface_->config().width, 1u);
  EXPECT_EQ(surface_->config().height, 7u);
}


}  // namespace
