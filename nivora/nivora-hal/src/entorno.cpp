// Environment overrides of the GPU stack.
#include <bit>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>

#include "nivora_hal/aviso.hpp"
#include "nivora_hal/hal.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_hal {
namespace {

using plat::gpu::Backend;
using plat::gpu::Backends;
using plat::gpu::PresentMode;

// The variable's value trimmed and lower-cased in ASCII; nullopt when unset
// or not valid UTF-8.
std::optional<std::string> leer(const char* variable) {
  const char* valor = std::getenv(variable);
  if (valor == nullptr) return std::nullopt;
  std::string_view texto = valor;
  if (!plat::base::is_valid_utf8(texto)) return std::nullopt;
  constexpr std::string_view blancos = " \t\n\r\f\v";
  const auto inicio = texto.find_first_not_of(blancos);
  // A blank value gives an empty string, not nullopt, so callers can tell it from an unset
  // variable.
  if (inicio == std::string_view::npos) return std::string();
  // The end is inclusive, hence the + 1: for " VK " the first kept index is 1 and the last 2, so
  // two characters remain.
  texto = texto.substr(inicio, texto.find_last_not_of(blancos) - inicio + 1);
  std::string resultado(texto);
  // Only the bytes A to Z change, so multi-byte UTF-8 sequences stay intact and the locale has no
  // say.
  for (char& c : resultado)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return resultado;
}

bool es_uno_de(const std::string& valor, std::initializer_list<std::string_view> opciones) {
  for (auto opcion : opciones)
    if (valor == opcion) return true;
  return false;
}

}  // namespace

// A blank value matches no word here, so it gets the notice and counts as no override; the power,
// memory and colour overrides take blank silently.
std::optional<Backends> backend_override() {
  const auto valor = leer("NIVORA_GPU_BACKEND");
  if (!valor) return std::nullopt;
  if (es_uno_de(*valor, {"gl", "gles", "opengl", "egl"})) return Backends::of(Backend::Gl);
  if (es_uno_de(*valor, {"vulkan", "vk"})) return Backends::of(Backend::Vulkan);
  if (*valor == "primary") return Backends::primary();
  if (*valor == "all") return Backends::all();
  aviso::escribir("nivora-hal: NIVORA_GPU_BACKEND=«{}» no reconocido; uso el default (PRIMARY)", *valor);
  return std::nullopt;
}

plat::gpu::PowerPreference power_preference_override() {
  const auto valor = leer("NIVORA_GPU_POWER");
  if (!valor) return plat::gpu::PowerPreference::HighPerformance;
  if (es_uno_de(*valor, {"low", "ahorro", "integrada"})) return plat::gpu::PowerPreference::LowPower;
  if (es_uno_de(*valor, {"high", "alto", "discreta"}) || valor->empty())
    return plat::gpu::PowerPreference::HighPerformance;
  aviso::escribir("nivora-hal: NIVORA_GPU_POWER=«{}» no reconocido; uso HighPerformance", *valor);
  return plat::gpu::PowerPreference::HighPerformance;
}

// The automatic choice is worked out first because three cases fall back to it: unset, blank and
// unrecognised.
plat::gpu::MemoryHints resolver_memory_hint(const plat::gpu::AdapterInfo& adapter) {
  const auto automatico = adapter.device_type == plat::gpu::DeviceType::Cpu ? plat::gpu::MemoryHints::MemoryUsage
                                                                              : plat::gpu::MemoryHints::Performance;
  const auto valor = leer("NIVORA_GPU_MEM");
  if (!valor || valor->empty()) return automatico;
  if (es_uno_de(*valor, {"low", "min", "ram", "memoria"})) return plat::gpu::MemoryHints::MemoryUsage;
  if (es_uno_de(*valor, {"perf", "performance", "velocidad"})) return plat::gpu::MemoryHints::Performance;
  aviso::escribir("nivora-hal: NIVORA_GPU_MEM=«{}» no reconocido; autodetecto", *valor);
  return automatico;
}

// Unset or blank means no objective at all, while an unrecognised word still yields one, Srgb8.
// Callers therefore see a set objective after a typing mistake.
std::optional<ObjetivoColor> objetivo_pedido() {
  const auto valor = leer("NIVORA_COLOR");
  if (!valor || valor->empty()) return std::nullopt;
  if (es_uno_de(*valor, {"8", "srgb", "srgb8"})) return ObjetivoColor::Srgb8;
  if (es_uno_de(*valor, {"10", "rgb10", "10bit"})) return ObjetivoColor::Rgb10;
  if (es_uno_de(*valor, {"f16", "hdr", "float16"})) return ObjetivoColor::Float16;
  aviso::escribir("nivora-hal: NIVORA_COLOR=«{}» no reconocido; uso srgb8", *valor);
  return ObjetivoColor::Srgb8;
}

std::string_view nombre(ObjetivoColor objetivo) {
  switch (objetivo) {
    case ObjetivoColor::Srgb8: return "srgb8";
    case ObjetivoColor::Rgb10: return "rgb10";
    case ObjetivoColor::Float16: return "float16";
  }
  // Reached only by a value outside the three enumerators.
  return "srgb8";
}

// An unrecognised word leaves `pedido` empty without a notice and is treated like an unset
// variable. Asking for "immediate" when only Fifo and Mailbox are listed gives Mailbox; when only
// Fifo is listed, Fifo. That last fallback is returned without looking it up in `supported`.
PresentMode choose_present_mode(std::span<const PresentMode> supported) {
  const auto soporta = [&](PresentMode modo) {
    for (auto m : supported)
      if (m == modo) return true;
    return false;
  };
  std::optional<PresentMode> pedido;
  if (const auto valor = leer("NIVORA_PRESENT_MODE")) {
    if (es_uno_de(*valor, {"fifo", "vsync"})) pedido = PresentMode::Fifo;
    else if (es_uno_de(*valor, {"fifo_relaxed", "fiforelaxed"})) pedido = PresentMode::FifoRelaxed;
    else if (*valor == "mailbox") pedido = PresentMode::Mailbox;
    else if (es_uno_de(*valor, {"immediate", "novsync"})) pedido = PresentMode::Immediate;
  }
  if (pedido && soporta(*pedido)) return *pedido;
  return soporta(PresentMode::Mailbox) ? PresentMode::Mailbox : PresentMode::Fifo;
}

// Only the three texture maxima come from the adapter; every other limit keeps its default. An
// adapter 2D maximum of 20000 becomes 16384, while 16384 stays as it is.
plat::gpu::Limits limites_para(const plat::gpu::Limits& adapter_limits) {
  auto limites = plat::gpu::Limits::defaults();
  limites.max_texture_dimension_1d = adapter_limits.max_texture_dimension_1d;
  limites.max_texture_dimension_2d = adapter_limits.max_texture_dimension_2d;
  limites.max_texture_dimension_3d = adapter_limits.max_texture_dimension_3d;
  if (limites.max_texture_dimension_2d != 0)
    limites.max_texture_dimension_2d = std::bit_floor(limites.max_texture_dimension_2d);
  return limites;
}

namespace {
std::atomic<std::uint64_t> CONTADOR{0};
std::optional<std::uint64_t> PERIODO;
std::once_flag PERIODO_LEIDO;

// Accepts a whole decimal number above zero with at most one leading plus, which is stripped
// because from_chars does not take it. "+3" gives 3; "+", "-1", "3x", "0" and a number too large
// for 64 bits give nullopt. Refusing zero also protects the remainder in
// `simulate_device_loss_trip` from a division by zero.
std::optional<std::uint64_t> leer_periodo() {
  auto valor = leer("NIVORA_SIMULATE_DEVICE_LOSS");
  if (!valor) return std::nullopt;
  std::string_view digitos = *valor;
  if (digitos.starts_with('+')) digitos.remove_prefix(1);
  if (digitos.empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [fin, error] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), n);
  if (error != std::errc() || fin != digitos.data() + digitos.size() || n == 0) return std::nullopt;
  return n;
}
}  // namespace

// The period is read on the first call and kept, so later changes to the environment have no
// effect. Without a period the counter does not move.
bool simulate_device_loss_trip() {
  std::call_once(PERIODO_LEIDO, [] { PERIODO = leer_periodo(); });
  if (!PERIODO) return false;
  // fetch_add returns the old count, so adding 1 numbers the first call 1. With a period of 3,
  // calls 3, 6 and 9 return true. The atomic step gives concurrent callers different numbers.
  const std::uint64_t cuenta = CONTADOR.fetch_add(1) + 1;
  return cuenta % *PERIODO == 0;
}

}  // namespace nivora_hal
