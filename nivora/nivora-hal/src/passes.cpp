// The blur, colour-filter and overlay passes.
#include "nivora_hal/passes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "plat/base/numeric.hpp"
#include "shaders.hpp"

namespace nivora_hal {

namespace gpu = plat::gpu;

namespace {

// Records the effect passes: a Gaussian blur, a colour matrix and an overlay composite. Each
// compositor builds its pipeline once through make_pass; each call then makes new uniform buffers
// and bind groups and records draws into the given encoder, leaving submission to the caller. A
// texture cannot be sampled while it is being rendered to, so blur and colour filter go from the
// target to a scratch texture and back, limited by a scissor. The scratch is kept between calls
// and rebuilt when the size changes. The overlay blends straight onto the target.
struct PassLabels {
  const char* shader;
  const char* bgl;
  const char* pl;
  const char* pipe;
  const char* sampler;
  const char* block;  // the uniform block's GLSL name
};

// What make_pass hands back. The constructors move all three parts into their compositor; the
// layout has to be kept because each call builds its bind groups against it.
struct Pass {
  gpu::RenderPipeline pipeline;
  gpu::Sampler sampler;
  gpu::BindGroupLayout layout;
};

// Fixes one contract for all passes: texture at binding 0, sampler at 1, uniform block at 2. The
// block is visible only to `uniform_stage`, which must be the stage that reads it: fragment for
// blur and colour filter, vertex for the overlay.
Pass make_pass(gpu::Device& device, const PassLabels& labels, const char* source, gpu::ShaderStage uniform_stage,
               gpu::FilterMode filter, std::optional<gpu::BlendState> blend) {
  const auto fragment = static_cast<std::uint8_t>(gpu::ShaderStage::Fragment);
  Pass pass;
  pass.layout = device.create_bind_group_layout(
      {labels.bgl,
       {{0, fragment, gpu::BindingKind::Texture},
        {1, fragment, gpu::BindingKind::Sampler},
        {2, static_cast<std::uint8_t>(uniform_stage), gpu::BindingKind::UniformBuffer}}});
  gpu::SamplerDescriptor sampler;
  sampler.label = labels.sampler;
  sampler.mag_filter = filter;
  sampler.min_filter = filter;
  sampler.mipmap_filter = gpu::FilterMode::Nearest;
  sampler.lod_min_clamp = 0.0f;
  sampler.lod_max_clamp = 32.0f;
  pass.sampler = device.create_sampler(sampler);
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = labels.pipe;
  descriptor.layout = device.create_pipeline_layout({labels.pl, {pass.layout}});
  // GLSL 330 has no binding qualifiers, so names make the link: `src` joins texture 0 with sampler
  // 1, and the block name leads to binding 2. Renaming either in the shader means changing it here
  // or in the labels.
  descriptor.module = device.create_shader_module({labels.shader, source, {{0, 1, "src"}}, {{2, labels.block}}});
  // The pipeline accepts only Rgba8Unorm attachments, which is what the scratch and intermediate
  // textures are. Without a blend state the output replaces the pixel.
  descriptor.targets = {gpu::ColorTargetState{gpu::TextureFormat::Rgba8Unorm, blend, gpu::color_writes::ALL}};
  pass.pipeline = device.create_render_pipeline(descriptor);
  return pass;
}

// N counts floats and must cover the std140 block of the shader: 8 floats (32 bytes) for the blur,
// 20 (80 bytes) for the colour filter, 4 (16 bytes) for the overlay.
template <std::size_t N>
gpu::Buffer uniform_buffer(gpu::Device& device, gpu::Queue& queue, const char* label,
                           const std::array<float, N>& values) {
  auto buffer = device.create_buffer({label, sizeof(float) * N, gpu::usage::UNIFORM | gpu::usage::COPY_DST});
  std::array<std::uint8_t, sizeof(float) * N> bytes{};
  std::memcpy(bytes.data(), values.data(), bytes.size());
  // Queue writes take effect before command buffers submitted later. Were one buffer rewritten
  // between two recorded draws, both would see the last values, hence a new buffer each time.
  queue.write_buffer(buffer, 0, bytes);
  return buffer;
}

// The scratch has the full size of the target even for a small rectangle, so the same uv and
// scissor coordinates fit both textures.
void ensure_scratch(gpu::Device& device, std::optional<BlurScratch>& scratch, const char* label, std::uint32_t width,
                    std::uint32_t height) {
  if (scratch && scratch->width == width && scratch->height == height) return;
  gpu::TextureDescriptor descriptor;
  descriptor.label = label;
  descriptor.width = width;
  descriptor.height = height;
  descriptor.format = gpu::TextureFormat::Rgba8Unorm;
  descriptor.usage = gpu::usage::TEXTURE_BINDING | gpu::usage::RENDER_ATTACHMENT;
  auto texture = device.create_texture(descriptor);
  auto view = texture.create_view();
  scratch = BlurScratch{std::move(texture), std::move(view), width, height};
}

// Vertices come from gl_VertexID, so no vertex buffer is bound: `vertices` is 3 for the
// full-screen triangle and 6 for the overlay's quad. Load keeps the pixels outside the scissor,
// which a clear would wipe.
void draw_pass(gpu::CommandEncoder& encoder, const char* label, const gpu::TextureView& attachment,
               const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group, std::optional<Scissor> scissor,
               std::uint32_t vertices) {
  auto pass = encoder.begin_render_pass({label, {attachment, gpu::LoadOp::Load, {}, gpu::StoreOp::Store}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  if (scissor) pass.set_scissor_rect(scissor->x, scissor->y, scissor->width, scissor->height);
  pass.draw(vertices, 1);
  pass.end();
}

}  // namespace

// Clips the rectangle to the target and turns it into whole pixels. With {-2, 1, 10, 4} on 100x50,
// x runs from 0 to 8 and y from 1 to 5, giving {0, 1, 8, 4}. One starting at x = 120 has x0 = 120
// and x1 = 100, and yields nullopt.
std::optional<Scissor> pixel_rect(PixelRect rect, std::uint32_t width, std::uint32_t height) {
  // A NaN rectangle has no extent: it records nothing rather than spreading
  // to an edge of the target.
  if (std::isnan(rect.x) || std::isnan(rect.y) || std::isnan(rect.w) || std::isnan(rect.h)) return std::nullopt;
  const float W = static_cast<float>(width);
  const float H = static_cast<float>(height);
  // fmax and fmin return the other operand when one is NaN, so without the check above a NaN would
  // become 0 or the target's edge.
  const auto x0 = plat::base::saturate_cast<std::uint32_t>(std::fmax(rect.x, 0.0f));
  const auto x1 = plat::base::saturate_cast<std::uint32_t>(std::fmax(std::fmin(rect.x + rect.w, W), 0.0f));
  const auto y0 = plat::base::saturate_cast<std::uint32_t>(std::fmax(rect.y, 0.0f));
  const auto y1 = plat::base::saturate_cast<std::uint32_t>(std::fmax(std::fmin(rect.y + rect.h, H), 0.0f));
  // Has to come before the unsigned subtractions below, which would wrap round for an empty or
  // inverted rectangle.
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return Scissor{x0, y0, x1 - x0, y1 - y0};
}

// Three sigmas, rounded up: 1.5 gives 5. The cap of 32 limits the shader to 65 samples per pixel
// and pass; a sigma of 20 would want 60 and gets 32, so wide blurs have their tails cut.
float blur_radius(float sigma) { return std::fmin(std::ceil(3.0f * sigma), 32.0f); }

BlurCompositor::BlurCompositor(gpu::Device& device) {
  auto pass = make_pass(device,
                        {"nivora-blur-shader", "nivora-blur-bgl", "nivora-blur-pl", "nivora-blur-pipe",
                         "nivora-blur-sampler", "BlurParams"},
                        shaders::BLUR, gpu::ShaderStage::Fragment, gpu::FilterMode::Linear, std::nullopt);
  pipeline_ = std::move(pass.pipeline);
  sampler_ = std::move(pass.sampler);
  bind_group_layout_ = std::move(pass.layout);
}

// Blurs rows from target to scratch, then columns from scratch to target. `width` and `height`
// must be the target's real size, since the scratch, the texel step and the clipping all derive
// from them.
void BlurCompositor::blur(gpu::Device& device, gpu::Queue& queue, gpu::CommandEncoder& encoder,
                          const gpu::TextureView& target, std::uint32_t width, std::uint32_t height, PixelRect rect,
                          float sigma) {
  // Written as a negated comparison so that a NaN sigma is refused too; a zero sigma would divide
  // by zero in the shader's weights.
  if (width == 0 || height == 0 || !(sigma > 0.0f)) return;
  const auto scissor = pixel_rect(rect, width, height);
  if (!scissor) return;
  ensure_scratch(device, scratch_, "nivora-blur-scratch", width, height);
  const float radius = blur_radius(sigma);
  const float px = 1.0f / static_cast<float>(width);
  const float py = 1.0f / static_cast<float>(height);
  // The order follows BlurParams: direction, pixel size, sigma, radius, and two floats of padding
  // that fill the last vec4.
  const auto ubo_h = uniform_buffer<8>(device, queue, "nivora-blur-ubo-h", {1, 0, px, py, sigma, radius, 0, 0});
  const auto ubo_v = uniform_buffer<8>(device, queue, "nivora-blur-ubo-v", {0, 1, px, py, sigma, radius, 0, 0});

  // The vertical pass reads scratch rows up to `radius` above and below the
  // rectangle: the horizontal pass fills those rows too, so the result is a
  // true separable Gaussian and never depends on what earlier passes left in
  // the scratch.
  const auto reach = static_cast<std::uint32_t>(radius);
  // Compared first because the unsigned subtraction would wrap near the top edge. With y = 10,
  // height 20 and reach 6 on a target 100 high, the strip runs from row 4 to row 36; with y = 4 it
  // starts at 0.
  const std::uint32_t top = scissor->y > reach ? scissor->y - reach : 0;
  const std::uint32_t bottom = std::min(height, scissor->y + scissor->height + std::min(reach, height));
  // Columns need no widening: the horizontal pass reads its neighbours from the target, where they
  // all exist.
  const Scissor horizontal{scissor->x, top, scissor->width, bottom - top};

  const auto group_h = device.create_bind_group(
      {"nivora-blur-bg-h", bind_group_layout_, {{0, target}, {1, sampler_}, {2, ubo_h}}});
  draw_pass(encoder, "nivora-blur-pass-h", scratch_->view, pipeline_, group_h, horizontal, 3);
  const auto group_v = device.create_bind_group(
      {"nivora-blur-bg-v", bind_group_layout_, {{0, scratch_->view}, {1, sampler_}, {2, ubo_v}}});
  // Back to the caller's own scissor, so the extra rows stay in the scratch and the target changes
  // only inside the rectangle.
  draw_pass(encoder, "nivora-blur-pass-v", target, pipeline_, group_v, scissor, 3);
}

ColorFilterCompositor::ColorFilterCompositor(gpu::Device& device) {
  auto pass = make_pass(device,
                        {"nivora-color-filter-shader", "nivora-color-filter-bgl", "nivora-color-filter-pl",
                         "nivora-color-filter-pipe", "nivora-color-filter-sampler", "ColorParams"},
                        shaders::COLOR_FILTER, gpu::ShaderStage::Fragment, gpu::FilterMode::Nearest, std::nullopt);
  pipeline_ = std::move(pass.pipeline);
  sampler_ = std::move(pass.sampler);
  bind_group_layout_ = std::move(pass.layout);
}

// `m` holds four rows of five: four factors and an offset for each output channel. The offset is
// added to colours in the range 0 to 1, so 0.5 means half the scale.
void ColorFilterCompositor::apply(gpu::Device& device, gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                  const gpu::TextureView& target, std::uint32_t width, std::uint32_t height,
                                  PixelRect rect, const std::array<float, 20>& m) {
  if (width == 0 || height == 0) return;
  const auto scissor = pixel_rect(rect, width, height);
  if (!scissor) return;
  ensure_scratch(device, scratch_, "nivora-color-filter-scratch", width, height);
  // Repacked for ColorParams, which wants the four rows of factors first and the offsets together
  // at the end: m[5], the first green factor, moves to position 4, and m[4], the red offset, to
  // position 16.
  const auto ubo_apply = uniform_buffer<20>(device, queue, "nivora-color-filter-ubo-apply",
                                            {m[0], m[1], m[2], m[3], m[5], m[6], m[7], m[8], m[10], m[11],
                                             m[12], m[13], m[15], m[16], m[17], m[18], m[4], m[9], m[14], m[19]});
  // An identity matrix with zero offsets turns the same pipeline into a plain copy back to the
  // target.
  const auto ubo_copy = uniform_buffer<20>(device, queue, "nivora-color-filter-ubo-copy",
                                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  const auto group_apply = device.create_bind_group(
      {"nivora-color-filter-bg-apply", bind_group_layout_, {{0, target}, {1, sampler_}, {2, ubo_apply}}});
  draw_pass(encoder, "nivora-color-filter-pass-apply", scratch_->view, pipeline_, group_apply, scissor, 3);
  const auto group_copy = device.create_bind_group(
      {"nivora-color-filter-bg-copy", bind_group_layout_, {{0, scratch_->view}, {1, sampler_}, {2, ubo_copy}}});
  draw_pass(encoder, "nivora-color-filter-pass-copy", target, pipeline_, group_copy, scissor, 3);
}

namespace {
// True for the word \"straight\" with ASCII blanks trimmed and case ignored: \" Straight\\n\"
// matches, \"straight alpha\" does not. Unset and blank values give false, which means
// premultiplied blending.
bool pide_straight() {
  const char* valor = std::getenv("NIVORA_OVERLAY_BLEND");
  if (valor == nullptr) return false;
  std::string_view texto = valor;
  constexpr std::string_view blancos = " \t\n\r\f\v";
  const auto inicio = texto.find_first_not_of(blancos);
  // All blanks: npos must not reach substr, which throws for an offset past the end.
  if (inicio == std::string_view::npos) return false;
  texto = texto.substr(inicio, texto.find_last_not_of(blancos) - inicio + 1);
  constexpr std::string_view straight = "straight";
  if (texto.size() != straight.size()) return false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    char c = texto[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != straight[i]) return false;
  }
  return true;
}
}  // namespace

// Pixel rows grow downwards and NDC upwards, so y is flipped. On 200x100, {50, 25, 100, 50} gives
// (-0.5, 0.5) to (0.5, -0.5). A zero size counts as 1 to avoid dividing by zero, and nothing is
// clipped here.
NdcCorners ndc_de_rect(PixelRect rect, std::uint32_t width, std::uint32_t height) {
  const float W = static_cast<float>(std::max(width, 1u));
  const float H = static_cast<float>(std::max(height, 1u));
  return {2.0f * rect.x / W - 1.0f, 1.0f - 2.0f * rect.y / H, 2.0f * (rect.x + rect.w) / W - 1.0f,
          1.0f - 2.0f * (rect.y + rect.h) / H};
}

// The environment is read once, at construction, and the answer is baked into the pipeline.
// Premultiplied sources already carry their alpha in the colour and use One; straight ones are
// multiplied by it while blending.
OverlayCompositor::OverlayCompositor(gpu::Device& device) : straight_(pide_straight()) {
  gpu::BlendState blend;
  blend.color = {straight_ ? gpu::BlendFactor::SrcAlpha : gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha,
                 gpu::BlendOperation::Add};
  // One in both modes: alpha must not be scaled by itself, or a 0.5 source over an empty target
  // would leave 0.25 instead of 0.5.
  blend.alpha = {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendOperation::Add};
  auto pass = make_pass(device,
                        {"nivora-overlay-composite", "nivora-overlay-bgl", "nivora-overlay-pl", "nivora-overlay-pipe",
                         "nivora-overlay-sampler", "Uniforms"},
                        shaders::OVERLAY, gpu::ShaderStage::Vertex, gpu::FilterMode::Nearest, blend);
  pipeline_ = std::move(pass.pipeline);
  sampler_ = std::move(pass.sampler);
  bind_group_layout_ = std::move(pass.layout);
}

// Stretches the whole source over the given corners. Source and target must be different textures,
// because one is sampled while the other is attached.
void OverlayCompositor::composite_ndc(gpu::Device& device, gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                      const gpu::TextureView& target, const gpu::TextureView& source,
                                      NdcCorners corners) {
  // One buffer per call: several composites in one encoder each keep their
  // own rectangle.
  const auto ubo = uniform_buffer<4>(device, queue, "nivora-overlay-ubo",
                                     {corners.x0, corners.y0, corners.x1, corners.y1});
  const auto group = device.create_bind_group(
      {"nivora-overlay-bg", bind_group_layout_, {{0, source}, {1, sampler_}, {2, ubo}}});
  draw_pass(encoder, "nivora-overlay-composite-pass", target, pipeline_, group, std::nullopt, 6);
}

void OverlayCompositor::composite(gpu::Device& device, gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                  const gpu::TextureView& target, const gpu::TextureView& source) {
  composite_ndc(device, queue, encoder, target, source, NdcCorners{-1.0f, 1.0f, 1.0f, -1.0f});
}

// `rect`, `width` and `height` are in the target's pixels; the source's own size plays no part, so
// it is scaled to the rectangle and not cropped.
void OverlayCompositor::composite_rect(gpu::Device& device, gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                       const gpu::TextureView& target, const gpu::TextureView& source,
                                       PixelRect rect, std::uint32_t width, std::uint32_t height) {
  composite_ndc(device, queue, encoder, target, source, ndc_de_rect(rect, width, height));
}

}  // namespace nivora_hal
