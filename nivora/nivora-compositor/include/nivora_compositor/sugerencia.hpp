// Repaint-boundary suggestions: DetectorBoundaries watches the mounted main
// tree frame after frame and names large subtrees whose content hash has
// stayed the same for many consecutive frames but that are not repaint
// boundaries yet, so a developer can mark them. A diagnostic aid, off unless
// the runtime's boundary hint is switched on; one detector per window, used
// on the UI thread.
//
// A subtree is known by its (start, end) indices: inserting a node before it
// restarts its count. Boundaries, subtrees inside them, subtrees under a node
// that opens a layer, transform or clip, hovered subtrees and subtrees with
// live content are never suggested.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"

namespace nivora_compositor::sugerencia {

struct SugerenciaBoundary {
  std::optional<std::string> nombre;  // text of the subtree's first text node
  std::size_t primer = 0;             // index of the subtree's root
  std::size_t nodos = 0;              // end − start
  std::array<float, 4> rect{};        // the root's x, y, w, h (0 without a rectangle)
  std::uint32_t cuadros = 0;          // consecutive unchanged frames
  friend bool operator==(const SugerenciaBoundary&, const SugerenciaBoundary&) = default;
};

class DetectorBoundaries {
 public:
  static constexpr std::size_t kMinNodos = 16;
  static constexpr std::uint32_t kMinCuadros = 30;

  DetectorBoundaries() = default;
  [[nodiscard]] static DetectorBoundaries con(std::size_t min_nodos, std::uint32_t min_cuadros);

  // Forgets every subtree's history.
  void clear();

  // Observes one painted frame; returns the suggestions in tree order.
  [[nodiscard]] std::vector<SugerenciaBoundary> observar(const render::montaje::Mounted& mounted,
                                                         const nivora_layout::ComputedLayout& layout,
                                                         std::optional<std::size_t> hover,
                                                         std::optional<std::size_t> drop_hover);

  [[nodiscard]] std::size_t min_nodos() const noexcept { return min_nodos_; }
  [[nodiscard]] std::uint32_t min_cuadros() const noexcept { return min_cuadros_; }

 private:
  struct Rango {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Rango&, const Rango&) = default;
  };
  struct RangoHash {
    std::size_t operator()(const Rango& r) const noexcept {
      return std::hash<std::size_t>{}(r.start * 0x9e3779b97f4a7c15ULL ^ r.end);
    }
  };
  using Mapa = std::unordered_map<Rango, std::pair<std::uint64_t, std::uint32_t>, RangoHash>;

  Mapa anterior_;
  Mapa actual_;
  std::size_t min_nodos_ = kMinNodos;
  std::uint32_t min_cuadros_ = kMinCuadros;
};

// "  nodo 57 · 40 nodos · (12,300 640×48) · 30 cuadros quieto «Historial»":
// coordinates rounded to integers (ties to even), the name cut to its first
// 28 characters and left out when absent.
[[nodiscard]] std::string describir(const SugerenciaBoundary& s);

}  // namespace nivora_compositor::sugerencia
