#include "en_partes.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "plat/base/crew.hpp"

namespace nivora_widget_text_input::detail {

std::size_t partes_de(std::size_t n) {
  constexpr std::size_t kPorParte = 64;
  return std::max<std::size_t>(1, std::min<std::size_t>(plat::base::usable_cores(), n / kPorParte));
}

void en_partes(std::size_t n, std::size_t partes,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& parte) {
  static auto* const crew = new plat::base::Crew;  // never destroyed: parked helpers end with the process
  static std::mutex ocupada;
  const auto una = [&](std::size_t p) { parte(p, n * p / partes, n * (p + 1) / partes); };
  const std::unique_lock<std::mutex> turno(ocupada, std::try_to_lock);
  if (partes < 2 || !turno.owns_lock()) {
    for (std::size_t p = 0; p < partes; ++p) una(p);
    return;
  }
  crew->run(static_cast<std::uint32_t>(partes), [&](std::uint32_t p) { una(p); });
}

}  // namespace nivora_widget_text_input::detail
