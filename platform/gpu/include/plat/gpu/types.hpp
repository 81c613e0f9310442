// Plain values of the GPU layer: formats, usages, backend sets, limits, errors
// and the descriptors the objects are created from. Names follow the
// WebGPU-style interface the layer imitates; `name(...)` gives each value's
// display name as reports print it ("Rgba8Unorm", "Fifo", "Cpu", ...).
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::gpu {

// The layer's name, as notices about its errors print it.
inline constexpr std::string_view INTERFACE_NAME = "plat-gpu";

enum class Backend : std::uint8_t { Vulkan = 1, Metal = 2, Dx12 = 4, Gl = 8, BrowserWebGpu = 16 };

struct Backends {
  std::uint8_t bits = 0;
  static constexpr Backends of(Backend b) { return {static_cast<std::uint8_t>(b)}; }
  // Vulkan, Metal, DirectX 12 and browser WebGPU: the set tried first.
  static constexpr Backends primary() { return {1 | 2 | 4 | 16}; }
  static constexpr Backends all() { return {1 | 2 | 4 | 8 | 16}; }
  [[nodiscard]] constexpr bool contains(Backend b) const { return (bits & static_cast<std::uint8_t>(b)) != 0; }
  friend constexpr bool operator==(Backends, Backends) = default;
};

enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };
enum class MemoryHints : std::uint8_t { Performance, MemoryUsage };

enum class TextureFormat : std::uint8_t {
  R8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgb10a2Unorm,
  Rgba16Float,
};

enum class PresentMode : std::uint8_t { Fifo, FifoRelaxed, Immediate, Mailbox };
enum class CompositeAlphaMode : std::uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };

[[nodiscard]] std::string_view name(Backend value);
[[nodiscard]] std::string_view name(DeviceType value);
[[nodiscard]] std::string_view name(TextureFormat value);
[[nodiscard]] std::string_view name(PresentMode value);
[[nodiscard]] std::string_view name(CompositeAlphaMode value);

namespace usage {
inline constexpr std::uint32_t COPY_SRC = 1;
inline constexpr std::uint32_t COPY_DST = 2;
inline constexpr std::uint32_t TEXTURE_BINDING = 4;
inline constexpr std::uint32_t STORAGE_BINDING = 8;
inline constexpr std::uint32_t RENDER_ATTACHMENT = 16;
inline constexpr std::uint32_t UNIFORM = 64;
}  // namespace usage

// The subset of the interface's limits this layer knows. `defaults()` are the
// WebGPU default limits.
struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_texture_array_layers = 256;
  std::uint32_t max_bind_groups = 4;
  std::uint32_t max_sampled_textures_per_shader_stage = 16;
  std::uint32_t max_samplers_per_shader_stage = 16;
  std::uint32_t max_uniform_buffers_per_shader_stage = 12;
  std::uint32_t max_uniform_buffer_binding_size = 65536;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_color_attachments = 8;
  [[nodiscard]] static constexpr Limits defaults() { return {}; }
  friend bool operator==(const Limits&, const Limits&) = default;
};

enum class ErrorFilter : std::uint8_t { Validation, OutOfMemory, Internal };

// An error of a device, caught by an error scope or handed to the
// uncaptured-error handler. `display()` is the one-line text reports print.
struct Error {
  ErrorFilter kind = ErrorFilter::Validation;
  std::string message;
  [[nodiscard]] std::string display() const;
};
[[nodiscard]] inline std::string to_string(const Error& error) { return error.display(); }
inline std::ostream& operator<<(std::ostream& out, const Error& error) { return out << to_string(error); }

enum class DeviceLostReason : std::uint8_t { Unknown, Destroyed };
[[nodiscard]] std::string_view name(DeviceLostReason value);

struct AdapterInfo {
  std::string name;  // the renderer string
  std::string driver;
  Backend backend = Backend::Gl;
  DeviceType device_type = DeviceType::Other;
};

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  std::uint16_t anisotropy_clamp = 1;
};

struct TextureDescriptor {
  std::string label;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t mip_level_count = 1;  // only 1 is supported
  std::uint32_t sample_count = 1;     // only 1 is supported
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
  std::vector<TextureFormat> view_formats;
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
};

enum class ShaderStage : std::uint8_t { Vertex = 1, Fragment = 2 };

enum class BindingKind : std::uint8_t { Texture, Sampler, UniformBuffer };

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint8_t visibility = 0;  // bits of ShaderStage
  BindingKind kind = BindingKind::Texture;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

// GLSL names of a module's resources. GLSL 330 has no binding numbers in the
// source, so the module says which sampler uniform stands for which texture
// and sampler bindings and which uniform block for which buffer binding.
struct GlslTexture {
  std::uint32_t texture_binding = 0;
  std::uint32_t sampler_binding = 1;
  std::string name;
};
struct GlslUniformBlock {
  std::uint32_t binding = 0;
  std::string name;
};

// One GLSL 330 source holding both stages, as one WGSL module would: the
// layer compiles it once with PLAT_VERTEX defined and once with PLAT_FRAGMENT
// defined, and calls the pipeline's entry points from `main`. Vertex entry
// points write WebGPU clip coordinates (y up, texture row 0 at the top).
struct ShaderModuleDescriptor {
  std::string label;
  std::string source;
  std::vector<GlslTexture> textures;
  std::vector<GlslUniformBlock> uniform_blocks;
};

enum class BlendFactor : std::uint8_t { Zero, One, SrcAlpha, OneMinusSrcAlpha, DstAlpha, OneMinusDstAlpha };
enum class BlendOperation : std::uint8_t { Add };

struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

namespace color_writes {
inline constexpr std::uint8_t RED = 1, GREEN = 2, BLUE = 4, ALPHA = 8, ALL = 15;
}

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
  std::uint8_t write_mask = color_writes::ALL;
};

enum class LoadOp : std::uint8_t { Load, Clear };
enum class StoreOp : std::uint8_t { Store, Discard };

}  // namespace plat::gpu
