// The frame redraw: when it may present the kept scene, how it answers
// failed acquisitions, and where the over layers are cropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>

#include "plat/testing/testing.hpp"
#include "runtime_fake.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_ui::Handle;
using nivora_ui::Instant;
using nivora_ui::eventloop::redraw::TrasFallo;
using plat::window::FakePlatform;
using sonda::Msg;
using Runtime = nivora_ui::Runtime<sonda::App>;
using Loop = plat::window::EventLoop<nivora_ui::UserEvent<Msg>>;
using Kind = nivora_hal::SurfaceError::Kind;

// The caller owns the count and passes it by reference. Failures 1 to 3 write a notice, 4 to 7
// only ask for another redraw, and the eighth writes the closing line and asks for a rebuild.
TEST(AcquireFailures, ThreeNoticesThenSilenceThenARebuildAtTheEighth) {
  std::uint32_t failures = 0;
  plat::testing::StderrCapture capture;
  std::vector<TrasFallo> answers;
  for (int i = 0; i < 8; ++i)
    answers.push_back(nivora_ui::eventloop::redraw::fallo_de_acquire({Kind::Timeout, ""}, failures));
  const std::string text = capture.finish();
  EXPECT_EQ(text,
            "nivora-ui: acquire falló (Timeout), salteo el frame (1/8)\n"
            "nivora-ui: acquire falló (Timeout), salteo el frame (2/8)\n"
            "nivora-ui: acquire falló (Timeout), salteo el frame (3/8)\n"
            "nivora-ui: 8 acquire fallidos seguidos (último: Timeout) → rehago el stack GPU\n");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(answers[static_cast<std::size_t>(i)], TrasFallo::Redibujar) << i;
  EXPECT_EQ(answers[7], TrasFallo::Rehacer);
  // Back at 0, so the rebuilt stack has eight attempts of its own before the next rebuild.
  EXPECT_EQ(failures, 0u);
}

TEST(AcquireFailures, OccludedAndDeviceLostAreSilentAndNotCounted) {
  // Starting at 2 makes a miscount visible: had the occluded or the lost answer been counted, the
  // last notice would not read 3/8.
  std::uint32_t failures = 2;
  // The occlusion total is shared by the whole process, so only its growth is compared.
  const auto occluded_before = nivora_ui::eventloop::perf::OCLUIDOS.load();
  plat::testing::StderrCapture capture;
  EXPECT_EQ(nivora_ui::eventloop::redraw::fallo_de_acquire({Kind::Occluded, ""}, failures), TrasFallo::Nada);
  EXPECT_EQ(nivora_ui::eventloop::redraw::fallo_de_acquire({Kind::DeviceLost, ""}, failures), TrasFallo::Rehacer);
  EXPECT_EQ(nivora_ui::eventloop::redraw::fallo_de_acquire({Kind::Other, "sin memoria"}, failures),
            TrasFallo::Redibujar);
  EXPECT_EQ(capture.finish(), "nivora-ui: acquire falló (Other(sin memoria)), salteo el frame (3/8)\n");
  EXPECT_EQ(nivora_ui::eventloop::perf::OCLUIDOS.load(), occluded_before + 1);
  EXPECT_EQ(failures, 3u);
}

// The near edges round down and the far edges up to multiples of 32, then the frame cuts them. For
// {10, 40, 70, 70}, x runs from 0 to 96 and y from 32 to 96, a crop of 96×64 at (0, 32).
TEST(OverCrop, SnapsToThe32PixelGridInsideTheFrame) {
  using nivora_compositor::render::capas::Bounds;
  using nivora_ui::eventloop::over::Recorte;
  using nivora_ui::eventloop::over::recortar;
  struct Case {
    std::optional<Bounds> bounds;
    bool fullframe;
    // Position, size, and whether the bounds were used. Bounds that overflow the frame on all
    // sides give the same rectangle as no bounds, yet the flag stays true.
    Recorte crop;
  };
  for (const Case& c : std::vector<Case>{
           {Bounds{10, 40, 70, 70}, false, {0, 32, 96, 64, true}},
           {Bounds{10, 40, 70, 70}, true, {0, 0, 200, 100, false}},
           {std::nullopt, false, {0, 0, 200, 100, false}},
           {Bounds{300, 10, 400, 20}, false, {0, 0, 200, 100, false}},  // outside: the whole frame
           {Bounds{-20, -5, 250, 130}, false, {0, 0, 200, 100, true}},
           {Bounds{33, 33, 34, 34}, false, {32, 32, 32, 32, true}},
       })
    EXPECT_EQ(recortar(c.bounds, 200, 100, c.fullframe), c.crop);
  // The union takes the lesser near edges and the greater far edges. A NaN edge loses to the
  // number on the other side, so the right edge is 10; otherwise one bad coordinate would spoil
  // the whole crop.
  const auto both = nivora_ui::eventloop::over::unir(Bounds{0, 5, 10, 10}, Bounds{2, 1, std::nanf(""), 20});
  EXPECT_EQ(both, (Bounds{0, 1, 10, 20}));
}

class RedrawFake : public prueba::RuntimeFake {};

// A chain of steps 10 ms apart: each callback checks the frame that the one before asked for, then
// changes one thing and asks for the next. The steps depend on their order, since the expected
// view count grows by one from step to step.
TEST_F(RedrawFake, ARedrawWithNothingChangedPresentsTheKeptSceneWithoutCallingView) {
  int vistas_after_first = 0;
  std::uint64_t retained_before = 0;
  en(t0_ + 10ms, [&](Runtime& rt) {
    vistas_after_first = registro_.vistas;
    EXPECT_EQ(rt.state->last_frame_gpu_work, std::optional<bool>(false));
    retained_before = nivora_ui::eventloop::perf::RETENIDOS.load();
    rt.state->window->request_redraw();
  });
  // An unchanged view count alone could also mean that no redraw ran; the retained total, up by
  // one, shows that a frame was presented.
  en(t0_ + 20ms, [&](Runtime& rt) {
    EXPECT_EQ(registro_.vistas, vistas_after_first);
    EXPECT_EQ(nivora_ui::eventloop::perf::RETENIDOS.load(), retained_before + 1);
    // A new size forces the full path, though nothing was invalidated.
    rt.state->surface.resize(640, 480);
    rt.state->window->request_redraw();
  });
  en(t0_ + 30ms, [&](Runtime& rt) {
    EXPECT_EQ(registro_.vistas, vistas_after_first + 1);
    // The full frame records its size, the value that a later redraw has to match before it may
    // present the kept scene.
    EXPECT_EQ(rt.state->last_frame_size, (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    // So does an animation still running after the last frame, and an overlay.
    rt.state->last_frame_animating = true;
    rt.state->window->request_redraw();
  });
  en(t0_ + 40ms, [&](Runtime& rt) {
    EXPECT_EQ(registro_.vistas, vistas_after_first + 2);
    // The flag is set by hand, with no overlay in the view, so the extra view call comes from what
    // the last frame recorded.
    rt.state->last_frame_overlay = true;
    rt.state->window->request_redraw();
  });
  en(t0_ + 50ms, [&](Runtime& rt) {
    EXPECT_EQ(registro_.vistas, vistas_after_first + 3);
    // A message drops the render cache: full path.
    rt.dispatch_model(sonda::msg::Sumar{1});
  });
  en(t0_ + 60ms, [&](Runtime& rt) {
    // No redraw was requested by hand in the step before: dispatching the message led to this
    // frame by itself, and the frame filled the cache again.
    EXPECT_EQ(registro_.vistas, vistas_after_first + 4);
    EXPECT_TRUE(rt.state->render_cache.has_value());
  });
  fake_->exit_at(t0_ + 70ms);
  correr();
  // Checked once the loop has returned. The callbacks hold references to this function's locals,
  // so they have to run before it ends.
  EXPECT_EQ(vistas_after_first, 1);  // the first frame takes the full path
}

// A resize away and back in one loop pass leaves the surface at the last
// frame's size with new, empty targets: the redraw draws into them instead
// of presenting them as the kept frame.
TEST_F(RedrawFake, AResizeAwayAndBackInOnePassDrawsTheNewTargets) {
  // A solid red page, so that a drawn target can be told from an empty one by its pixels.
  registro_.vista = [](const sonda::Modelo&) {
    return nivora_ui::View<Msg>{}
        .size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
        .background({1, 0, 0, 1});
  };
  const auto pixeles = [](Runtime& rt) {
    return rt.state->gpu.device.read_texture(rt.state->surface.target_texture());
  };
  std::vector<std::uint8_t> first;
  int vistas = 0;
  en(t0_ + 10ms, [&](Runtime& rt) {
    first = pixeles(rt);
    ASSERT_GE(first.size(), 4u);
    // The first pixel is opaque red in RGBA bytes, proof that the comparison further down is made
    // with a drawn frame.
    EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    vistas = registro_.vistas;
    const auto size = rt.state->surface.config();
    const auto id = rt.state->window->id();
    // Both events carry the same time, so no redraw comes between them: the size halves and
    // returns before the next frame. A check that compared sizes alone would find nothing changed.
    fake_->window_event_at(t0_ + 10ms, id, plat::window::ev::Resized{size.width / 2, size.height / 2});
    fake_->window_event_at(t0_ + 10ms, id, plat::window::ev::Resized{size.width, size.height});
  });
  en(t0_ + 20ms, [&](Runtime& rt) {
    EXPECT_EQ(registro_.vistas, vistas + 1);  // a full frame
    // Equal pixels show that the new targets were painted; the view count alone would not tell
    // what reached the surface.
    EXPECT_EQ(pixeles(rt), first);
  });
  fake_->exit_at(t0_ + 30ms);
  correr();
}

// The overlay's mounted tree is kept in the render cache beside the main one. A redraw with
// nothing changed still calls the view, in contrast to the same request without an overlay.
TEST_F(RedrawFake, AnOverlayViewIsCachedForHitTestingAndKeepsTheFullPath) {
  registro_.con_overlay = true;
  int vistas = 0;
  en(t0_ + 10ms, [&](Runtime& rt) {
    ASSERT_TRUE(rt.state->render_cache.has_value());
    ASSERT_TRUE(rt.state->render_cache->overlay.has_value());
    EXPECT_EQ(rt.state->render_cache->overlay->mounted.nodes.size(), 1u);
    EXPECT_TRUE(rt.state->last_frame_overlay);
    vistas = registro_.vistas;
    rt.state->window->request_redraw();
  });
  en(t0_ + 20ms, [&](Runtime&) { EXPECT_EQ(registro_.vistas, vistas + 1); });  // no retained frame under an overlay
  fake_->exit_at(t0_ + 30ms);
  correr();
}

}  // namespace

namespace {

// The over-layer pass on the real GPU stack, frame after frame.
class OverPass : public ::testing::Test {
 protected:
  // The order follows the dependencies: renderer, compositor and target are all made from the Hal.
  // Without a GL context the test is skipped, but a renderer that cannot be made is a failure.
  void SetUp() override {
    auto hal = nivora_hal::Hal::new_inner();
    REQUIRE_OR_SKIP(hal.has_value(), "no GL context here");
    hal_.emplace(*std::move(hal));
    auto renderer = nivora_raster::Renderer::create(*hal_);
    ASSERT_TRUE(renderer);
    renderer_.emplace(*std::move(renderer));
    compositor_.emplace(hal_->device);
    target_ = nivora_hal::create_intermediate(hal_->device, 200, 100);
  }

  // Runs one whole frame: a red 60×30 badge in an over layer is mounted, measured, composed into
  // target_ and submitted. The view and layout tree are new each time, so any reuse between calls
  // comes from the fixture's scratch_, fingerprint_, hashes_ and coords_, which componer receives
  // in its first argument.
  nivora_ui::eventloop::over::Resultado frame(float badge_x) {
    using V = nivora_ui::View<Msg>;
    using plat::flexgrid::px;
    auto view = V{}.size(px(200), px(100)).children(
        V{}.absolute(badge_x, 40).size(px(60), px(30)).background({1, 0, 0, 1}).over_layer());
    nivora_layout::LayoutTree tree;
    auto montado = nivora_ui::eventloop::redraw::montar_y_medir(tree, std::move(view).into_node(), typesetter_, 200,
                                                                100, std::nullopt, "layout");
    auto encoder = hal_->device.create_command_encoder("prueba");
    auto result = nivora_ui::eventloop::over::componer(
        {scratch_, fingerprint_, hashes_, coords_}, {montado.mounted, montado.layout, std::nullopt, std::nullopt},
        std::nullopt, typesetter_, *hal_, *renderer_, *compositor_, encoder, target_.view, 200, 100);
    // Composing only records commands in the encoder; the target holds the result once they are
    // submitted, which the pixel checks rely on.
    hal_->queue.submit(encoder.finish());
    return result;
  }

  std::optional<nivora_hal::Hal> hal_;
  std::optional<nivora_raster::Renderer> renderer_;
  std::optional<nivora_hal::OverlayCompositor> compositor_;
  nivora_hal::Intermediate target_;
  nivora_text::Typesetter typesetter_{};
  // Empty until a frame has over content, and then kept, so that later frames can draw into the
  // same texture.
  std::optional<nivora_ui::OverScratch> scratch_;
  std::optional<std::uint64_t> fingerprint_;
  // Six slots, as many as the parts of the scene named in the debug line.
  std::array<std::uint64_t, 6> hashes_{};
  std::vector<float> coords_;
};

// The badge spans 10 to 70 and then 12 to 72 across. Both round out to 0 to 96, so the move leaves
// the crop and the scratch size as they are and only the content has to be drawn again.
TEST_F(OverPass, ReusesItsScratchAndContentUntilTheContentChanges) {
  const auto first = frame(10);
  EXPECT_TRUE(first.composited);
  EXPECT_FALSE(first.reused);
  ASSERT_TRUE(scratch_.has_value());
  const std::uint32_t width = scratch_->width;
  EXPECT_EQ(width % 32, 0u);
  EXPECT_TRUE(fingerprint_.has_value());

  const auto same = frame(10);
  EXPECT_TRUE(same.reused);  // not rasterised again
  // No raster time at all, as the content already in the scratch is composited once more.
  EXPECT_EQ(same.raster_us, 0);

  const auto moved = frame(12);  // same crop, other content
  EXPECT_FALSE(moved.reused);
  EXPECT_EQ(scratch_->width, width);

  // The composite lands where the content is: red at the badge, nothing
  // elsewhere.
  const auto pixels = hal_->device.read_texture(target_.texture);
  // The red byte of a pixel: rows of 200 pixels, four bytes each, with no padding between rows.
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>((y * 200 + x) * 4)]; };
  // The point (30, 55) lies inside the badge, which covers 12 to 72 by 40 to 70, and (150, 10)
  // lies outside the crop. A composite placed at the frame's origin instead of at (0, 32) would
  // miss the first.
  EXPECT_GT(at(30, 55), 200);
  EXPECT_EQ(at(150, 10), 0);
}

TEST_F(OverPass, WithoutOverContentNothingIsCreatedOrComposited) {
  using V = nivora_ui::View<Msg>;
  // The green background is ordinary content, not an over layer, so componer finds nothing to do
  // and the scratch texture is not even created.
  auto view = V{}.size(plat::flexgrid::px(200), plat::flexgrid::px(100)).background({0, 1, 0, 1});
  nivora_layout::LayoutTree tree;
  auto montado = nivora_ui::eventloop::redraw::montar_y_medir(tree, std::move(view).into_node(), typesetter_, 200, 100,
                                                              std::nullopt, "layout");
  auto encoder = hal_->device.create_command_encoder("prueba");
  const auto result = nivora_ui::eventloop::over::componer(
      {scratch_, fingerprint_, hashes_, coords_}, {montado.mounted, montado.layout, std::nullopt, std::nullopt},
      std::nullopt, typesetter_, *hal_, *renderer_, *compositor_, encoder, target_.view, 200, 100);
  EXPECT_FALSE(result.composited);
  EXPECT_FALSE(scratch_.has_value());
}

}  // namespace

namespace {

// The debug switch is read once per process: the lines are checked in a
// child run of this binary with the switch set.
TEST_F(OverPass, DebugLinesChild) {
  // In an ordinary run the switch is missing and the test is skipped. In the child it draws the
  // three frames whose lines the parent reads: new, unchanged and moved.
  if (std::getenv("NIVORA_DEBUG_OVER") == nullptr) GTEST_SKIP() << "run by WritesItsDebugLines";
  (void)frame(10);
  (void)frame(10);
  (void)frame(12);
}

TEST(OverDebug, WritesItsDebugLines) {
  // On Linux /proc/self/exe is the running binary, so the child is this same program, limited by
  // the filter to the one test.
  prueba::Proceso child({"/proc/self/exe", "--gtest_filter=OverPass.DebugLinesChild"},
                        {{"NIVORA_DEBUG_OVER", ""}, {"LP_NUM_THREADS", "0"}});
  const auto result = child.esperar(std::chrono::seconds(60));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Collects the crop and scratch lines and passes over other "[over]" output. A last line without
  // a newline ends the search too: end is then npos, substr takes the rest, and the next find
  // fails.
  while ((at = result.err.find("[over] ", at)) != std::string::npos) {
    const auto end = result.err.find('\n', at);
    const std::string line = result.err.substr(at, end - at);
    if (line.find(" scratch ") != std::string::npos || line.starts_with("[over] recorte ")) lines.push_back(line);
    at = end;
  }
  ASSERT_EQ(lines.size(), 6u) << result.err;
  // Two lines for each of the three frames, the crop first, at the even positions. The share is 96
  // · 64 = 6144 of 200 · 100 = 20000 pixels, or 30.7%.
  for (std::size_t i : {0u, 2u, 4u}) EXPECT_EQ(lines[i], "[over] recorte 96x64 en (0,32) — 30.7% del frame 200x100");
  // The first frame has nothing to compare with, so all six parts count as changed, and
  // reusa=false because the scratch was just made.
  EXPECT_EQ(lines[1],
            "[over] falla   scratch 96x64 reusa=false cambió: "
            "path_tags,path_data,draw_tags,draw_data,transforms,resources | ");
  EXPECT_EQ(lines[3], "[over] ACIERTO scratch 96x64 reusa=true cambió: nada | ");
  // The badge moved 2 pixels right: the path coordinates that changed, with
  // their positions, old and new values.
  EXPECT_EQ(lines[5],
            "[over] falla   scratch 96x64 reusa=true cambió: path_data | [0] 10→12 [2] 70→72 [4] 70→72 [6] 10→12 "
            "[8] 10→12");
}

}  // namespace

namespace {

// A platform surface whose frame requests are answered from a script.
struct SuperficieGuionada : plat::gpu::SurfaceBackend {
  std::deque<plat::gpu::SurfaceStatus> respuestas;  // Success once empty
  int presentados = 0;
  // Offers a single choice of each kind, so the surface configuration does not depend on the
  // machine's real window system.
  plat::gpu::SurfaceCapabilities capabilities(const plat::gpu::Adapter&) override {
    return {{plat::gpu::TextureFormat::Rgba8Unorm}, {plat::gpu::PresentMode::Fifo},
            {plat::gpu::CompositeAlphaMode::Opaque}, plat::gpu::usage::RENDER_ATTACHMENT};
  }
  std::optional<plat::gpu::Error> configure(plat::gpu::Device&, const plat::gpu::SurfaceConfiguration&) override {
    return std::nullopt;
  }
  // Each request uses up one scripted answer. The texture has the configured size and comes back
  // with a failing status as well, so it is the status that has to stop the frame.
  std::pair<plat::gpu::SurfaceStatus, plat::gpu::Texture> current_texture(
      plat::gpu::Device& device, const plat::gpu::SurfaceConfiguration& c) override {
    auto status = plat::gpu::SurfaceStatus::Success;
    if (!respuestas.empty()) {
      status = respuestas.front();
      respuestas.pop_front();
    }
    return {status, nivora_hal::create_intermediate(device, c.width, c.height).texture};
  }
  // Shows nothing and only counts, which lets a test tell a skipped frame from a presented one.
  void present(const plat::gpu::Texture&) override { ++presentados; }
};

// A runtime state over a scripted surface, driven without a loop.
class RedrawGuionado : public ::testing::Test {
 protected:
  // Real window and GL device, scripted surface. The global sonda::registro is set first, as the
  // application model reports through it, and the window's redraw requests go to redraws_, where a
  // test can take them out.
  void SetUp() override {
    sonda::registro = &registro_;
    auto window = plat::window::Window::create({.title = "guion", .width = 64, .height = 48, .visible = false});
    REQUIRE_OR_SKIP(window.has_value(), "no window here");
    (*window)->attach_redraw_requests(redraws_);
    auto hal = nivora_hal::Hal::new_inner();
    REQUIRE_OR_SKIP(hal.has_value(), "no GL context here");
    guion_ = std::make_shared<SuperficieGuionada>();
    auto surface = nivora_hal::WindowSurface::from_surface(*hal, *window, plat::gpu::Surface(guion_));
    ASSERT_TRUE(surface) << surface.error().display();
    auto renderer = nivora_raster::Renderer::create(*hal);
    ASSERT_TRUE(renderer);
    // The compositors are built from hal->device before the Hal is moved into the stack; after
    // that move it must not be used here.
    nivora_hal::OverlayCompositor overlay(hal->device);
    nivora_hal::BlurCompositor blur(hal->device);
    nivora_hal::ColorFilterCompositor color_filter(hal->device);
    nivora_ui::GpuStack stack{*std::move(hal),    *std::move(surface), *std::move(renderer),
                              std::move(overlay), std::move(blur),     std::move(color_filter)};
    auto adapter = nivora_ui::A11yAdapter::create(**window, {}, {}, {});
    state_ = std::make_unique<nivora_ui::RuntimeState<sonda::App>>(*window, std::move(stack), adapter,
                                                                    sonda::Modelo{}, false);
  }
  // The global would otherwise keep pointing at registro_, which dies with the fixture.
  void TearDown() override { sonda::registro = nullptr; }

  // Exactly one redraw. There is no loop to answer a request made during it; the request waits in
  // redraws_ until the test takes it.
  void redibujar() { nivora_ui::eventloop::redraw::handle_redraw<sonda::App>(*state_, handle_); }

  sonda::Registro registro_;
  std::shared_ptr<plat::window::RedrawRequests> redraws_ = std::make_shared<plat::window::RedrawRequests>();
  std::shared_ptr<SuperficieGuionada> guion_;
  std::unique_ptr<nivora_ui::RuntimeState<sonda::App>> state_;
  nivora_ui::Handle<Msg> handle_ = nivora_ui::Handle<Msg>::inert();
};

// Follows the failure count through the real redraw: seven failures each ask for one new frame,
// while the eighth sets the rebuild flag and asks for none.
TEST_F(RedrawGuionado, EightTimeoutsInARowAskForARebuildWithoutAnotherFrame) {
  guion_->respuestas.assign(8, plat::gpu::SurfaceStatus::Timeout);
  plat::testing::StderrCapture capture;
  for (int i = 1; i <= 8; ++i) {
    redibujar();
    if (i < 8) {
      // Taking the requests also empties the list, so each pass sees only the one made by its own
      // redraw.
      EXPECT_EQ(redraws_->take().size(), 1u) << i;
      EXPECT_EQ(state_->acquire_failures, static_cast<std::uint32_t>(i));
      EXPECT_FALSE(state_->gpu_rebuild_pending);
    }
  }
  const std::string text = capture.finish();
  EXPECT_TRUE(redraws_->take().empty());
  EXPECT_TRUE(state_->gpu_rebuild_pending);
  EXPECT_EQ(state_->acquire_failures, 0u);
  // Three notices and the closing line; failures 4 to 7 are silent.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
  EXPECT_NE(text.find("nivora-ui: 8 acquire fallidos seguidos (último: Timeout) → rehago el stack GPU\n"),
            std::string::npos);
  EXPECT_EQ(guion_->presentados, 0);
  // The surface is asked for its texture before the view is called, so a failed acquisition costs
  // no view, mount or layout.
  EXPECT_EQ(registro_.vistas, 0);  // no frame was built
}

TEST_F(RedrawGuionado, AnOccludedWindowSkipsTheFrameSilentlyAndASuccessResetsTheCount) {
  // Three answers for four redraws: once the script is empty the surface answers Success, which
  // the last redraw relies on.
  guion_->respuestas = {plat::gpu::SurfaceStatus::Timeout, plat::gpu::SurfaceStatus::Timeout,
                        plat::gpu::SurfaceStatus::Occluded};
  const auto occluded_before = nivora_ui::eventloop::perf::OCLUIDOS.load();
  plat::testing::StderrCapture capture;
  redibujar();
  redibujar();
  (void)redraws_->take();
  redibujar();  // occluded
  const std::string text = capture.finish();
  // The requests of the two timeouts were taken out before, so an empty list shows that the
  // occluded redraw asked for nothing. Asking again would keep a hidden window redrawing without
  // end.
  EXPECT_TRUE(redraws_->take().empty());
  EXPECT_EQ(nivora_ui::eventloop::perf::OCLUIDOS.load(), occluded_before + 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  // Occlusion leaves the count at 2, neither adding to it nor clearing it; only the successful
  // frame below brings it back to 0.
  EXPECT_EQ(state_->acquire_failures, 2u);
  redibujar();  // a frame
  EXPECT_EQ(state_->acquire_failures, 0u);
  EXPECT_EQ(guion_->presentados, 1);
  EXPECT_TRUE(state_->render_cache.has_value());
}

}  // namespace
