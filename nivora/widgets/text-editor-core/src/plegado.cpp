#include "nivora_widget_text_editor_core/plegado.hpp"

#include <algorithm>

namespace nivora_widget_text_editor_core::plegado {

std::optional<std::size_t> sangria(std::string_view line) noexcept {
  std::size_t width = 0;
  for (const char c : line) {
    switch (c) {
      case ' ': ++width; break;
      case '\t': width = width / 4 * 4 + 4; break;
      case '\n':
      case '\r': return std::nullopt;
      default: return width;
    }
  }
  return std::nullopt;
}

std::vector<Pliegue> plegables(std::vector<std::string> lineas) {
  std::vector<std::optional<std::size_t>> widths;
  widths.reserve(lineas.size());
  for (const std::string& line : lineas) widths.push_back(sangria(line));
  lineas = {};

  struct Abierto {
    std::size_t linea;
    std::size_t ancho;
  };
  std::vector<Abierto> abiertos;
  std::vector<Pliegue> pliegues;
  std::optional<std::size_t> ultima;  // the last non-blank line seen
  const auto cerrar_hasta = [&](std::size_t ancho) {
    while (!abiertos.empty() && abiertos.back().ancho >= ancho) {
      const Abierto abierto = abiertos.back();
      abiertos.pop_back();
      if (ultima && abierto.linea < *ultima) pliegues.push_back({abierto.linea, *ultima});
    }
  };
  for (std::size_t linea = 0; linea < widths.size(); ++linea) {
    if (!widths[linea]) continue;
    cerrar_hasta(*widths[linea]);
    abiertos.push_back({linea, *widths[linea]});
    ultima = linea;
  }
  cerrar_hasta(0);
  std::stable_sort(pliegues.begin(), pliegues.end(),
                   [](const Pliegue& a, const Pliegue& b) { return a.inicio < b.inicio; });
  return pliegues;
}

std::optional<Pliegue> plegable_en(const std::vector<Pliegue>& pliegues, std::size_t linea) {
  const auto found =
      std::find_if(pliegues.begin(), pliegues.end(), [&](const Pliegue& p) { return p.inicio == linea; });
  if (found == pliegues.end()) return std::nullopt;
  return *found;
}

}  // namespace nivora_widget_text_editor_core::plegado
