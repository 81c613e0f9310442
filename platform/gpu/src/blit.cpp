// The texture blitter: one full-target draw that copies a texture.
#include "internal.hpp"

namespace plat::gpu {
namespace {

// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole
// clip square without a vertex buffer. Clip y points up while texture row 0 is at the top, so v is
// turned over: the corner at y = -1 gets v = 1, and y = 1 would get v = 0.
constexpr const char* BLIT_SHADER = R"(
#ifdef PLAT_VERTEX
out vec2 uv;
void vs() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(corner, 0.0, 1.0);
  uv = vec2((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);
}
#endif
#ifdef PLAT_FRAGMENT
in vec2 uv;
uniform sampler2D source;
out vec4 colour;
void fs() { colour = texture(source, uv); }
#endif
)";

}  // namespace

TextureBlitter::TextureBlitter(Device& device, TextureFormat target_format) {
  layout_ = device.create_bind_group_layout(
      {"plat-gpu-blit-bgl",
       {{0, static_cast<std::uint8_t>(ShaderStage::Fragment), BindingKind::Texture},
        {1, static_cast<std::uint8_t>(ShaderStage::Fragment), BindingKind::Sampler}}});
  // Everything but the label stays at its default, so the copy samples with nearest filtering and
  // clamps at the edges.
  sampler_ = device.create_sampler({.label = "plat-gpu-blit-sampler"});
  // Ties the uniform `source` to texture binding 0 and sampler binding 1; these numbers must match
  // the layout above and the bind group in `copy_rect`.
  const auto module = device.create_shader_module({"plat-gpu-blit-shader", BLIT_SHADER, {{0, 1, "source"}}, {}});
  RenderPipelineDescriptor descriptor;
  descriptor.label = "plat-gpu-blit-pipe";
  descriptor.layout = device.create_pipeline_layout({"plat-gpu-blit-pl", {layout_}});
  descriptor.module = module;
  descriptor.targets = {ColorTargetState{target_format, std::nullopt, color_writes::ALL}};
  pipeline_ = device.create_render_pipeline(descriptor);
}

void TextureBlitter::copy(Device& device, CommandEncoder& encoder, const TextureView& source,
                          const TextureView& target) const {
  copy_rect(device, encoder, source, target, 0, 0, target.width(), target.height());
}

void TextureBlitter::copy_rect(Device& device, CommandEncoder& encoder, const TextureView& source,
                               const TextureView& target, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                               std::uint32_t height) const {
  // An empty rectangle records nothing, not even an empty pass.
  if (width == 0 || height == 0) return;
  const auto group = device.create_bind_group({"plat-gpu-blit-bg", layout_, {{0, source}, {1, sampler_}}});
  // The target is loaded, not cleared, so pixels outside the rectangle survive.
  auto pass = encoder.begin_render_pass({"plat-gpu-blit-pass", {target, LoadOp::Load, {}, StoreOp::Store}});
  pass.set_pipeline(pipeline_);
  pass.set_bind_group(0, group);
  // The scissor only cuts; it does not scale the source into the rectangle. With a target 100
  // wide, x = 50 and width = 50 show the right half of the source.
  if (x != 0 || y != 0 || width != target.width() || height != target.height())
    pass.set_scissor_rect(x, y, width, height);
  pass.draw(3, 1);
  pass.end();
}

}  // namespace plat::gpu
