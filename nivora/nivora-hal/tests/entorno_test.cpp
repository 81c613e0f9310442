/*
 * Pins down how environment variables steer the choice of backend, power, memory, colour format
 * and present mode, and which notice each value causes. The usual pattern sets one variable
 * through Entorno, calls the function inside capturar_stderr, then compares both the result and
 * the exact text, where an empty text means silence. Device limits, the simulated device loss and
 * the error texts are checked as well.
 */
#include "support.hpp"

namespace {

using namespace nivora_hal;
using plat::gpu::Backend;
using plat::gpu::Backends;
using plat::gpu::PresentMode;
using plat::gpu::TextureFormat;
using prueba::capturar_stderr;
using prueba::Entorno;

// A nullopt in valor leaves the variable unset, while a nullopt in esperado means that no override
// applies.
struct CasoBackend {
  std::optional<std::string> valor;
  std::optional<Backends> esperado;
  std::string aviso;
};

TEST(Entorno, BackendOverride) {
  // Surrounding whitespace and letter case do not matter: "\tEGL\n" selects Gl. The notice quotes
  // the value after that clean-up, so " Metal X " shows up as «metal x». An empty string differs
  // from an unset variable here, because it earns a notice.
  const std::vector<CasoBackend> casos = {
      {std::nullopt, std::nullopt, ""},
      {"  VK ", Backends::of(Backend::Vulkan), ""},
      {"Vulkan", Backends::of(Backend::Vulkan), ""},
      {"gl", Backends::of(Backend::Gl), ""},
      {"\tEGL\n", Backends::of(Backend::Gl), ""},
      {"primary", Backends::primary(), ""},
      {"ALL", Backends::all(), ""},
      {"", std::nullopt, "nivora-hal: NIVORA_GPU_BACKEND=«» no reconocido; uso el default (PRIMARY)\n"},
      {" Metal X ", std::nullopt, "nivora-hal: NIVORA_GPU_BACKEND=«metal x» no reconocido; uso el default (PRIMARY)\n"},
      {"\xff", std::nullopt, ""},  // not UTF-8: unset, never reported
  };
  for (const auto& caso : casos) {
    Entorno entorno("NIVORA_GPU_BACKEND", caso.valor);
    std::optional<Backends> resultado;
    const auto texto = capturar_stderr([&] { resultado = backend_override(); });
    EXPECT_EQ(resultado, caso.esperado) << caso.valor.value_or("(unset)");
    EXPECT_EQ(texto, caso.aviso) << caso.valor.value_or("(unset)");
  }
}

TEST(Entorno, PowerAndMemoryOverrides) {
  using plat::gpu::MemoryHints;
  using plat::gpu::PowerPreference;
  // Unlike the backend variable, an empty value here is silent and gives the same HighPerformance
  // as an unset one.
  struct Caso {
    std::optional<std::string> valor;
    PowerPreference esperado;
    std::string aviso;
  };
  for (const auto& caso : std::vector<Caso>{
           {std::nullopt, PowerPreference::HighPerformance, ""},
           {"", PowerPreference::HighPerformance, ""},
           {" Ahorro", PowerPreference::LowPower, ""},
           {"discreta", PowerPreference::HighPerformance, ""},
           {"turbo", PowerPreference::HighPerformance,
            "nivora-hal: NIVORA_GPU_POWER=«turbo» no reconocido; uso HighPerformance\n"}}) {
    Entorno entorno("NIVORA_GPU_POWER", caso.valor);
    PowerPreference resultado{};
    EXPECT_EQ(capturar_stderr([&] { resultado = power_preference_override(); }), caso.aviso);
    EXPECT_EQ(resultado, caso.esperado);
  }

  plat::gpu::AdapterInfo cpu;
  cpu.device_type = plat::gpu::DeviceType::Cpu;
  plat::gpu::AdapterInfo discreta;
  discreta.device_type = plat::gpu::DeviceType::DiscreteGpu;
  {
    // With nothing set, the device type decides: a CPU adapter saves memory and a discrete one
    // goes for speed.
    Entorno entorno("NIVORA_GPU_MEM", std::nullopt);
    EXPECT_EQ(resolver_memory_hint(cpu), MemoryHints::MemoryUsage);
    EXPECT_EQ(resolver_memory_hint(discreta), MemoryHints::Performance);
  }
  {
    // A recognised value beats the device type, so even the CPU adapter gets Performance.
    Entorno entorno("NIVORA_GPU_MEM", " VELOCIDAD ");
    EXPECT_EQ(resolver_memory_hint(cpu), MemoryHints::Performance);
  }
  {
    // An unrecognised value falls back to detection rather than to a fixed hint, hence Performance
    // for the discrete adapter.
    Entorno entorno("NIVORA_GPU_MEM", "Mucho");
    MemoryHints resultado{};
    EXPECT_EQ(capturar_stderr([&] { resultado = resolver_memory_hint(discreta); }),
              "nivora-hal: NIVORA_GPU_MEM=«mucho» no reconocido; autodetecto\n");
    EXPECT_EQ(resultado, MemoryHints::Performance);
  }
}

TEST(Entorno, ColourObjective) {
  struct Caso {
    std::optional<std::string> valor;
    // nullopt means that nobody asked for a colour target, which is not the same as asking for
    // Srgb8. A blank value counts as not asking, but "12" ends up as a request for Srgb8, with a
    // notice.
    std::optional<ObjetivoColor> esperado;
    std::string aviso;
  };
  for (const auto& caso : std::vector<Caso>{
           {std::nullopt, std::nullopt, ""},
           {"", std::nullopt, ""},
           {"  ", std::nullopt, ""},
           {"HDR", ObjetivoColor::Float16, ""},
           {"10bit", ObjetivoColor::Rgb10, ""},
           {"srgb", ObjetivoColor::Srgb8, ""},
           {"12", ObjetivoColor::Srgb8, "nivora-hal: NIVORA_COLOR=«12» no reconocido; uso srgb8\n"}}) {
    Entorno entorno("NIVORA_COLOR", caso.valor);
    std::optional<ObjetivoColor> resultado;
    EXPECT_EQ(capturar_stderr([&] { resultado = objetivo_pedido(); }), caso.aviso);
    EXPECT_EQ(resultado, caso.esperado) << caso.valor.value_or("(unset)");
  }
}

// Without a usable request the choice is Mailbox if offered, otherwise Fifo. A request the surface
// can't meet steps down the same way: "immediate" gives Mailbox with con_mailbox and Fifo with
// solo_fifo.
TEST(Entorno, PresentModeChoice) {
  const std::vector<PresentMode> solo_fifo = {PresentMode::Fifo};
  const std::vector<PresentMode> con_mailbox = {PresentMode::Fifo, PresentMode::Mailbox};
  const std::vector<PresentMode> todos = {PresentMode::Fifo, PresentMode::Immediate, PresentMode::FifoRelaxed};
  struct Caso {
    std::optional<std::string> valor;
    // Points at one of the vectors above, which outlive the loop.
    const std::vector<PresentMode>* soportados;
    PresentMode esperado;
  };
  for (const auto& caso : std::vector<Caso>{{std::nullopt, &solo_fifo, PresentMode::Fifo},
                                            {std::nullopt, &con_mailbox, PresentMode::Mailbox},
                                            {"immediate", &solo_fifo, PresentMode::Fifo},
                                            {"immediate", &con_mailbox, PresentMode::Mailbox},
                                            {" NoVsync ", &todos, PresentMode::Immediate},
                                            {"fiforelaxed", &todos, PresentMode::FifoRelaxed},
                                            {"vsync", &con_mailbox, PresentMode::Fifo},
                                            {"rapido", &con_mailbox, PresentMode::Mailbox}}) {
    Entorno entorno("NIVORA_PRESENT_MODE", caso.valor);
    PresentMode resultado{};
    // Present mode choice stays silent throughout, even for the unknown value "rapido" and for
    // modes the surface lacks.
    EXPECT_EQ(capturar_stderr([&] { resultado = choose_present_mode(*caso.soportados); }), "");
    EXPECT_EQ(resultado, caso.esperado) << caso.valor.value_or("(unset)");
  }
}

TEST(Entorno, LimitsRoundTheTwoDimensionalMaximumDownToAPowerOfTwo) {
  // 12000 lies between 8192 and 16384, so it drops to 8192, and 16383 does too although it misses
  // the next power by one. Exact powers stay as they are, down to 1.
  for (auto [adapter, esperado] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {16383, 8192}, {16384, 16384}, {8192, 8192}, {12000, 8192}, {1, 1}}) {
    plat::gpu::Limits adapter_limits;
    // Neither 16383 nor 2047 is a power of two, so getting them back unchanged shows that only the
    // 2D limit is rounded. The 99 bind groups must not come through: that limit is taken from the
    // defaults.
    adapter_limits.max_texture_dimension_1d = 16383;
    adapter_limits.max_texture_dimension_2d = adapter;
    adapter_limits.max_texture_dimension_3d = 2047;
    adapter_limits.max_bind_groups = 99;
    const auto limites = limites_para(adapter_limits);
    EXPECT_EQ(limites.max_texture_dimension_2d, esperado);
    EXPECT_EQ(limites.max_texture_dimension_1d, 16383u);
    EXPECT_EQ(limites.max_texture_dimension_3d, 2047u);
    EXPECT_EQ(limites.max_bind_groups, plat::gpu::Limits::defaults().max_bind_groups);
  }
}

// The period is read once per process: each case runs in a child process and
// reports which of the first six calls tripped, as bits.
int disparos(const std::optional<std::string>& valor) {
  return prueba::en_proceso_hijo([&] {
    if (valor) setenv("NIVORA_SIMULATE_DEVICE_LOSS", valor->c_str(), 1);
    else unsetenv("NIVORA_SIMULATE_DEVICE_LOSS");
    // Bit i stands for call i + 1. Six calls give at most 63, which fits in the eight bits of a
    // process exit status.
    int bits = 0;
    for (int i = 0; i < 6; ++i) {
      if (i == 2) setenv("NIVORA_SIMULATE_DEVICE_LOSS", "1", 1);  // too late to matter
      if (simulate_device_loss_trip()) bits |= 1 << i;
    }
    return bits;
  });
}

TEST(Entorno, SimulatedDeviceLossPeriod) {
  // Unset, zero, negative, empty, non-numeric, trailing letters and overflow all switch the
  // simulation off. Had the late change to "1" been noticed, bits 2 to 5 would be set in these
  // cases.
  EXPECT_EQ(disparos(std::nullopt), 0);
  EXPECT_EQ(disparos("0"), 0);
  EXPECT_EQ(disparos("-1"), 0);
  EXPECT_EQ(disparos(""), 0);
  EXPECT_EQ(disparos("dos"), 0);
  EXPECT_EQ(disparos("3x"), 0);
  EXPECT_EQ(disparos("123456789012345678901234567890"), 0);  // overflow
  // A period of n trips every nth call. For 2 those are calls 2, 4 and 6, so bits 1, 3 and 5; for
  // 3 they are calls 3 and 6, so bits 2 and 5. A leading plus sign and outer spaces are accepted.
  EXPECT_EQ(disparos("+2"), 0b101010);
  EXPECT_EQ(disparos(" 3 "), 0b100100);
  EXPECT_EQ(disparos("1"), 0b111111);
}

TEST(Formato, LadderAndReport) {
  const std::vector<TextureFormat> rgba_bgra = {TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm};
  const std::vector<TextureFormat> solo_f16 = {TextureFormat::Rgba16Float};
  const std::vector<TextureFormat> bgra_10 = {TextureFormat::Bgra8Unorm, TextureFormat::Rgb10a2Unorm};
  // The ladder's order wins over the surface's: Bgra8Unorm is chosen although Rgba8Unorm is listed
  // first.
  EXPECT_EQ(elegir_formato(rgba_bgra, std::nullopt), TextureFormat::Bgra8Unorm);
  // elegir_formato gives up when no rung of the ladder is offered. formato_de_swapchain, below,
  // still takes what the surface has and returns nullopt for an empty list.
  EXPECT_EQ(elegir_formato(solo_f16, std::nullopt), std::nullopt);
  EXPECT_EQ(elegir_formato(bgra_10, ObjetivoColor::Rgb10), TextureFormat::Rgb10a2Unorm);
  // Float16 is not on offer, so the choice steps down to the ten-bit format rather than straight
  // to eight bits.
  EXPECT_EQ(elegir_formato(bgra_10, ObjetivoColor::Float16), TextureFormat::Rgb10a2Unorm);

  {
    Entorno entorno("NIVORA_COLOR", std::nullopt);
    std::optional<TextureFormat> elegido;
    // No colour was requested, so settling for a format outside the ladder is not reported.
    EXPECT_EQ(capturar_stderr([&] { elegido = formato_de_swapchain(solo_f16, "ventana"); }), "");
    EXPECT_EQ(elegido, TextureFormat::Rgba16Float);
    EXPECT_EQ(formato_de_swapchain(std::vector<TextureFormat>{}, "ventana"), std::nullopt);
  }
  {
    // The same fallback is reported once a colour was requested, naming both the formats sought
    // and those offered.
    Entorno entorno("NIVORA_COLOR", "srgb8");
    std::optional<TextureFormat> elegido;
    EXPECT_EQ(capturar_stderr([&] { elegido = formato_de_swapchain(solo_f16, "ventana"); }),
              "nivora-hal[ventana]: NIVORA_COLOR=srgb8 DEGRADADO a Rgba16Float: la surface no ofrece ninguno de "
              "[Bgra8Unorm, Rgba8Unorm]; ofrece [Rgba16Float]\n");
    EXPECT_EQ(elegido, TextureFormat::Rgba16Float);
  }
  {
    Entorno entorno("NIVORA_COLOR", "rgb10");
    // A request that is met gets a notice too.
    EXPECT_EQ(capturar_stderr([&] { (void)formato_de_swapchain(bgra_10, "layer"); }),
              "nivora-hal[layer]: NIVORA_COLOR=rgb10 concedido: Rgb10a2Unorm\n");
  }
  EXPECT_EQ(informe_formato(ObjetivoColor::Float16, std::nullopt, {}),
            "NIVORA_COLOR=float16: la surface no ofrece ningún formato");
}

TEST(Errores, DisplayTexts) {
  // The extra parentheses keep the commas inside the braces from being read as separators between
  // macro arguments.
  EXPECT_EQ((HalError{HalError::Kind::NoAdapter, {}}.display()), "no GPU adapter available");
  EXPECT_EQ((HalError{HalError::Kind::RequestDevice, "x"}.display()), "request_device failed: x");
  EXPECT_EQ((HalError{HalError::Kind::CreateSurface, "y"}.display()), "create_surface failed: y");
  EXPECT_EQ((SurfaceError{SurfaceError::Kind::Occluded, {}}.display()), "ventana tapada (no es falla: saltear el cuadro)");
  EXPECT_EQ((SurfaceError{SurfaceError::Kind::DeviceLost, {}}.display()), "device lost (full GPU-stack rebuild required)");
  EXPECT_EQ((SurfaceError{SurfaceError::Kind::Other, "Validation"}.display()), "surface error: Validation");
}

}  // namespace
