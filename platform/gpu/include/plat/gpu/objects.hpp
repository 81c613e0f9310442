// The layer's objects: WebGPU-style shared handles over one OpenGL 3.3 core
// context (libepoxy).
//
// Promises, whatever the driver does:
// - every texture keeps row 0 at the top, as WebGPU does; only drawing onto a
//   window (a surface texture) flips, so nothing else ever needs to;
// - every new texture reads back as zero;
// - every texture has exactly one mip level and one sample;
// - GL objects are deleted with their context current;
// - validation errors have stable texts and go to the innermost matching
//   error scope, else to the uncaptured-error handler.
//
// Handles are cheap to copy (shared ownership); an empty handle is invalid.
// Threads: every call on the UI thread, except that a device-lost callback
// may be invoked from the thread that destroyed the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plat/gpu/types.hpp"

namespace plat::gpu {

namespace detail {
struct DeviceState;
struct TextureState;
struct SamplerState;
struct BufferState;
struct BindGroupLayoutState;
struct BindGroupState;
struct ShaderModuleState;
struct RenderPipelineState;
struct Command;
}  // namespace detail

class Texture;

class TextureView {
 public:
  TextureView() = default;
  [[nodiscard]] Texture texture() const;
  [[nodiscard]] std::uint32_t width() const;
  [[nodiscard]] std::uint32_t height() const;
  [[nodiscard]] explicit operator bool() const { return state_ != nullptr; }
  [[nodiscard]] const std::shared_ptr<detail::TextureState>& state() const { return state_; }
  explicit TextureView(std::shared_ptr<detail::TextureState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<detail::TextureState> state_;
};

class Texture {
 public:
  Texture() = default;
  [[nodiscard]] TextureView create_view() const { return TextureView(state_); }
  [[nodiscard]] std::uint32_t width() const;
  [[nodiscard]] std::uint32_t height() const;
  [[nodiscard]] TextureFormat format() const;
  [[nodiscard]] std::uint32_t usage() const;
  [[nodiscard]] const std::string& label() const;
  [[nodiscard]] explicit operator bool() const { return state_ != nullptr; }
  [[nodiscard]] const std::shared_ptr<detail::TextureState>& state() const { return state_; }
  explicit Texture(std::shared_ptr<detail::TextureState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<detail::TextureState> state_;
};

class Sampler {
 public:
  Sampler() = default;
  explicit Sampler(std::shared_ptr<detail::SamplerState> state) : state_(std::move(state)) {}
  [[nodiscard]] const std::shared_ptr<detail::SamplerState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::SamplerState> state_;
};

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::shared_ptr<detail::BufferState> state) : state_(std::move(state)) {}
  [[nodiscard]] std::uint64_t size() const;
  [[nodiscard]] const std::string& label() const;
  [[nodiscard]] const std::shared_ptr<detail::BufferState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BufferState> state_;
};

class BindGroupLayout {
 public:
  BindGroupLayout() = default;
  explicit BindGroupLayout(std::shared_ptr<detail::BindGroupLayoutState> state) : state_(std::move(state)) {}
  [[nodiscard]] const std::shared_ptr<detail::BindGroupLayoutState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BindGroupLayoutState> state_;
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::variant<TextureView, Sampler, Buffer> resource;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

class BindGroup {
 public:
  BindGroup() = default;
  explicit BindGroup(std::shared_ptr<detail::BindGroupState> state) : state_(std::move(state)) {}
  [[nodiscard]] const std::shared_ptr<detail::BindGroupState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BindGroupState> state_;
};

struct PipelineLayout {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

class ShaderModule {
 public:
  ShaderModule() = default;
  explicit ShaderModule(std::shared_ptr<detail::ShaderModuleState> state) : state_(std::move(state)) {}
  [[nodiscard]] const std::shared_ptr<detail::ShaderModuleState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::ShaderModuleState> state_;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string vertex_entry_point = "vs";
  std::string fragment_entry_point = "fs";
  std::vector<ColorTargetState> targets;  // exactly one is supported
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  explicit RenderPipeline(std::shared_ptr<detail::RenderPipelineState> state) : state_(std::move(state)) {}
  [[nodiscard]] const std::shared_ptr<detail::RenderPipelineState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::RenderPipelineState> state_;
};

struct RenderPassColorAttachment {
  TextureView view;
  LoadOp load = LoadOp::Load;
  Color clear_value;
  StoreOp store = StoreOp::Store;
};

struct RenderPassDescriptor {
  std::string label;
  RenderPassColorAttachment color_attachment;
};

// A recorded list of commands; runs when submitted.
class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::vector<std::shared_ptr<detail::Command>> commands) : commands_(std::move(commands)) {}
  [[nodiscard]] const std::vector<std::shared_ptr<detail::Command>>& commands() const { return commands_; }

 private:
  std::vector<std::shared_ptr<detail::Command>> commands_;
};

class CommandEncoder;

// Records into its encoder; ends with `end()` or when destroyed.
class RenderPass {
 public:
  RenderPass(RenderPass&&) noexcept;
  RenderPass& operator=(RenderPass&&) = delete;
  ~RenderPass();
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  // In pixels of the attachment, origin at the top left.
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count);
  void end();

 private:
  friend class CommandEncoder;
  explicit RenderPass(CommandEncoder* encoder) : encoder_(encoder) {}
  CommandEncoder* encoder_;
};

class CommandEncoder {
 public:
  CommandEncoder() = default;
  CommandEncoder(std::shared_ptr<detail::DeviceState> device, std::string label)
      : device_(std::move(device)), label_(std::move(label)) {}
  [[nodiscard]] RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
  [[nodiscard]] CommandBuffer finish();
  [[nodiscard]] const std::string& label() const { return label_; }
  void record(std::shared_ptr<detail::Command> command) { commands_.push_back(std::move(command)); }
  [[nodiscard]] const std::shared_ptr<detail::DeviceState>& device() const { return device_; }

 private:
  std::shared_ptr<detail::DeviceState> device_;
  std::string label_;
  std::vector<std::shared_ptr<detail::Command>> commands_;
};

struct ImageCopyTexture {
  Texture texture;
  std::uint32_t mip_level = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct ImageDataLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;
};

// How the bytes handed to `write_texture` are ordered. WebGPU always takes
// the texture's own format; the layer also accepts 8-bit BGRA data for 8-bit
// RGBA textures (the byte order of 32-bit ARGB images on little-endian
// machines), converted by the driver on the way in.
enum class SourceLayout : std::uint8_t { TextureFormat, Bgra8 };

class Queue {
 public:
  Queue() = default;
  explicit Queue(std::shared_ptr<detail::DeviceState> device) : device_(std::move(device)) {}
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data);
  void write_texture(const ImageCopyTexture& destination, std::span<const std::uint8_t> data,
                     const ImageDataLayout& layout, std::uint32_t width, std::uint32_t height,
                     SourceLayout source = SourceLayout::TextureFormat);
  void submit(std::span<const CommandBuffer> buffers);
  void submit(CommandBuffer buffer) { submit(std::span<const CommandBuffer>(&buffer, 1)); }

 private:
  std::shared_ptr<detail::DeviceState> device_;
};

struct DeviceDescriptor {
  std::string label;
  Limits required_limits;
  MemoryHints memory_hints = MemoryHints::Performance;
};

class Device {
 public:
  Device() = default;
  explicit Device(std::shared_ptr<detail::DeviceState> state) : state_(std::move(state)) {}

  [[nodiscard]] Texture create_texture(const TextureDescriptor& descriptor);
  [[nodiscard]] Sampler create_sampler(const SamplerDescriptor& descriptor);
  [[nodiscard]] Buffer create_buffer(const BufferDescriptor& descriptor);
  [[nodiscard]] BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor);
  [[nodiscard]] PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor);
  [[nodiscard]] BindGroup create_bind_group(const BindGroupDescriptor& descriptor);
  [[nodiscard]] ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor);
  [[nodiscard]] RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor);
  [[nodiscard]] CommandEncoder create_command_encoder(std::string label);

  void push_error_scope(ErrorFilter filter);
  // Blocks until the scope's result is known; nullopt when nothing failed.
  // Popping with no scope open is itself a validation error (uncaptured).
  [[nodiscard]] std::optional<Error> pop_error_scope();
  void on_uncaptured_error(std::function<void(const Error&)> handler);
  // Called at most once, when the device is lost.
  void set_device_lost_callback(std::function<void(DeviceLostReason, const std::string&)> callback);
  // Destroys the device: later work is dropped and the device-lost callback
  // fires with the reason Destroyed. The software renderer never loses its
  // device, so this is how a loss is exercised.
  void destroy();
  [[nodiscard]] bool is_lost() const;

  // Blocks until the driver has finished every submitted command (for
  // benchmarks and readbacks that must not measure queued work).
  void wait_idle();

  [[nodiscard]] const Limits& limits() const;
  [[nodiscard]] const std::string& label() const;
  // Reports an error as the device's own checks do (for layers built on top).
  void report(Error error) const;

  // Reads a whole texture back, rows from the top, tightly packed in its
  // format's byte order (blocking; for tests and diagnostics).
  [[nodiscard]] std::vector<std::uint8_t> read_texture(const Texture& texture);

  [[nodiscard]] explicit operator bool() const { return state_ != nullptr; }
  [[nodiscard]] const std::shared_ptr<detail::DeviceState>& state() const { return state_; }
  friend bool operator==(const Device& a, const Device& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<detail::DeviceState> state_;
};

// Copies a texture onto another of any format with one full-target draw.
class TextureBlitter {
 public:
  TextureBlitter() = default;
  TextureBlitter(Device& device, TextureFormat target_format);
  void copy(Device& device, CommandEncoder& encoder, const TextureView& source, const TextureView& target) const;
  // Only the rectangle (x, y from the top left, width, height) of it.
  void copy_rect(Device& device, CommandEncoder& encoder, const TextureView& source, const TextureView& target,
                 std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) const;

 private:
  RenderPipeline pipeline_;
  BindGroupLayout layout_;
  Sampler sampler_;
};

// Bytes per texel of a format.
[[nodiscard]] std::uint32_t bytes_per_texel(TextureFormat format);

}  // namespace plat::gpu
