// The layer probe (switch NIVORA_DEBUG_CAPAS): for every range painted it
// collects how deeply layers nested and how many images were drawn, and once
// a second writes one summary line to standard error:
//   nivora-capas · en 1s por árbol: 40n×30 img 2/2 prof 3 | … · pico histórico 4
// listing the range sizes seen since the previous line, most frequent first.
//
// The process-wide probe is safe to report into from any thread (its records
// sit behind a lock, the peak is an atomic maximum); SondaCapas is the same
// machinery with the clock and the output handed in.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "nivora_compositor/render/rango.hpp"

namespace nivora_compositor::render::medicion {

// NIVORA_DEBUG_CAPAS: on when set to a valid UTF-8 value other than exactly
// "0" (an empty value switches it on); off when unset, "0" or not valid
// UTF-8. Read once.
[[nodiscard]] bool sonda_capas_activa();
// The rule behind sonda_capas_activa for one value of the variable.
[[nodiscard]] bool sonda_capas_valor(const char* value) noexcept;

// Figures of one range size since the last summary.
struct Forma {
  std::size_t nodos = 0;  // range size, the key
  std::size_t veces = 0;  // reports received
  std::size_t imagenes = 0;
  std::size_t con_imagen = 0;
  std::size_t profundidad = 0;  // largest layer nesting
  friend bool operator==(const Forma&, const Forma&) = default;
};

class SondaCapas {
 public:
  // Monotonic instant, and where a finished summary line (with its line
  // break) goes.
  using Reloj = std::function<std::chrono::nanoseconds()>;
  using Salida = std::function<void(std::string_view)>;

  SondaCapas(Reloj reloj, Salida salida) : reloj_(std::move(reloj)), salida_(std::move(salida)) {}

  // Records one range's figures and writes the summary when more than 999 ms
  // passed since the previous one (counted from the first report).
  void reportar(std::size_t deepest, std::size_t drawn, std::size_t with_image, std::size_t size);

  [[nodiscard]] std::size_t pico() const noexcept { return pico_.load(std::memory_order_relaxed); }

 private:
  Reloj reloj_;
  Salida salida_;
  std::mutex lock_;
  std::vector<Forma> formas_;
  std::optional<std::chrono::nanoseconds> t0_;
  long long ultimo_ms_ = 0;
  std::atomic<std::size_t> pico_{0};
};

// Reports into the process-wide probe (monotonic clock, standard error).
void reportar_capas(std::size_t deepest, std::size_t drawn, std::size_t with_image, std::size_t size);

// paint_range, and with the probe on its figures reported.
void paint_range_sondeado(plat::scene::Scene& scene, const montaje::Mounted& mounted,
                          const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter,
                          std::optional<std::size_t> hover, std::optional<std::size_t> drop_hover, std::size_t start,
                          std::size_t end, plat::geom::Affine& transform);

}  // namespace nivora_compositor::render::medicion
