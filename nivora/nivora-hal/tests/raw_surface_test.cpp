/*
 * Checks how a layer surface (RawSurface) is created, configured, acquired, resized, recreated and
 * presented, with a scripted Guion standing where the platform surface would be. A test sets the
 * script's answers, calls the surface, then compares the script's counters, the returned error and
 * the text on standard error. The fixture keeps two scripts: guion_ backs the first surface, and
 * nuevo_ backs what the instance's factory makes during a recreation. The counters on the two
 * scripts therefore tell which surface a call reached.
 */
#include <deque>

#include "escalera.hpp"
#include "guion.hpp"
#include "support.hpp"

namespace {

using namespace nivora_hal;
using plat::gpu::CompositeAlphaMode;
using plat::gpu::SurfaceStatus;
using plat::gpu::TextureFormat;
using prueba::capturar_stderr;
using prueba::Entorno;
using prueba::CasoAcquire;
using prueba::Guion;

// Only the addresses of these two ints are used: they give distinct, non-null handles that can be
// compared without a display server.
int display_falso = 0;
int ventana_falsa = 0;
const plat::gpu::RawSurfaceHandles HANDLES{&display_falso, &ventana_falsa};

class Capa : public prueba::ConGpu {
 protected:
  void SetUp() override {
    ConGpu::SetUp();
    // A skip or fatal assertion returns from the base's SetUp alone, so without this check the
    // lines below would run with a hal_ that was never filled.
    if (IsSkipped() || HasFatalFailure()) return;  // no GL context (a failure under CI)
    // Surfaces made again come from `nuevo_` (or fail when it is empty).
    hal_.instance.set_raw_surface_factory([this](const plat::gpu::RawSurfaceHandles& handles)
                                              -> std::expected<plat::gpu::Surface, plat::gpu::CreateSurfaceError> {
      // Recorded before the refusal below, so a request that gets no surface still counts.
      pedidos_handles_.push_back(handles);
      // Read when the factory is called, not when it is installed: a test switches from refusal to
      // success by assigning nuevo_ between two calls.
      if (!nuevo_)
        return std::unexpected(
            plat::gpu::CreateSurfaceError{plat::gpu::CreateSurfaceError::Kind::Refused, "sin handles", {}});
      return plat::gpu::Surface(nuevo_);
    });
    guion_ = std::make_shared<Guion>();
    // This first surface is handed over directly, without the factory, so pedidos_handles_ is
    // still empty when a test body starts.
    auto surface = RawSurface::from_surface(hal_, plat::gpu::Surface(guion_), HANDLES, 24, 16);
    ASSERT_TRUE(surface) << surface.error().display();
    surface_.emplace(*std::move(surface));
  }
  void TearDown() override {
    surface_.reset();
    ConGpu::TearDown();
  }
  std::shared_ptr<Guion> guion_;
  std::shared_ptr<Guion> nuevo_;
  std::vector<plat::gpu::RawSurfaceHandles> pedidos_handles_;
  std::optional<RawSurface> surface_;
};

TEST_F(Capa, SizeComesFromTheArgumentsAndZeroBecomesOne) {
  EXPECT_EQ(surface_->handles(), HANDLES);
  struct Caso {
    std::uint32_t width, height, esperado_w, esperado_h;
  };
  // Each dimension is raised to 1 by itself: 0x9 gives 1x9 and 7x0 gives 7x1.
  for (const auto caso : {Caso{24, 16, 24, 16}, Caso{0, 0, 1, 1}, Caso{0, 9, 1, 9}, Caso{7, 0, 7, 1}}) {
    SCOPED_TRACE(std::to_string(caso.width) + "x" + std::to_string(caso.height));
    auto surface = RawSurface::from_surface(hal_, plat::gpu::Surface(std::make_shared<Guion>()), HANDLES, caso.width,
                                            caso.height);
    ASSERT_TRUE(surface) << surface.error().display();
    EXPECT_EQ(surface->config().width, caso.esperado_w);
    EXPECT_EQ(surface->config().height, caso.esperado_h);
    // The script lists Rgba8Unorm before Bgra8Unorm, as the message in the next test shows, so the
    // choice is not simply the first entry.
    EXPECT_EQ(surface->config().format, TextureFormat::Bgra8Unorm);
    EXPECT_EQ(surface->target_texture().width(), caso.esperado_w);
    EXPECT_EQ(surface->overlay_texture().height(), caso.esperado_h);
    EXPECT_EQ(surface->target_texture().label(), "nivora-intermediate");
  }
}

TEST_F(Capa, FormatReportUsesTheLayerLabel) {
  // Set before from_surface because the format is chosen, and the fallback reported, during
  // creation.
  Entorno color("NIVORA_COLOR", "rgb10");
  // Starts as an error only so that the lambda can assign it and the test can still inspect it
  // after the capture ends.
  std::expected<RawSurface, HalError> surface = std::unexpected(HalError{});
  const auto aviso = capturar_stderr(
      [&] { surface = RawSurface::from_surface(hal_, plat::gpu::Surface(std::make_shared<Guion>()), HANDLES, 4, 4); });
  ASSERT_TRUE(surface);
  // rgb10 asks for Rgb10a2Unorm, which the script does not list. Creation still succeeds with
  // Bgra8Unorm, and the report carries the "[layer]" tag.
  EXPECT_EQ(aviso,
            "nivora-hal[layer]: NIVORA_COLOR=rgb10 DEGRADADO a Bgra8Unorm: la surface no ofrece ninguno de "
            "[Rgb10a2Unorm]; ofrece [Rgba8Unorm, Bgra8Unorm]\n");
}

TEST_F(Capa, NoFormatsAndRefusedConfigurationFailCreation) {
  auto sin_formatos = std::make_shared<Guion>();
  sin_formatos->formats.clear();
  auto error = RawSurface::from_surface(hal_, plat::gpu::Surface(sin_formatos), HANDLES, 8, 8).error();
  EXPECT_EQ(error.display(),
            "create_surface failed: la superficie no expone formatos (adapter Gl/" +
                std::string(plat::gpu::name(hal_.adapter.info().device_type)) +
                "): el compositor no la soporta por Gl WSI");
  auto rechaza = std::make_shared<Guion>();
  // One entry answers one configure call, and true means refusal. Creation configures the surface,
  // so this single entry is enough to make it fail.
  rechaza->configure_falla = {true};
  error = RawSurface::from_surface(hal_, plat::gpu::Surface(rechaza), HANDLES, 8, 8).error();
  EXPECT_EQ(error.display(), "create_surface failed: Validation Error: guion: rechazo");
}

// The order is PreMultiplied, PostMultiplied, Inherit, Auto, Opaque, whatever the order of the
// list: {Opaque, Inherit, PostMultiplied} gives PostMultiplied although it comes last. An empty
// list gives Auto.
TEST_F(Capa, AlphaModeFollowsThePreferenceOrder) {
  using A = CompositeAlphaMode;
  struct Caso {
    std::vector<A> listados;
    A esperado;
  };
  const std::vector<Caso> casos = {
      {{A::Opaque, A::Auto, A::PostMultiplied, A::PreMultiplied}, A::PreMultiplied},
      {{A::Opaque, A::Inherit, A::PostMultiplied}, A::PostMultiplied},
      {{A::Opaque, A::Auto, A::Inherit}, A::Inherit},
      {{A::Opaque, A::Auto}, A::Auto},
      {{A::Opaque}, A::Opaque},
      {{}, A::Auto},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(plat::gpu::name(caso.esperado)));
    // The choice is checked twice: here as a plain function, and below through the configuration
    // that from_surface stores.
    EXPECT_EQ(alpha_de_layer(caso.listados), caso.esperado);
    auto guion = std::make_shared<Guion>();
    guion->alphas = caso.listados;
    auto surface = RawSurface::from_surface(hal_, plat::gpu::Surface(guion), HANDLES, 8, 8);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->config().alpha_mode, caso.esperado);
  }
}

TEST_F(Capa, RecreateReplacesTheSurfaceOnlyWhenTheNewOneIsConfigured) {
  // nuevo_ is still null, so the factory refuses. The handles it was asked with must be those
  // given at creation.
  EXPECT_EQ(surface_->recreate(), "create_surface_unsafe: sin handles");
  ASSERT_EQ(pedidos_handles_.size(), 1u);
  EXPECT_EQ(pedidos_handles_.front(), HANDLES);

  nuevo_ = std::make_shared<Guion>();
  nuevo_->configure_falla = {true};
  // Now a surface is made but refuses its configuration. The old one must stay in use, so the next
  // acquire raises the counter of guion_, not of nuevo_.
  EXPECT_EQ(surface_->recreate(), "Validation Error: guion: rechazo");
  ASSERT_TRUE(surface_->acquire()) << "the old surface stays";
  EXPECT_EQ(guion_->pedidos, 1);

  // The refusal was used up by the previous attempt, so the same script now accepts; nullopt means
  // success. Its two configures are the refused one and this one.
  EXPECT_EQ(surface_->recreate(), std::nullopt);
  EXPECT_EQ(nuevo_->configures, 2);
  ASSERT_TRUE(surface_->acquire());
  EXPECT_EQ(nuevo_->pedidos, 1);
  // Still 1 from the earlier acquire: after the swap the old surface is no longer asked.
  EXPECT_EQ(guion_->pedidos, 1);
}

TEST_F(Capa, AcquireRecoveryLadder) {
  using K = SurfaceError::Kind;
  const std::string rechazo = "Validation Error: guion: rechazo";
  // Each row holds a name, the old surface's answers to acquire and to configure, whether a new
  // surface can be made, the new one's answers to configure and to acquire, the expected error
  // (nullopt for a frame) and the expected standard error. Outdated or Lost leads to a
  // reconfigure, and a refused reconfigure leads to a recreation.
  const std::vector<CasoAcquire> casos = {
      {"success", {SurfaceStatus::Success}, {}, false, {}, {}, std::nullopt, ""},
      {"suboptimal", {SurfaceStatus::Suboptimal}, {}, false, {}, {}, std::nullopt, ""},
      {"timeout", {SurfaceStatus::Timeout}, {}, false, {}, {}, K::Timeout, ""},
      {"occluded", {SurfaceStatus::Occluded}, {}, false, {}, {}, K::Occluded, ""},
      {"validation", {SurfaceStatus::Validation}, {}, false, {}, {}, K::Other, ""},
      {"outdated, reconfigured", {SurfaceStatus::Outdated, SurfaceStatus::Suboptimal}, {false}, false, {}, {},
       std::nullopt, ""},
      // Unlike a window surface, any second failure means the device is gone.
      {"lost, reconfigured, then timeout", {SurfaceStatus::Lost, SurfaceStatus::Timeout}, {false}, false, {}, {},
       K::DeviceLost, ""},
      {"outdated, reconfigured, then occluded", {SurfaceStatus::Outdated, SurfaceStatus::Occluded}, {false}, false,
       {}, {}, K::DeviceLost, ""},
      {"outdated twice", {SurfaceStatus::Outdated, SurfaceStatus::Outdated}, {false}, false, {}, {}, K::DeviceLost,
       ""},
      {"outdated, reconfigure fails, recreated",
       {SurfaceStatus::Outdated}, {true}, true, {false}, {SurfaceStatus::Success}, std::nullopt,
       "nivora-hal: surface RECREADA tras Outdated (reconfigure falló: " + rechazo + ")\n"},
      {"lost, recreated, then validation",
       {SurfaceStatus::Lost}, {true}, true, {false}, {SurfaceStatus::Validation}, K::DeviceLost,
       "nivora-hal: surface RECREADA tras Lost (reconfigure falló: " + rechazo + ")\n"},
      {"lost, recreation cannot make a surface",
       {SurfaceStatus::Lost}, {true}, false, {}, {}, K::DeviceLost,
       "nivora-hal: reconfigurar tras Lost falló (" + rechazo +
           "); recrear también falló (create_surface_unsafe: sin handles) → DeviceLost\n"},
      {"outdated, the new surface refuses its configuration",
       {SurfaceStatus::Outdated}, {true}, true, {true}, {}, K::DeviceLost,
       "nivora-hal: reconfigurar tras Outdated falló (" + rechazo + "); recrear también falló (" + rechazo +
           ") → DeviceLost\n"},
  };
  // The factory reads nuevo_, so the helper needs it as well as guion_ to decide what a recreation
  // gets.
  prueba::probar_escalera(casos, guion_, nuevo_, [&](const std::shared_ptr<Guion>& guion) {
    return RawSurface::from_surface(hal_, plat::gpu::Surface(guion), HANDLES, 24, 16);
  });
}

TEST_F(Capa, PresentBlitsAndPresentsEvenAfterADeviceLoss) {
  auto frame = surface_->acquire();
  ASSERT_TRUE(frame);
  // Taken before present, which consumes the frame; the texture is read back afterwards.
  auto swapchain = frame->view.texture();
  // 24 x 16 pixels of 4 bytes make 1536 bytes, 96 per row. Every byte is equal, so channel order
  // cannot affect the comparison.
  std::vector<std::uint8_t> pixels(24 * 16 * 4, 90);
  hal_.queue.write_texture({surface_->target_texture()}, pixels, {0, 24 * 4, 16}, 24, 16);
  surface_->present(*std::move(frame), hal_);
  EXPECT_EQ(guion_->presentados, 1);
  EXPECT_EQ(hal_.device.read_texture(swapchain), pixels);

  // Having no lost state, a layer surface leaves the loss to its next
  // acquisition.
  DEVICE_PERDIDO_GLOBAL.store(true);
  // Only the flag is set and the device itself still works, so acquire and present go through
  // without a message. The base fixture clears the flag again in TearDown.
  frame = surface_->acquire();
  ASSERT_TRUE(frame);
  EXPECT_EQ(capturar_stderr([&] { surface_->present(*std::move(frame), hal_); }), "");
  EXPECT_EQ(guion_->presentados, 2);
}

TEST_F(Capa, ResizeStoresTheSizeAndRecreatesWhenConfigureFails) {
  // Creation has already configured the surface, so the test compares against this count rather
  // than against zero.
  const int configures = guion_->configures;
  surface_->resize(24, 16);
  EXPECT_EQ(guion_->configures, configures) << "same size: nothing to do";

  surface_->resize(0, 5);
  EXPECT_EQ(surface_->config().width, 1u);
  EXPECT_EQ(surface_->target_texture().height(), 5u);

  guion_->configure_falla = {true};
  // The configure is refused and nuevo_ is null, so the recreation fails too. The new size and
  // textures are kept all the same, as the next checks show.
  EXPECT_EQ(capturar_stderr([&] { surface_->resize(30, 20); }),
            "nivora-hal: configure en resize falló (Validation Error: guion: rechazo); recrear también falló "
            "(create_surface_unsafe: sin handles)\n");
  EXPECT_EQ(surface_->config().width, 30u);
  EXPECT_EQ(surface_->target_texture().width(), 30u);
  EXPECT_EQ(surface_->overlay_texture().height(), 20u);

  nuevo_ = std::make_shared<Guion>();
  // The failed recreation left guion_ in place, so it is still the script that must refuse here.
  guion_->configure_falla = {true};
  EXPECT_EQ(capturar_stderr([&] { surface_->resize(40, 10); }),
            "nivora-hal: surface RECREADA en resize (reconfigure falló: Validation Error: guion: rechazo)\n");
  const auto frame = surface_->acquire();
  ASSERT_TRUE(frame) << frame.error().display();
  EXPECT_EQ(frame->width, 40u);
  EXPECT_EQ(nuevo_->pedidos, 1) << "frames come from the recreated surface";
}

}  // namespace
