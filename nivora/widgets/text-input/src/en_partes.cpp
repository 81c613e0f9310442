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

std::size_t partes_de_texto(std::size_t bytes) { return partes_de(bytes / 1024); }

void en_partes(std::size_t n, std::size_t partes,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& parte) {
  static auto* const crew = new plat::base::Crew;  // never destroyed: parked helpers end with the process
  static std::mutex ocupada;
  // A part that splits its own work does it itself: the helpers are all
  // taken by the work it is part of.
  thread_local bool en_una_parte = false;
  const auto una = [&](std::size_t p) { parte(p, n * p / partes, n * (p + 1) / partes); };
  if (partes < 2 || en_una_parte) {
    for (std::size_t p = 0; p < partes; ++p) una(p);
    return;
  }
  // Other work on the helpers ends soon: waiting for it costs less than
  // doing this alone.
  const std::lock_guard<std::mutex> turno(ocupada);
  crew->run(static_cast<std::uint32_t>(partes), [&](std::uint32_t p) {
    en_una_parte = true;
    una(p);
    en_una_parte = false;
  });
}

std::size_t inicio_de_parte(std::string_view texto, std::size_t q, std::size_t partes) {
  std::size_t b = texto.size() * q / partes;
  while (b < texto.size() && (static_cast<unsigned char>(texto[b]) & 0xC0) == 0x80) ++b;
  return b;
}

}  // namespace nivora_widget_text_input::detail
