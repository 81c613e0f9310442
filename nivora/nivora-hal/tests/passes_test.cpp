/*
 * Compares the blur, colour matrix and overlay passes with references computed on the CPU. A test
 * uploads reproducible noise, records a pass through grabar, which also submits it, then reads the
 * texture back and lets cerca allow a difference of one per channel. Cases where nothing may be
 * drawn are part of the same tests. The rectangle clipping that the passes and the blur reference
 * rely on is tested on its own first.
 */
#include <cmath>

#include "support.hpp"

namespace {

using namespace nivora_hal;
using Pixels = std::vector<std::uint8_t>;

constexpr std::uint32_t W = 16;
constexpr std::uint32_t H = 12;

Pixels patron(std::uint32_t semilla, std::uint32_t w = W, std::uint32_t h = H) {
  Pixels pixels(std::size_t{w} * h * 4);
  // Unsigned arithmetic wraps, so a seed gives the same bytes on every run and platform.
  std::uint32_t x = semilla * 2654435761u + 1;
  for (auto& p : pixels) {
    x = x * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat quickly; the lowest one
    // merely alternates.
    p = static_cast<std::uint8_t>(x >> 24);
  }
  return pixels;
}

// Clamping has to come before the cast: 1.2 would become 306 and wrap to 50 instead of 255. Halves
// round up, so 0.5 gives 128.
std::uint8_t byte_de(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The true separable Gaussian with samples clamped at the target's edges; the
// horizontal result is stored in 8 bits, as the scratch target holds it.
Pixels blur_referencia(const Pixels& t, PixelRect rect, float sigma) {
  // Starting from a copy leaves everything outside the rectangle as it was.
  Pixels out = t;
  const auto s = pixel_rect(rect, W, H);
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!s || !(sigma > 0)) return out;
  // The radius stays between 1 and 32. With sigma 0.1 the neighbours weigh about e^-50, so the
  // image hardly changes; with 1e30 all 65 weights are practically 1 and the blur becomes a plain
  // average.
  const int r = static_cast<int>(blur_radius(sigma));
  std::vector<double> w;
  double suma = 0;
  for (int i = -r; i <= r; ++i) {
    w.push_back(std::exp(-double(i * i) / (2.0 * sigma * sigma)));
    // Dividing by the sum of the weights actually used keeps flat areas at their level although
    // the tails are cut off.
    suma += w.back();
  }
  const auto at = [](const auto& img, int x, int y, int c) {
    // Coordinates are clamped to the target, not to the rectangle, so texels outside the rectangle
    // still feed the blur near its border.
    x = std::clamp(x, 0, int(W) - 1);
    y = std::clamp(y, 0, int(H) - 1);
    return double(img[(std::size_t(y) * W + std::size_t(x)) * 4 + std::size_t(c)]) / 255.0;
  };
  Pixels h = t;
  // Every row is blurred, not just those of the rectangle, because the vertical step reads up to r
  // rows above and below it.
  for (int y = 0; y < int(H); ++y)
    for (int x = int(s->x); x < int(s->x + s->width); ++x)
      for (int c = 0; c < 4; ++c) {
        double acc = 0;
        for (int i = -r; i <= r; ++i) acc += w[std::size_t(i + r)] * at(t, x + i, y, c);
        h[(std::size_t(y) * W + std::size_t(x)) * 4 + std::size_t(c)] = byte_de(acc / suma);
      }
  // Reads the horizontal result from h and writes to out, so no texel sees a neighbour already
  // blurred vertically.
  for (int y = int(s->y); y < int(s->y + s->height); ++y)
    for (int x = int(s->x); x < int(s->x + s->width); ++x)
      for (int c = 0; c < 4; ++c) {
        double acc = 0;
        for (int i = -r; i <= r; ++i) acc += w[std::size_t(i + r)] * at(h, x, y + i, c);
        out[(std::size_t(y) * W + std::size_t(x)) * 4 + std::size_t(c)] = byte_de(acc / suma);
      }
  return out;
}

// The first texel that is off ends this function, which avoids hundreds of failures for one bad
// image. The calling test carries on afterwards.
void cerca(const Pixels& got, const Pixels& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_LE(std::abs(int(got[i]) - int(want[i])), 1)
        << what << ": texel " << i / 4 << " channel " << i % 4 << " got " << int(got[i]) << " want " << int(want[i]);
}

class Pases : public prueba::ConGpu {
 protected:
  plat::gpu::Texture con(const Pixels& pixels, std::uint32_t w = W, std::uint32_t h = H) {
    auto t = textura(w, h);
    // Rows are tightly packed at w * 4 bytes, so pixels must hold exactly w * h * 4 bytes.
    hal_.queue.write_texture({t}, pixels, {0, w * 4, h}, w, h);
    return t;
  }
  template <typename F>
  void grabar(F&& f) {
    // Everything f records goes out in one submission, before any later read_texture.
    auto encoder = hal_.device.create_command_encoder("prueba");
    f(encoder);
    hal_.queue.submit(encoder.finish());
  }
};

TEST(PixelRect, ClipsAndRefusesEmptyOrNaN) {
  // Clipping moves the edges and does not shift the rectangle: from -4 to 6 becomes 0 to 6, so the
  // width drops from 10 to 6.
  EXPECT_EQ(pixel_rect({-4, -4, 10, 10}, 16, 12), (Scissor{0, 0, 6, 6}));
  EXPECT_EQ(pixel_rect({10, 8, 100, 100}, 16, 12), (Scissor{10, 8, 6, 4}));
  // Matches rounding both edges down: 2.7 to 5.7 becomes 2 to 5, and 1.2 to 4.2 becomes 1 to 4.
  EXPECT_EQ(pixel_rect({2.7f, 1.2f, 3.0f, 3.0f}, 16, 12), (Scissor{2, 1, 3, 3}));
  EXPECT_EQ(pixel_rect({16, 0, 4, 4}, 16, 12), std::nullopt);
  EXPECT_EQ(pixel_rect({0, 0, -5, 4}, 16, 12), std::nullopt);
  EXPECT_EQ(pixel_rect({0, 0, 1e30f, 1e30f}, 16, 12), (Scissor{0, 0, 16, 12}));
  // The right edge lands on 0, so nothing is left inside the target.
  EXPECT_EQ(pixel_rect({-1e30f, 0, 1e30f, 4}, 16, 12), std::nullopt);
  EXPECT_EQ(pixel_rect({NAN, 0, 4, 4}, 16, 12), std::nullopt);
  EXPECT_EQ(pixel_rect({0, 0, NAN, 4}, 16, 12), std::nullopt);
  EXPECT_EQ(pixel_rect({0, 0, 4, 4}, 0, 12), std::nullopt);
  EXPECT_EQ(blur_radius(0.1f), 1.0f);
  EXPECT_EQ(blur_radius(20.0f), 32.0f);
  EXPECT_EQ(blur_radius(INFINITY), 32.0f);
}

TEST_F(Pases, BlurMatchesTheSeparableGaussian) {
  BlurCompositor blur(hal_.device);
  // The list mixes ordinary blurs with rectangles that cross the border or lie outside, and with
  // sigmas of zero, below zero and NaN. For those that can't be drawn the reference is the
  // untouched original.
  struct Caso {
    PixelRect rect;
    float sigma;
  };
  for (const auto& caso : std::vector<Caso>{{{3, 2, 8, 6}, 1.5f},
                                            {{3, 2, 8, 6}, 0.1f},
                                            {{0, 0, 16, 12}, 20.0f},
                                            {{1, 1, 9, 9}, 1e30f},
                                            {{-5, 7, 12, 30}, 2.0f},
                                            {{5, 5, 1, 1}, 3.0f},
                                            {{16, 0, 4, 4}, 2.0f},
                                            {{2, 2, 4, 4}, 0.0f},
                                            {{2, 2, 4, 4}, -3.0f},
                                            {{2, 2, 4, 4}, NAN},
                                            {{NAN, 2, 4, 4}, 2.0f}}) {
    const auto original = patron(7);
    auto target = con(original);
    // Leave something unrelated in the scratch first: the result must not
    // depend on it.
    auto otro = con(patron(99));
    grabar([&](auto& e) { blur.blur(hal_.device, hal_.queue, e, otro.create_view(), W, H, {0, 0, W, H}, 4.0f); });
    grabar([&](auto& e) {
      blur.blur(hal_.device, hal_.queue, e, target.create_view(), W, H, caso.rect, caso.sigma);
    });
    cerca(hal_.device.read_texture(target), blur_referencia(original, caso.rect, caso.sigma),
          "rect " + std::to_string(caso.rect.x) + "," + std::to_string(caso.rect.y) + " sigma " +
              std::to_string(caso.sigma));
  }
}

TEST_F(Pases, ScratchFollowsTheTargetSize) {
  BlurCompositor blur(hal_.device);
  auto grande = con(patron(1));
  // The zero-sized calls must come first: after any valid blur a scratch would exist and the check
  // below would prove nothing.
  grabar([&](auto& e) { blur.blur(hal_.device, hal_.queue, e, grande.create_view(), 0, H, {0, 0, 4, 4}, 1); });
  grabar([&](auto& e) { blur.blur(hal_.device, hal_.queue, e, grande.create_view(), W, 0, {0, 0, 4, 4}, 1); });
  EXPECT_FALSE(blur.scratch()) << "a zero-sized target records nothing";
  auto chica = con(patron(2, 8, 8), 8, 8);
  grabar([&](auto& e) { blur.blur(hal_.device, hal_.queue, e, grande.create_view(), W, H, {0, 0, 4, 4}, 1); });
  // Kept to tell a reused texture from a new one of equal size, which the width could not show.
  const auto primera = blur.scratch()->texture.state();
  grabar([&](auto& e) { blur.blur(hal_.device, hal_.queue, e, grande.create_view(), W, H, {4, 4, 4, 4}, 1); });
  EXPECT_EQ(blur.scratch()->texture.state(), primera) << "same size: reused";
  // The scratch shrinks with the target, so it is matched to the exact size and a larger one is
  // not kept for smaller targets.
  grabar([&](auto& e) { blur.blur(hal_.device, hal_.queue, e, chica.create_view(), 8, 8, {0, 0, 4, 4}, 1); });
  EXPECT_EQ(blur.scratch()->width, 8u);
  grabar([&](auto& e) { blur.blur(hal_.device, hal_.queue, e, grande.create_view(), W, H, {0, 0, 4, 4}, 1); });
  EXPECT_EQ(blur.scratch()->width, W);
  EXPECT_EQ(blur.scratch()->texture.label(), "nivora-blur-scratch");
}

TEST_F(Pases, ColorFilterAppliesTheMatrixInsideTheRectangle) {
  ColorFilterCompositor filtro(hal_.device);
  // Four rows of five: the weights of red, green, blue and alpha, then a constant to add, with one
  // row for each output channel.
  const std::array<float, 20> identidad = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  // Turns every texel into red 128 with all other channels 0, alpha included, whatever was there
  // before.
  const std::array<float, 20> solo_bias = {0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Reaches both ends of the clamp: white gives a red of 1.351, and the -0.2 pushes low alpha
  // values below zero.
  const std::array<float, 20> sepia = {0.393f, 0.769f, 0.189f, 0, 0,    0.349f, 0.686f, 0.168f, 0, 0,
                                       0.272f, 0.534f, 0.131f, 0, 0.1f, 0,      0,      0,      1, -0.2f};
  for (const auto& m : {identidad, solo_bias, sepia}) {
    const auto original = patron(3);
    auto target = con(original);
    const PixelRect rect{2, 3, 9, 5};
    grabar([&](auto& e) { filtro.apply(hal_.device, hal_.queue, e, target.create_view(), W, H, rect, m); });
    Pixels want = original;
    for (std::uint32_t y = 3; y < 8; ++y)
      for (std::uint32_t x = 2; x < 11; ++x) {
        const std::size_t i = (std::size_t(y) * W + x) * 4;
        for (int row = 0; row < 4; ++row) {
          double v = m[std::size_t(row) * 5 + 4];
          // Reads from original because want is overwritten channel by channel; otherwise green
          // would already see the new red.
          for (int c = 0; c < 4; ++c) v += m[std::size_t(row) * 5 + std::size_t(c)] * original[i + std::size_t(c)] / 255.0;
          want[i + std::size_t(row)] = byte_de(v);
        }
      }
    cerca(hal_.device.read_texture(target), want, "colour matrix");
  }
  auto target = con(patron(4));
  // A rectangle starting at the right edge and a zero width must draw nothing, so the comparison
  // is exact, without the tolerance of cerca.
  const auto antes = hal_.device.read_texture(target);
  grabar([&](auto& e) { filtro.apply(hal_.device, hal_.queue, e, target.create_view(), W, H, {W, 0, 3, 3}, solo_bias); });
  grabar([&](auto& e) { filtro.apply(hal_.device, hal_.queue, e, target.create_view(), 0, H, {0, 0, 3, 3}, solo_bias); });
  EXPECT_EQ(hal_.device.read_texture(target), antes);
}

Pixels mezcla(const Pixels& destino, const Pixels& fuente, bool straight) {
  Pixels out(destino.size());
  for (std::size_t i = 0; i < destino.size(); i += 4) {
    const double sa = fuente[i + 3] / 255.0;
    for (int c = 0; c < 3; ++c) {
      const double s = fuente[i + std::size_t(c)] / 255.0;
      // In the noise a colour can exceed its alpha, so the premultiplied sum may pass 1; byte_de
      // then limits it to 255.
      out[i + std::size_t(c)] = byte_de(s * (straight ? sa : 1.0) + destino[i + std::size_t(c)] / 255.0 * (1 - sa));
    }
    // Alpha is blended the same way in both modes; only the colour is ever scaled by it.
    out[i + 3] = byte_de(sa + destino[i + 3] / 255.0 * (1 - sa));
  }
  return out;
}

TEST_F(Pases, OverlayBlendsPremultipliedOrStraight) {
  for (const auto& [valor, straight] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {std::nullopt, false}, {"  StrAIGHT ", true}, {"straightx", false}, {"", false}}) {
    // Set before the compositor is built, and a new one is built for each value. Only "straight",
    // in any case and with outer spaces, changes the mode; "straightx" and an empty value leave it
    // premultiplied.
    prueba::Entorno entorno("NIVORA_OVERLAY_BLEND", valor);
    OverlayCompositor overlay(hal_.device);
    EXPECT_EQ(overlay.straight(), straight);
    const auto destino = patron(5);
    const auto fuente = patron(6);
    auto target = con(destino);
    auto source = con(fuente);
    grabar([&](auto& e) {
      overlay.composite(hal_.device, hal_.queue, e, target.create_view(), source.create_view());
    });
    cerca(hal_.device.read_texture(target), mezcla(destino, fuente, straight), "overlay " + valor.value_or("unset"));

    // Full red at half alpha over black.
    auto negro = textura(1, 1);
    auto rojo = con(Pixels{255, 0, 0, 128}, 1, 1);
    grabar([&](auto& e) { overlay.composite(hal_.device, hal_.queue, e, negro.create_view(), rojo.create_view()); });
    // Straight mode scales the red by 128/255 and gives 128, while premultiplied mode takes the
    // 255 as already scaled.
    EXPECT_NEAR(hal_.device.read_texture(negro)[0], straight ? 128 : 255, 1);
  }
}

TEST_F(Pases, TwoRectanglesInOneEncoderDrawIntoTheirOwnPlaces) {
  OverlayCompositor overlay(hal_.device);
  // Pixel rows count downwards while clip space points up, so the top left corner is (-1, 1) and
  // the bottom right (1, -1).
  EXPECT_EQ(ndc_de_rect({0, 0, W, H}, W, H), (NdcCorners{-1, 1, 1, -1}));
  auto target = textura(W, H);
  // All four channels are 255, so it is opaque white; the check below reads just the green one.
  auto verde = con(Pixels(2 * 2 * 4, 255), 2, 2);
  // Both draws share one submission on purpose. If the second overwrote the corners used by the
  // first, the square at the origin would stay empty.
  grabar([&](auto& e) {
    overlay.composite_rect(hal_.device, hal_.queue, e, target.create_view(), verde.create_view(), {0, 0, 4, 4}, W, H);
    overlay.composite_rect(hal_.device, hal_.queue, e, target.create_view(), verde.create_view(), {8, 6, 4, 4}, W, H);
  });
  const auto pixels = hal_.device.read_texture(target);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      // Each 2x2 source is stretched over its 4x4 rectangle, and the right and bottom edges are
      // exclusive.
      const bool dentro = (x < 4 && y < 4) || (x >= 8 && x < 12 && y >= 6 && y < 10);
      ASSERT_EQ(pixels[(std::size_t(y) * W + x) * 4 + 1], dentro ? 255 : 0) << x << "," << y;
    }
}

}  // namespace
