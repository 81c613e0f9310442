// Command recording and its replay at submission.
#include <fmt/format.h>

#include <array>

#include "internal.hpp"

namespace plat::gpu {

namespace {
// Wraps one operation in the variant that `Queue::submit` later visits with a `Replay`; no GL call
// happens while recording.
std::shared_ptr<detail::Command> command(auto op) {
  return std::make_shared<detail::Command>(detail::Command{std::move(op)});
}
}  // namespace

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  record(command(detail::BeginPass{descriptor.label, descriptor.color_attachment}));
  // The pass keeps a bare pointer to this encoder, so the encoder must stay in place and outlive
  // the pass or its `end`.
  return RenderPass(this);
}

// Moves the recorded list out. What a still open pass records afterwards, its `EndPass` included,
// is not in the returned buffer; `Queue::submit` closes such a pass itself.
CommandBuffer CommandEncoder::finish() { return CommandBuffer(std::move(commands_)); }

// The source loses its encoder, so its destructor records no second `EndPass`.
RenderPass::RenderPass(RenderPass&& other) noexcept : encoder_(std::exchange(other.encoder_, nullptr)) {}

RenderPass::~RenderPass() { end(); }

void RenderPass::end() {
  // Makes `end` harmless to repeat: after an explicit call the destructor finds no encoder and
  // does nothing.
  if (encoder_ == nullptr) return;
  encoder_->record(command(detail::EndPass{}));
  encoder_ = nullptr;
}

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  // Once the pass has ended or been moved from, this and the other recording calls are ignored
  // without an error.
  if (encoder_ != nullptr) encoder_->record(command(detail::SetPipeline{pipeline}));
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (encoder_ != nullptr) encoder_->record(command(detail::SetBindGroup{index, group}));
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  if (encoder_ != nullptr) encoder_->record(command(detail::SetScissor{x, y, width, height}));
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count) {
  if (encoder_ != nullptr) encoder_->record(command(detail::Draw{vertex_count, instance_count}));
}

namespace {

// Replays one command buffer on the GL context.
class Replay {
 public:
  explicit Replay(detail::DeviceState& device) : device_(device) {}

  void operator()(const detail::BeginPass& begin) {
    // State from an earlier pass must not leak into this one, so the pipeline and the groups are
    // dropped as well; each pass has to set them again.
    target_ = begin.attachment.view.state().get();
    label_ = begin.label;
    pipeline_ = nullptr;
    groups_ = {};
    // A window's texture is accepted on the strength of its window alone; others must be valid. On
    // failure `target_` stays null, which turns the commands up to the next `BeginPass` into
    // no-ops, so one bad attachment gives one report and not one for each draw.
    if (target_ == nullptr || (!target_->valid && target_->window == nullptr)) {
      fail("the colour attachment is invalid");
      target_ = nullptr;
      return;
    }
    if (!detail::same_context(device_, target_->device)) {
      fail("the colour attachment was made on another GL context");
      target_ = nullptr;
      return;
    }
    if (target_->window != nullptr) {
      // Framebuffer 0 means the drawable that is current, so the window has to be made current
      // before it is bound.
      device_.context->make_current(target_->window);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
      device_.context->make_current();
      glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer);
    }
    glViewport(0, 0, static_cast<GLsizei>(target_->width), static_cast<GLsizei>(target_->height));
    // Clearing obeys both the scissor and the colour mask. The scissor goes off here and the mask
    // is opened below; otherwise an earlier draw that wrote only red, say, would make this clear
    // touch only red.
    glDisable(GL_SCISSOR_TEST);
    if (begin.attachment.load == LoadOp::Clear) {
      const auto& c = begin.attachment.clear_value;
      const GLfloat colour[4] = {static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
                                 static_cast<GLfloat>(c.a)};
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearBufferfv(GL_COLOR, 0, colour);
    }
  }

  void operator()(const detail::SetPipeline& set) {
    if (target_ != nullptr) pipeline_ = set.pipeline.state().get();
  }

  void operator()(const detail::SetBindGroup& set) {
    if (target_ == nullptr) return;
    // There are four slots, so index 4 and above are reported and the groups already set stay as
    // they were.
    if (set.index >= groups_.size()) return fail(fmt::format("bind group index {} is out of range", set.index));
    groups_[set.index] = set.group.state().get();
  }

  void operator()(const detail::SetScissor& scissor) {
    if (target_ == nullptr) return;
    // Written with subtractions because a sum could wrap: x = 10 with width = 4294967290 adds up
    // to 4 in 32 bits and would pass. Testing `x > width` first keeps the subtraction from going
    // below zero. A refused rectangle leaves the previous scissor state in force.
    if (scissor.x > target_->width || scissor.width > target_->width - scissor.x || scissor.y > target_->height ||
        scissor.height > target_->height - scissor.y)
      return fail(fmt::format("scissor rectangle ({}, {}, {}, {}) reaches outside the {}x{} attachment", scissor.x,
                              scissor.y, scissor.width, scissor.height, target_->width, target_->height));
    glEnable(GL_SCISSOR_TEST);
    // A window's framebuffer has its origin at the bottom.
    const std::uint32_t y =
        target_->window != nullptr ? target_->height - scissor.y - scissor.height : scissor.y;
    // For a window 600 high, y = 10 and height = 100 become 600 - 10 - 100 = 490. Textures keep y
    // as given, because their row 0 is the top row; the flip uniform set in the draw has to agree
    // with this.
    glScissor(static_cast<GLint>(scissor.x), static_cast<GLint>(y), static_cast<GLsizei>(scissor.width),
              static_cast<GLsizei>(scissor.height));
  }

  void operator()(const detail::Draw& draw) {
    if (target_ == nullptr) return;
    if (pipeline_ == nullptr || !pipeline_->valid) return fail("draw without a valid pipeline");
    // GL object names mean something only within their own context, so a program from another one
    // could name a different object here.
    if (!detail::same_context(device_, pipeline_->device)) return fail("the pipeline was made on another GL context");
    glUseProgram(pipeline_->program);
    // A negative location means the program has no such uniform. The sign is chosen at each draw,
    // so one pipeline can serve both windows and textures.
    if (pipeline_->flip_location >= 0)
      glUniform1f(pipeline_->flip_location, target_->window != nullptr ? 1.0f : -1.0f);
    const auto& blend = pipeline_->target.blend;
    if (blend) {
      glEnable(GL_BLEND);
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(factor(blend->color.src_factor), factor(blend->color.dst_factor),
                          factor(blend->alpha.src_factor), factor(blend->alpha.dst_factor));
    } else {
      glDisable(GL_BLEND);
    }
    const auto mask = pipeline_->target.write_mask;
    glColorMask((mask & color_writes::RED) != 0, (mask & color_writes::GREEN) != 0, (mask & color_writes::BLUE) != 0,
                (mask & color_writes::ALPHA) != 0);
    // GLSL 330 samplers join texture and sampler in one unit. The texture binding number serves as
    // that unit and the sampler is bound to it too; the blitter's pair 0 and 1 therefore uses unit
    // 0 only.
    for (const auto& texture : pipeline_->textures) {
      const auto* view_entry = find(texture.texture_binding);
      const auto* sampler_entry = find(texture.sampler_binding);
      const auto* view = view_entry ? std::get_if<TextureView>(&view_entry->resource) : nullptr;
      const auto* sampler = sampler_entry ? std::get_if<Sampler>(&sampler_entry->resource) : nullptr;
      if (view == nullptr || view->state() == nullptr || !view->state()->valid || sampler == nullptr)
        return fail(fmt::format("binding {} or {} holds no valid texture and sampler", texture.texture_binding,
                                texture.sampler_binding));
      // Reading a texture while drawing into it is undefined in GL, so the draw is dropped.
      if (view->state().get() == target_) return fail("the colour attachment is also bound for sampling");
      if (!detail::same_context(device_, view->state()->device) ||
          !detail::same_context(device_, sampler->state()->device))
        return fail(fmt::format("binding {} or {} was made on another GL context", texture.texture_binding,
                                texture.sampler_binding));
      glActiveTexture(GL_TEXTURE0 + texture.texture_binding);
      glBindTexture(GL_TEXTURE_2D, view->state()->texture);
      glBindSampler(texture.texture_binding, sampler->state()->sampler);
    }
    for (const auto& block : pipeline_->uniform_blocks) {
      const auto* entry = find(block.binding);
      const auto* buffer = entry ? std::get_if<Buffer>(&entry->resource) : nullptr;
      if (buffer == nullptr || buffer->state() == nullptr || buffer->state()->buffer == 0)
        return fail(fmt::format("binding {} holds no valid uniform buffer", block.binding));
      if (!detail::same_context(device_, buffer->state()->device))
        return fail(fmt::format("binding {} was made on another GL context", block.binding));
      glBindBufferBase(GL_UNIFORM_BUFFER, block.binding, buffer->state()->buffer);
    }
    // A core profile context draws nothing without a bound vertex array, even when the shader
    // works from `gl_VertexID` alone.
    glBindVertexArray(device_.vertex_array);
    glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(draw.vertices),
                          static_cast<GLsizei>(draw.instances));
  }

  void operator()(const detail::EndPass&) {
    // With no pass open this does nothing, so the extra `EndPass` that `submit` sends after each
    // buffer is harmless.
    if (target_ == nullptr) return;
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A window's drawable stays current until it is presented: making the
    // helper's drawable current in between loses the window's back buffer
    // with Mesa's software drivers (the next present showed black). Work on
    // textures stays on it as well (ContextState::make_current).
    target_ = nullptr;
    pipeline_ = nullptr;
  }

 private:
  static GLenum factor(BlendFactor value) {
    switch (value) {
      case BlendFactor::Zero: return GL_ZERO;
      case BlendFactor::One: return GL_ONE;
      case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
      case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
      case BlendFactor::DstAlpha: return GL_DST_ALPHA;
      case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
  }

  // Looks through the groups in index order by binding number alone. If groups 0 and 2 both hold
  // binding 1, the one in group 0 wins, so binding numbers have to be unique across the groups of
  // a draw.
  const BindGroupEntry* find(std::uint32_t binding) const {
    for (const auto* group : groups_)
      if (group != nullptr)
        if (const auto* entry = group->find(binding)) return entry;
    return nullptr;
  }

  // Reports to the device and returns normally: only the offending command is skipped, and replay
  // goes on with the next one.
  void fail(const std::string& why) {
    device_.report({ErrorFilter::Validation, fmt::format("render pass '{}': {}", label_, why)});
  }

  detail::DeviceState& device_;
  // This pointer and those below are borrowed from the recorded commands, so the command buffer
  // must stay alive during the replay. Null means that no usable pass is open.
  const detail::TextureState* target_ = nullptr;
  const detail::RenderPipelineState* pipeline_ = nullptr;
  std::array<const detail::BindGroupState*, 4> groups_{};
  std::string label_;
};

}  // namespace

void Queue::submit(std::span<const CommandBuffer> buffers) {
  // Work for a lost device is dropped without a report.
  if (device_->lost.load()) return;
  // Done even for an empty list, since collecting driver errors below needs a current context.
  device_->context->make_current();
  for (const auto& buffer : buffers) {
    // A fresh replay for each buffer keeps the pass state of one from reaching the next.
    Replay replay(*device_);
    for (const auto& entry : buffer.commands()) std::visit(replay, entry->op);
    replay(detail::EndPass{});  // a pass left open by its recorder
  }
  device_->collect_driver_errors("submit");
}

}  // namespace plat::gpu
