/*
 * Exercises the fingerprints on plain encodings, and the renderer and atlas on a real device by
 * reading textures back. Expected pixels come from a direct run of the platform rasteriser or from
 * the uploaded source itself. Small helpers build scenes that differ in one chosen respect, so a
 * failed comparison points to a single cause. The tests that need a device share a fixture that
 * opens a fresh Hal for each of them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "nivora_hal/nivora_hal.hpp"
#include "nivora_raster/nivora_raster.hpp"
#include "plat/geom/geom.hpp"
#include "plat/gpu_testing/gpu_testing.hpp"
#include "plat/raster/raster.hpp"
#include "plat/scene/scene.hpp"
#include "plat/testing/testing.hpp"

namespace {

using namespace plat::scene;
using nivora_raster::huella::huella_escena;
using nivora_raster::huella::huella_por_tramo;
using plat::geom::Affine;
using plat::geom::Circle;
using plat::geom::Rect;

// Initialised at namespace scope so that the video driver is settled before a fixture opens its
// Hal.
const bool driver_chosen = plat::testing::use_offscreen_video_without_display();

// Each call wraps its pixels in a new Blob, so two calls with equal arguments give images of
// different identity. The buffer holds w × h × 4 bytes, 48 for the default size.
ImageData imagen(std::uint8_t valor, std::uint32_t w = 4, std::uint32_t h = 3) {
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, valor);
  return *ImageData::create(Blob(std::move(pixels)), ImageFormat::Rgba8, ImageAlphaType::Alpha, w, h);
}

// x1 moves only the right edge of the first rectangle. The gradient and the image are there to
// fill the resources, so the scene has patches as well as paths.
Scene escena(float x1, const ImageData& image) {
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color{0.9f, 0.2f, 0.1f, 1.0f}, std::nullopt,
             Rect{2, 3, x1, 20});
  Gradient ramp{LinearGradient{{0, 0}, {40, 0}}, Extend::Pad,
                {{0.0f, Color{0, 0, 1, 1}, ColorSpace::Srgb}, {1.0f, Color{0, 1, 0, 0.5f}, ColorSpace::Srgb}}};
  scene.fill(FillRule::NonZero, Affine::translate(3, 4), ramp, std::nullopt, Circle{{20, 12}, 9});
  scene.draw_image(ImageBrush{image}, Affine::translate(30, 20));
  return scene;
}

// Returns 0 for a name that is not in the list.
std::uint64_t tramo(const Encoding& e, std::string_view name) {
  for (const auto& [n, h] : huella_por_tramo(e))
    if (n == name) return h;
  return 0;
}

TEST(Huella, OneCoordinateChangesOnlyThePathData) {
  const auto image = imagen(100);
  // Both scenes use the same image object; separate ones would make the resources differ too.
  const auto a = escena(30, image);
  const auto b = escena(31, image);
  EXPECT_NE(huella_escena(a.encoding()), huella_escena(b.encoding()));
  for (const auto& [name, hash] : huella_por_tramo(a.encoding())) {
    if (name == "path_data") EXPECT_NE(hash, tramo(b.encoding(), name));
    else EXPECT_EQ(hash, tramo(b.encoding(), name)) << name;
  }
  const auto coords = nivora_raster::huella::coords_de_paths(a.encoding());
  ASSERT_EQ(coords.size(), a.encoding().path_data.size());
  // Finding the right edge as exactly 30 shows that the words were read as float bit patterns.
  EXPECT_NE(std::find(coords.begin(), coords.end(), 30.0f), coords.end());
}

TEST(Huella, OpenClipsCountInTheSceneButInNoStream) {
  const auto image = imagen(1);
  Encoding a = escena(30, image).encoding();
  Encoding b = a;
  // The counter is hashed for the whole scene but belongs to none of the separate streams, so only
  // the first comparison may differ.
  b.n_open_clips += 1;
  EXPECT_NE(huella_escena(a), huella_escena(b));
  EXPECT_EQ(huella_por_tramo(a), huella_por_tramo(b));
}

TEST(Huella, ImagesCountByIdentityNotByPixels) {
  const auto image = imagen(100);
  const auto base = huella_escena(escena(30, image).encoding());
  const auto otra = imagen(100);  // same size and pixels, another identity
  EXPECT_NE(huella_escena(escena(30, otra).encoding()), base);
  // Replacing the pixels of the blob keeps its identity: 48 bytes of 7 instead of 100, under the
  // same id.
  const auto reescrita = *ImageData::create(image.pixels().replaced(std::vector<std::uint8_t>(4 * 3 * 4, 7)),
                                            ImageFormat::Rgba8, ImageAlphaType::Alpha, 4, 3);
  EXPECT_EQ(reescrita.id(), image.id());
  EXPECT_EQ(huella_escena(escena(30, reescrita).encoding()), base);
}

TEST(Huella, EmptyEncodingHasAStableFingerprint) {
  const Encoding vacia;
  const auto h = huella_escena(vacia);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(huella_escena(Encoding{}), h);
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, 1, 1});
  EXPECT_NE(huella_escena(scene.encoding()), h);
  // After a reset the counters and flags must be back at their initial values as well, because
  // they enter the fingerprint.
  scene.reset();
  EXPECT_EQ(huella_escena(scene.encoding()), h);
}

// Opens a Hal before each test. Where no GL context can be had, REQUIRE_OR_SKIP ends the setup
// before hal_ is assigned.
class ConGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the Hal is created, so a backend chosen in the environment does not decide
    // what these tests run on.
    unsetenv("NIVORA_GPU_BACKEND");
    auto hal = nivora_hal::Hal::new_inner();
    REQUIRE_OR_SKIP(hal.has_value(), "no GPU adapter here (" << hal.error().display() << "): no GL context can be had");
    hal_ = *std::move(hal);
    plat::gpu_testing::keep_gl_context_open();
  }
  nivora_hal::Hal hal_;
};

TEST_F(ConGpu, RenderedTextureEqualsTheDirectRaster) {
  auto renderer = nivora_raster::Renderer::create(hal_);
  ASSERT_TRUE(renderer);
  const auto scene = escena(30, imagen(200));
  auto target = nivora_hal::create_intermediate(hal_.device, 48, 32);
  ASSERT_TRUE(renderer->render_to_view(hal_, scene, target.view, 48, 32, {0.1f, 0.2f, 0.3f, 1.0f}));
  plat::raster::Rasterizer direct;
  // The reference never touches the GPU, so a difference points to the upload, such as wrong row
  // order or row length.
  const auto want = direct.render_image(scene, 48, 32, Color{0.1f, 0.2f, 0.3f, 1.0f});
  ASSERT_TRUE(want);
  EXPECT_EQ(hal_.device.read_texture(target.texture), want->pixels);

  // A frame smaller than its target draws only its own part.
  ASSERT_TRUE(renderer->render_to_view(hal_, scene, target.view, 0, 0, {0, 0, 0, 1}));
  // One column too many is enough to be refused, and the error text must name both sizes.
  const auto too_big = renderer->render_to_view(hal_, scene, target.view, 49, 32, {0, 0, 0, 1});
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().display(), "plat-raster render: a 49x32 frame does not fit the 48x32 target");
}

TEST_F(ConGpu, ImagesAreMarkedOncePerRunOfImageScenes) {
  auto renderer = nivora_raster::Renderer::create(hal_);
  ASSERT_TRUE(renderer);
  auto target = nivora_hal::create_intermediate(hal_.device, 40, 30);
  const auto a = imagen(10);
  const auto b = imagen(20);
  ASSERT_TRUE(renderer->render_to_view(hal_, escena(30, a), target.view, 40, 30, {0, 0, 0, 0}));
  ASSERT_TRUE(renderer->render_to_view(hal_, escena(30, a), target.view, 40, 30, {0, 0, 0, 0}));
  ASSERT_TRUE(renderer->render_to_view(hal_, escena(30, b), target.view, 40, 30, {0, 0, 0, 0}));
  // The third scene shows only b, yet a stays listed: its patches continue the run, and the
  // repeated a was added once.
  EXPECT_EQ(renderer->imagenes_vistas(), (std::vector<std::uint64_t>{a.id(), b.id()}));
  Scene sin_patches;
  // A solid fill needs no patch, so this scene ends the run and empties the list.
  sin_patches.fill(FillRule::NonZero, Affine::identity(), Color::kWhite, std::nullopt, Rect{0, 0, 5, 5});
  ASSERT_TRUE(renderer->render_to_view(hal_, sin_patches, target.view, 40, 30, {0, 0, 0, 0}));
  EXPECT_TRUE(renderer->imagenes_vistas().empty());
  ASSERT_TRUE(renderer->render_to_view(hal_, escena(30, b), target.view, 40, 30, {0, 0, 0, 0}));
  // Image b was listed before the run ended, so finding it again shows that a new run marks it
  // afresh.
  EXPECT_EQ(renderer->imagenes_vistas(), (std::vector<std::uint64_t>{b.id()}));
}

class Atlas : public ConGpu {
 protected:
  // The layout must have the texture at binding 0 and the sampler at binding 1, the order in which
  // create fills the bind group.
  nivora_raster::gpu_atlas::AtlasTextura atlas(std::uint32_t size) {
    auto layout = hal_.device.create_bind_group_layout(
        {"atlas", {{0, 2, plat::gpu::BindingKind::Texture}, {1, 2, plat::gpu::BindingKind::Sampler}}});
    auto sampler = hal_.device.create_sampler({});
    return nivora_raster::gpu_atlas::AtlasTextura::create(hal_.device, layout, sampler, size);
  }
};

TEST_F(Atlas, UploadsOnlyTheInsidePart) {
  auto at = atlas(8);
  EXPECT_EQ(at.texture().label(), "nivora-raster-gpu-atlas");
  std::vector<std::uint8_t> fuente(64);
  // Values run from 1 to 64, so no source byte equals the 0 expected in texels that were not
  // written.
  for (std::size_t i = 0; i < fuente.size(); ++i) fuente[i] = static_cast<std::uint8_t>(i + 1);
  // Clipped to 2 × 3 texels. The first byte taken is at 5 × 8 + 6 = 46 and holds 47.
  at.subir(hal_.queue, fuente, 6, 5, 10, 10);  // reaches past both edges
  at.subir(hal_.queue, fuente, 8, 0, 2, 2);    // starts at x = s
  at.subir(hal_.queue, fuente, 0, 8, 2, 2);
  // The start is inside the atlas, but a width of 0 still uploads nothing.
  at.subir(hal_.queue, fuente, 1, 1, 0, 4);
  const auto pixels = hal_.device.read_texture(at.texture());
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool dentro = x >= 6 && y >= 5;
      ASSERT_EQ(pixels[y * 8 + x], dentro ? fuente[y * 8 + x] : 0) << x << "," << y;
    }
  EXPECT_EQ(atlas(0).size(), 1u);
}

TEST_F(Atlas, AShortSourceStopsTheProgram) {
  auto at = atlas(8);
  // Rows 4 to 7 of an atlas 8 wide need 7 × 8 + 8 = 64 bytes, and only 56 are given.
  std::vector<std::uint8_t> corta(8 * 7);  // one row short of the rectangle
  EXPECT_DEATH(at.subir(hal_.queue, corta, 0, 4, 8, 4), "fewer bytes than the rows the rectangle touches");
}

}  // namespace

namespace {

TEST_F(ConGpu, OnlyTheChangedRectangleIsUploadedWhenTheTargetHoldsTheLastFrame) {
  using plat::geom::Affine;
  using plat::geom::Rect;
  using plat::scene::FillRule;
  auto renderer = nivora_raster::Renderer::create(hal_);
  ASSERT_TRUE(renderer);
  auto target = nivora_hal::create_intermediate(hal_.device, 48, 32);
  // Filled by hand from an intermediate texture, so the test needs no window or surface.
  nivora_hal::Frame frame;
  frame.target = target.view;
  frame.width = 48;
  frame.height = 32;
  // A square of 6 × 6 at height 4 whose left edge is x; moving it changes two separate places, the
  // one it leaves and the one it enters.
  const auto escena_con = [](double x) {
    plat::scene::Scene scene;
    scene.fill(FillRule::NonZero, Affine::identity(), Color{1, 0, 0, 1}, std::nullopt, Rect{x, 4, x + 6, 10});
    return scene;
  };
  const nivora_raster::BaseColor base{0, 0, 0, 1};
  using R = std::array<std::uint32_t, 4>;
  // The flag claims that the target holds the last frame, but no target has been recorded yet, so
  // the claim alone must not lead to a partial upload.
  ASSERT_TRUE(renderer->render_changed(hal_, escena_con(2), frame, base, true));
  EXPECT_EQ(renderer->last_upload(), (R{0, 0, 48, 32}));  // nothing uploaded before: all
  ASSERT_TRUE(renderer->render_changed(hal_, escena_con(2), frame, base, true));
  // An identical scene redraws nothing, so the box is empty and the texture is left alone.
  EXPECT_EQ(renderer->last_upload(), (R{0, 0, 0, 0}));
  ASSERT_TRUE(renderer->render_changed(hal_, escena_con(10), frame, base, true));
  // The old and the new square, grown by two pixels for antialiasing.
  EXPECT_EQ(renderer->last_upload(), (R{0, 2, 18, 10}));
  plat::raster::Rasterizer direct;
  const auto want = direct.render_image(escena_con(10), 48, 32, Color{0, 0, 0, 1});
  ASSERT_TRUE(want);
  // Comparing the whole texture also proves that the old square was erased and that the pixels
  // outside the box were still right.
  EXPECT_EQ(hal_.device.read_texture(target.texture), want->pixels);
  // A caller that drew into the target meanwhile gets a whole upload.
  ASSERT_TRUE(renderer->render_changed(hal_, escena_con(10), frame, base, false));
  // The scene did not change, so the redrawn box alone would be empty; the false flag is what
  // forces the full frame.
  EXPECT_EQ(renderer->last_upload(), (R{0, 0, 48, 32}));
}

}  // namespace
