/*
 * Gathers layer counts per tree size and writes them as a summary line at most about once a
 * second. reportar_capas feeds one probe shared by the process and does not consult the
 * environment switch itself, so sonda_capas_activa has to be asked separately.
 */
#include "nivora_compositor/render/medicion.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plat/base/utf8.hpp"

namespace nivora_compositor::render::medicion {

bool sonda_capas_valor(const char* value) noexcept {
  if (value == nullptr) return false;
  const std::string_view v(value);
  return plat::base::is_valid_utf8(v) && v != "0";
}

bool sonda_capas_activa() {
  static const bool on = sonda_capas_valor(std::getenv("NIVORA_DEBUG_CAPAS"));
  return on;
}

void SondaCapas::reportar(std::size_t deepest, std::size_t drawn, std::size_t with_image, std::size_t size) {
  const std::lock_guard guard(lock_);
  // Trees are told apart by node count alone, so different trees of equal size share an entry.
  const auto found = std::find_if(formas_.begin(), formas_.end(), [&](const Forma& f) { return f.nodos == size; });
  if (found != formas_.end()) {
    ++found->veces;
    found->imagenes += drawn;
    found->con_imagen += with_image;
    found->profundidad = std::max(found->profundidad, deepest);
  } else {
    formas_.push_back({size, 1, drawn, with_image, deepest});
  }
  std::size_t peak = pico_.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once the stored peak is at least as deep.
  // This value outlives the clearing of formas_.
  while (peak < deepest && !pico_.compare_exchange_weak(peak, deepest, std::memory_order_relaxed)) {
  }
  peak = std::max(peak, deepest);

  const std::chrono::nanoseconds instant = reloj_();
  if (!t0_) t0_ = instant;
  const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(instant - *t0_).count();
  // There is no timer: reports within 999 ms only accumulate, and a later call writes them out. A
  // clock that steps back counts as no time passed.
  if (std::max(0LL, now - ultimo_ms_) <= 999) return;
  ultimo_ms_ = now;
  std::stable_sort(formas_.begin(), formas_.end(), [](const Forma& a, const Forma& b) { return a.veces > b.veces; });
  std::string line = "nivora-capas · en 1s por árbol: ";
  for (std::size_t k = 0; k < formas_.size(); ++k) {
    const Forma& f = formas_[k];
    if (k > 0) line += " | ";
    // Two reports of size 40 with 3 and 4 drawn, 1 with image each and depths 2 and 5 read "40n×2
    // img 7/2 prof 5".
    line += std::to_string(f.nodos) + "n×" + std::to_string(f.veces) + " img " + std::to_string(f.imagenes) + "/" +
            std::to_string(f.con_imagen) + " prof " + std::to_string(f.profundidad);
  }
  line += " · pico histórico " + std::to_string(peak) + "\n";
  formas_.clear();
  salida_(line);
}

void reportar_capas(std::size_t deepest, std::size_t drawn, std::size_t with_image, std::size_t size) {
  static SondaCapas sonda(
      [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()); },
      [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
      });
  sonda.reportar(deepest, drawn, with_image, size);
}

}  // namespace nivora_compositor::render::medicion
