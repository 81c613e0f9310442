// The device, its resources and its queue.
#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "internal.hpp"

namespace plat::gpu {
namespace detail {

// Picks the storage GL allocates and the layout of the pixels passed in and out. Bgra8Unorm is
// stored as GL_RGBA8 and only its transfer format differs: uploading the bytes 10, 20, 30, 255
// stores red 30, green 20, blue 10. An sRGB variant changes the storage format alone.
PixelTransfer pixel_transfer(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::Bgra8Unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case TextureFormat::Bgra8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
    // This packed type keeps red in the lowest ten bits of each 32-bit word and alpha in the top
    // two.
    case TextureFormat::Rgb10a2Unorm: return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV};
    case TextureFormat::Rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
  }
  // Reached only for a value outside the enumeration, which is then handled like Rgba8Unorm.
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// The vertex array is made along with the first successful pipeline, so a device that built none
// has nothing to delete and leaves the current context alone.
DeviceState::~DeviceState() {
  if (vertex_array != 0) {
    context->make_current();
    glDeleteVertexArrays(1, &vertex_array);
  }
}

// Searches the scopes from the innermost outward, and the first whose filter equals the error's
// kind takes it. With a Validation scope open and an Internal scope inside it, a Validation error
// passes the inner one and lands in the outer. An error that meets a matching scope does not reach
// the handler, even when that scope is already filled.
void DeviceState::report(Error error) {
  std::function<void(const Error&)> handler;
  {
    std::lock_guard lock(mutex);
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
      if (scope->filter != error.kind) continue;
      // A scope keeps the first error it catches.
      if (!scope->error) scope->error = std::move(error);
      return;
    }
    // Copied under the lock but called after it is released: the mutex is not recursive, so a
    // handler that opened a scope or reported another error would otherwise deadlock.
    handler = uncaptured;
  }
  if (handler) handler(error);
}

// The device's context must be current on entry, because glGetError reads whichever context is
// current. `operation` only prefixes the messages.
void DeviceState::collect_driver_errors(const char* operation) {
  // The list belongs to the context, so devices that share one also share it, and whichever
  // collects next reports what it holds.
  for (auto& message : context->debug_errors) report({ErrorFilter::Internal, fmt::format("{}: {}", operation, message)});
  context->debug_errors.clear();
  // GL may hold several error flags and returns one per call. Reading until none is left keeps an
  // old error from being blamed on the next operation.
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
    if (code == GL_OUT_OF_MEMORY)
      report({ErrorFilter::OutOfMemory, fmt::format("{}: the driver ran out of memory", operation)});
    else
      report({ErrorFilter::Internal, fmt::format("{}: GL error 0x{:04x}", operation, code)});
  }
}

TextureState::~TextureState() {
  // A refused texture and a window's swapchain image own no GL names. Returning here also avoids
  // touching `device`, which is null for a texture without an owner.
  if (texture == 0 && framebuffer == 0) return;
  // GL names are numbers local to a context. With another context current, the deletes below could
  // hit unrelated objects that happen to have the same numbers.
  device->context->make_current();
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  if (texture != 0) glDeleteTextures(1, &texture);
}

SamplerState::~SamplerState() {
  if (sampler == 0) return;
  device->context->make_current();
  glDeleteSamplers(1, &sampler);
}

BufferState::~BufferState() {
  if (buffer == 0) return;
  device->context->make_current();
  glDeleteBuffers(1, &buffer);
}

RenderPipelineState::~RenderPipelineState() {
  // The program is stored only after a successful link, so 0 marks a pipeline whose creation
  // failed.
  if (program == 0) return;
  device->context->make_current();
  glDeleteProgram(program);
}

// A linear search in which the first entry wins if a binding number occurs twice. The pointer
// refers into `entries` and lasts only as long as that vector is unchanged.
const BindGroupEntry* BindGroupState::find(std::uint32_t binding) const {
  for (const auto& entry : entries)
    if (entry.binding == binding) return &entry;
  return nullptr;
}

}  // namespace detail

std::uint32_t Texture::width() const { return state_->width; }
std::uint32_t Texture::height() const { return state_->height; }
TextureFormat Texture::format() const { return state_->format; }
std::uint32_t Texture::usage() const { return state_->usage; }
const std::string& Texture::label() const { return state_->label; }
Texture TextureView::texture() const { return Texture(state_); }
std::uint32_t TextureView::width() const { return state_->width; }
std::uint32_t TextureView::height() const { return state_->height; }
std::uint64_t Buffer::size() const { return state_->size; }
const std::string& Buffer::label() const { return state_->label; }

const Limits& Device::limits() const { return state_->limits; }
const std::string& Device::label() const { return state_->label; }
void Device::report(Error error) const { state_->report(std::move(error)); }
bool Device::is_lost() const { return state_->lost.load(); }

// Blocks the calling thread until GL has completed everything submitted on this context, including
// work from other devices that share it.
void Device::wait_idle() {
  state_->context->make_current();
  glFinish();
}

// Returns a handle even on refusal. Its state then has `valid` false and GL names of 0, so
// write_texture and read_texture report an error when given it, and the destructor has nothing to
// delete.
Texture Device::create_texture(const TextureDescriptor& descriptor) {
  auto state = std::make_shared<detail::TextureState>();
  state->device = state_;
  state->label = descriptor.label;
  state->width = descriptor.width;
  state->height = descriptor.height;
  state->format = descriptor.format;
  state->usage = descriptor.usage;
  const std::uint32_t limit = state_->limits.max_texture_dimension_2d;
  if (descriptor.width == 0 || descriptor.height == 0 || descriptor.width > limit || descriptor.height > limit) {
    state_->report({ErrorFilter::Validation,
                    fmt::format("texture '{}': size {}x{} is empty or exceeds the device limit {}", descriptor.label,
                                descriptor.width, descriptor.height, limit)});
    return Texture(state);
  }
  if (descriptor.mip_level_count != 1 || descriptor.sample_count != 1) {
    state_->report({ErrorFilter::Validation,
                    fmt::format("texture '{}': only one mip level and one sample are supported", descriptor.label)});
    return Texture(state);
  }
  state_->context->make_current();
  const auto transfer = detail::pixel_transfer(descriptor.format);
  glGenTextures(1, &state->texture);
  glBindTexture(GL_TEXTURE_2D, state->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // Only level 0 is allocated. With GL's default maximum level, a mipmapping filter would find the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(transfer.internal_format), static_cast<GLsizei>(descriptor.width),
               static_cast<GLsizei>(descriptor.height), 0, transfer.format, transfer.type, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  // GL leaves new storage undefined; WebGPU promises zeros.
  glGenFramebuffers(1, &state->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, state->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, state->texture, 0);
  const GLfloat zero[4] = {0, 0, 0, 0};
  // A clear obeys the scissor test and the colour mask. Settings left over from earlier drawing
  // could otherwise leave part of the texture, or one of its channels, unzeroed.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearBufferfv(GL_COLOR, 0, zero);
  // The framebuffer is unbound but kept in the state, because read_texture reads the pixels back
  // through it.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  state->valid = true;
  state_->collect_driver_errors("create_texture");
  return Texture(state);
}

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) {
  auto state = std::make_shared<detail::SamplerState>();
  state->device = state_;
  state_->context->make_current();
  glGenSamplers(1, &state->sampler);
  const auto wrap = [](AddressMode mode) -> GLint {
    switch (mode) {
      case AddressMode::Repeat: return GL_REPEAT;
      case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
      // Leaves the switch to share the return below with values outside the enumeration.
      case AddressMode::ClampToEdge: break;
    }
    return GL_CLAMP_TO_EDGE;
  };
  const GLint mag = descriptor.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST;
  // One mip level per texture: the mip filter never has a second level to
  // pick from, so the minification filter alone decides.
  const GLint min = descriptor.min_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST;
  glSamplerParameteri(state->sampler, GL_TEXTURE_WRAP_S, wrap(descriptor.address_mode_u));
  glSamplerParameteri(state->sampler, GL_TEXTURE_WRAP_T, wrap(descriptor.address_mode_v));
  glSamplerParameteri(state->sampler, GL_TEXTURE_WRAP_R, wrap(descriptor.address_mode_w));
  glSamplerParameteri(state->sampler, GL_TEXTURE_MAG_FILTER, mag);
  glSamplerParameteri(state->sampler, GL_TEXTURE_MIN_FILTER, min);
  glSamplerParameterf(state->sampler, GL_TEXTURE_MIN_LOD, descriptor.lod_min_clamp);
  glSamplerParameterf(state->sampler, GL_TEXTURE_MAX_LOD, descriptor.lod_max_clamp);
  state_->collect_driver_errors("create_sampler");
  return Sampler(state);
}

Buffer Device::create_buffer(const BufferDescriptor& descriptor) {
  auto state = std::make_shared<detail::BufferState>();
  state->device = state_;
  state->label = descriptor.label;
  state->size = descriptor.size;
  state->usage = descriptor.usage;
  if (descriptor.size > state_->limits.max_buffer_size) {
    state_->report({ErrorFilter::Validation, fmt::format("buffer '{}': size {} exceeds the device limit {}",
                                                         descriptor.label, descriptor.size,
                                                         state_->limits.max_buffer_size)});
    // With size 0 and no GL buffer the handle is inert: write_buffer refuses it, whatever the
    // offset and length.
    state->size = 0;
    return Buffer(state);
  }
  state_->context->make_current();
  glGenBuffers(1, &state->buffer);
  glBindBuffer(GL_UNIFORM_BUFFER, state->buffer);
  // Zero-filled, as WebGPU promises for new buffers.
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(descriptor.size), 0);
  // glBufferData copies the bytes before it returns, so the vector may go out of scope afterwards.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(descriptor.size), zeros.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  state_->collect_driver_errors("create_buffer");
  return Buffer(state);
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) {
  auto state = std::make_shared<detail::BindGroupLayoutState>();
  state->label = descriptor.label;
  state->entries = descriptor.entries;
  return BindGroupLayout(state);
}

// Holds plain data and makes no GL call; neither the label nor the layouts are checked here.
PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) {
  return PipelineLayout{descriptor.label, descriptor.bind_group_layouts};
}

// Checks the entries against the layout without touching GL. Each expected binding that is absent
// or holds the wrong kind gives its own error, yet the group is still returned with all its
// entries. Entries the layout does not mention are accepted silently, and without a layout nothing
// is checked.
BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) {
  auto state = std::make_shared<detail::BindGroupState>();
  state->label = descriptor.label;
  state->entries = descriptor.entries;
  if (descriptor.layout.state() != nullptr) {
    for (const auto& expected : descriptor.layout.state()->entries) {
      const auto* entry = state->find(expected.binding);
      const bool matches =
          entry != nullptr &&
          ((expected.kind == BindingKind::Texture && std::holds_alternative<TextureView>(entry->resource)) ||
           (expected.kind == BindingKind::Sampler && std::holds_alternative<Sampler>(entry->resource)) ||
           (expected.kind == BindingKind::UniformBuffer && std::holds_alternative<Buffer>(entry->resource)));
      if (!matches)
        state_->report({ErrorFilter::Validation, fmt::format("bind group '{}': binding {} is missing or of the "
                                                             "wrong kind for layout '{}'",
                                                             descriptor.label, expected.binding,
                                                             descriptor.layout.state()->label)});
    }
  }
  return BindGroup(state);
}

// Only keeps the source and its tables. Compilation waits for create_render_pipeline, where the
// entry points are known, so GLSL mistakes are reported there.
ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) {
  auto state = std::make_shared<detail::ShaderModuleState>();
  state->descriptor = descriptor;
  return ShaderModule(state);
}

namespace {

// Returns 0 on failure and puts the driver's message in `log`; on success `log` is left untouched
// and the caller owns the shader.
GLuint compile_stage(GLenum stage, const std::string& source, std::string& log) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  // Starts as GL_FALSE so that a query that fails without writing a result counts as a failed
  // compile.
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating null and is 0 when there is no log. At least
    // one zero byte is kept, so the text is always terminated.
    std::string text_log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text_log.data());
    // Assigning through c_str() cuts the text at its first null, which drops the terminator and
    // any padding.
    log = text_log.c_str();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Builds both stages from one module source, links them, and then fixes the texture units and
// block bindings once, so that they stay with the program. Each failure reports a Validation error
// and returns a pipeline with `valid` false and no program.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) {
  auto state = std::make_shared<detail::RenderPipelineState>();
  state->device = state_;
  state->label = descriptor.label;
  const auto fail = [&](const std::string& why) {
    state_->report({ErrorFilter::Validation, fmt::format("render pipeline '{}': {}", descriptor.label, why)});
    return RenderPipeline(state);
  };
  if (descriptor.module.state() == nullptr) return fail("no shader module");
  if (descriptor.targets.size() != 1) return fail("exactly one colour target is supported");
  const auto& module = descriptor.module.state()->descriptor;
  state->textures = module.textures;
  state->uniform_blocks = module.uniform_blocks;
  state->target = descriptor.targets.front();

  // The entry points run from main; the vertex stage's result is flipped for
  // texture targets so that texture row 0 is the top, as in WebGPU.
  const std::string vertex_source = "#version 330 core\n#define PLAT_VERTEX 1\n" + module.source +
                                    "\nuniform float plat_flip_y;\nvoid main() {\n  " +
                                    descriptor.vertex_entry_point +
                                    "();\n  gl_Position.y *= plat_flip_y;\n}\n";
  // GLSL wants #version ahead of everything but comments and white space, so it is prepended here
  // and the module must not bring its own. The two macros let the shared source tell the stages
  // apart. With the entry point `shade`, the generated main contains just `shade();`.
  const std::string fragment_source = "#version 330 core\n#define PLAT_FRAGMENT 1\n" + module.source +
                                      "\nvoid main() {\n  " + descriptor.fragment_entry_point + "();\n}\n";
  state_->context->make_current();
  std::string log;
  const GLuint vertex = compile_stage(GL_VERTEX_SHADER, vertex_source, log);
  if (vertex == 0) return fail("vertex stage of '" + module.label + "': " + log);
  const GLuint fragment = compile_stage(GL_FRAGMENT_SHADER, fragment_source, log);
  if (fragment == 0) {
    // The vertex shader is not yet attached to a program, so nothing else would free it.
    glDeleteShader(vertex);
    return fail("fragment stage of '" + module.label + "': " + log);
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Shaders still attached to a program are only flagged for deletion and go away with it. Doing
  // this before the link check covers both outcomes.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text_log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, text_log.data());
    glDeleteProgram(program);
    return fail(std::string("link: ") + text_log.c_str());
  }
  state->program = program;
  // glUniform1i writes to the program in use, so the new one must be bound while its sampler
  // uniforms are set.
  glUseProgram(program);
  for (const auto& texture : state->textures) {
    // The texture's binding number doubles as its texture unit: a texture with binding 2 is
    // sampled from unit 2. The location is -1 when the linked program has no such active uniform,
    // and that entry is skipped.
    const GLint location = glGetUniformLocation(program, texture.name.c_str());
    if (location >= 0) glUniform1i(location, static_cast<GLint>(texture.texture_binding));
  }
  for (const auto& block : state->uniform_blocks) {
    const GLuint index = glGetUniformBlockIndex(program, block.name.c_str());
    // A block the shaders do not use has no index and needs no binding.
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, block.binding);
  }
  glUseProgram(0);
  // GL sets uniforms to 0 at link time, which would flatten all geometry onto y = 0, so a draw has
  // to set this one first.
  state->flip_location = glGetUniformLocation(program, "plat_flip_y");
  state->valid = true;
  // Made once per device and shared by its pipelines.
  if (state_->vertex_array == 0) glGenVertexArrays(1, &state_->vertex_array);
  state_->collect_driver_errors("create_render_pipeline");
  return RenderPipeline(state);
}

CommandEncoder Device::create_command_encoder(std::string label) { return CommandEncoder(state_, std::move(label)); }

void Device::push_error_scope(ErrorFilter filter) {
  std::lock_guard lock(state_->mutex);
  state_->scopes.push_back({filter, std::nullopt});
}

// Closes the innermost scope and returns the error it caught, or nothing if it caught none. Scopes
// close in the reverse order of opening.
std::optional<Error> Device::pop_error_scope() {
  std::unique_lock lock(state_->mutex);
  if (state_->scopes.empty()) {
    // report() locks the same mutex, so it has to be released first.
    lock.unlock();
    state_->report({ErrorFilter::Validation, "pop_error_scope: no error scope is open"});
    return std::nullopt;
  }
  // Moved out before pop_back(), which destroys the element.
  auto scope = std::move(state_->scopes.back());
  state_->scopes.pop_back();
  return std::move(scope.error);
}

// Replaces the previous handler; an empty function turns reporting of uncaught errors off.
void Device::on_uncaptured_error(std::function<void(const Error&)> handler) {
  std::lock_guard lock(state_->mutex);
  state_->uncaptured = std::move(handler);
}

void Device::set_device_lost_callback(std::function<void(DeviceLostReason, const std::string&)> callback) {
  std::lock_guard lock(state_->mutex);
  state_->lost_callback = std::move(callback);
}

// Marks the device lost, after which queue writes do nothing. It deletes no GL objects; those go
// when the last handle to each is released.
void Device::destroy() {
  std::function<void(DeviceLostReason, const std::string&)> callback;
  {
    std::lock_guard lock(state_->mutex);
    // The exchange lets only the first call through, so the callback runs at most once even if
    // several threads call destroy().
    if (state_->lost.exchange(true)) return;
    callback = std::move(state_->lost_callback);
    state_->lost_callback = nullptr;
  }
  // Called outside the lock so that the callback may use the device.
  if (callback) callback(DeviceLostReason::Destroyed, "Device was destroyed.");
}

// Returns the pixels in the texture's own channel order, with row 0 first, or an empty vector
// after reporting a refusal.
std::vector<std::uint8_t> Device::read_texture(const Texture& texture) {
  const auto& state = texture.state();
  // A window's swapchain image has no framebuffer of its own, so it cannot be read here.
  if (state == nullptr || !state->valid || state->framebuffer == 0) {
    state_->report({ErrorFilter::Validation, "read_texture: the texture is invalid or not readable"});
    return {};
  }
  if (!detail::same_context(*state_, state->device)) {
    state_->report({ErrorFilter::Validation, "read_texture: the texture was made on another GL context"});
    return {};
  }
  state_->context->make_current();
  const auto transfer = detail::pixel_transfer(state->format);
  // Widening the first factor makes the whole product size_t. In 32 bits, 32768 x 32768 texels of
  // 4 bytes would wrap to 0.
  std::vector<std::uint8_t> pixels(std::size_t{state->width} * state->height * bytes_per_texel(state->format));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, state->framebuffer);
  glReadPixels(0, 0, static_cast<GLsizei>(state->width), static_cast<GLsizei>(state->height), transfer.format,
               transfer.type, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  state_->collect_driver_errors("read_texture");
  return pixels;
}

// ------------------------------------------------------------------ queue

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) {
  const auto& state = buffer.state();
  // The offset is tested first so that the subtraction cannot wrap below zero. For a 64-byte
  // buffer, 8 bytes at offset 60 are refused because only 4 remain, while 0 bytes at offset 64
  // pass.
  if (state == nullptr || state->buffer == 0 || offset > state->size || data.size() > state->size - offset) {
    device_->report({ErrorFilter::Validation,
                     fmt::format("write_buffer: {} bytes at offset {} do not fit buffer '{}' of {} bytes",
                                 data.size(), offset, state ? state->label : "", state ? state->size : 0)});
    return;
  }
  if (!detail::same_context(*device_, state->device)) {
    device_->report({ErrorFilter::Validation,
                     fmt::format("write_buffer: buffer '{}' was made on another GL context", state->label)});
    return;
  }
  // Tested after validation, so misuse is still reported on a lost device while a correct write is
  // silently dropped.
  if (device_->lost.load()) return;
  device_->context->make_current();
  glBindBuffer(GL_UNIFORM_BUFFER, state->buffer);
  glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()),
                  data.data());
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  device_->collect_driver_errors("write_buffer");
}

void Queue::write_texture(const ImageCopyTexture& destination, std::span<const std::uint8_t> data,
                          const ImageDataLayout& layout, std::uint32_t width, std::uint32_t height,
                          SourceLayout source) {
  const auto& state = destination.texture.state();
  // Also runs for a null texture, hence the empty label in that case.
  const auto fail = [&](const std::string& why) {
    device_->report({ErrorFilter::Validation,
                     fmt::format("write_texture into '{}': {}", state ? state->label : std::string(), why)});
  };
  if (state == nullptr || !state->valid) return fail("the texture is invalid");
  if (!detail::same_context(*device_, state->device)) return fail("the texture was made on another GL context");
  if (destination.mip_level != 0) return fail("only mip level 0 exists");
  // An empty write is no error. Leaving here also keeps `height - 1` below from wrapping around.
  if (width == 0 || height == 0) return;
  // Written as subtractions because x + width could overflow 32 bits. In a texture 256 wide, 100
  // texels at x = 200 are refused, since only 56 remain.
  if (destination.x > state->width || width > state->width - destination.x || destination.y > state->height ||
      height > state->height - destination.y)
    return fail(fmt::format("{}x{} at ({}, {}) reaches outside {}x{}", width, height, destination.x, destination.y,
                            state->width, state->height));
  const bool bgra = source == SourceLayout::Bgra8;
  if (bgra && state->format != TextureFormat::Rgba8Unorm && state->format != TextureFormat::Bgra8Unorm)
    return fail("BGRA source data needs an 8-bit RGBA texture");
  const std::uint64_t texel = bytes_per_texel(state->format);
  const std::uint64_t row_bytes = texel * width;
  // A bytes_per_row of 0 means tightly packed rows.
  const std::uint64_t stride = layout.bytes_per_row != 0 ? layout.bytes_per_row : row_bytes;
  // GL takes the row length in texels, so a stride that is not a whole number of them cannot be
  // expressed.
  if (stride < row_bytes || stride % texel != 0) return fail("bytes_per_row is too small or not a whole texel");
  // The last row needs no padding. Two rows of three 4-byte texels with a stride of 16 need 16 +
  // 12 = 28 bytes, not 32.
  const std::uint64_t needed = layout.offset + stride * (height - 1) + row_bytes;
  if (needed > data.size()) return fail(fmt::format("{} bytes are too few, {} needed", data.size(), needed));
  if (device_->lost.load()) return;
  device_->context->make_current();
  auto transfer = detail::pixel_transfer(state->format);
  // Only the description of the source changes; the driver swaps red and blue as it stores the
  // texels.
  if (bgra) transfer.format = GL_BGRA;
  glBindTexture(GL_TEXTURE_2D, state->texture);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(stride / texel));
  glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(destination.x), static_cast<GLint>(destination.y),
                  static_cast<GLsizei>(width), static_cast<GLsizei>(height), transfer.format, transfer.type,
                  data.data() + layout.offset);
  // The row length is context state, so leaving it set would skew later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  device_->collect_driver_errors("write_texture");
}

// ---------------------------------------------------------------- adapter

std::expected<std::pair<Device, Queue>, RequestDeviceError> Adapter::request_device(
    const DeviceDescriptor& descriptor) const {
  // Comes first because the context is the base of the device built below.
  if (context_ == nullptr)
    return std::unexpected(RequestDeviceError{RequestDeviceError::Kind::InvalidAdapter, {}, 0, 0});
  const Limits& wanted = descriptor.required_limits;
  const auto over = [&](const char* name, std::uint64_t asked,
                        std::uint64_t allowed) -> std::optional<RequestDeviceError> {
    if (asked <= allowed) return std::nullopt;
    return RequestDeviceError{RequestDeviceError::Kind::LimitTooHigh, name, asked, allowed};
  };
  // The limits are compared in this order and the first one exceeded is returned. Asking for a 2D
  // dimension of 16384 where 8192 is allowed gives LimitTooHigh with both numbers.
  for (auto refusal : {over("max_texture_dimension_1d", wanted.max_texture_dimension_1d, limits_.max_texture_dimension_1d),
                       over("max_texture_dimension_2d", wanted.max_texture_dimension_2d, limits_.max_texture_dimension_2d),
                       over("max_texture_dimension_3d", wanted.max_texture_dimension_3d, limits_.max_texture_dimension_3d),
                       over("max_texture_array_layers", wanted.max_texture_array_layers, limits_.max_texture_array_layers),
                       over("max_uniform_buffer_binding_size", wanted.max_uniform_buffer_binding_size,
                            limits_.max_uniform_buffer_binding_size),
                       over("max_color_attachments", wanted.max_color_attachments, limits_.max_color_attachments)}) {
    if (refusal) return std::unexpected(*refusal);
  }
  auto state = std::make_shared<detail::DeviceState>();
  state->context = context_;
  state->label = descriptor.label;
  // The device enforces what was asked for, not what the adapter could do: with 2048 requested on
  // an adapter that allows 8192, create_texture refuses a width of 4096.
  state->limits = wanted;
  Device device(state);
  // Device and queue share one state, so losing the device also stops the queue.
  return std::pair{device, Queue(state)};
}

}  // namespace plat::gpu
