// The frame statistics' seam in the redraw: a Medidor lives through one full
// frame, is told when each phase ends and, after the presentation, hands the
// frame's FrameSample to perf::submit. With statistics off every call is one
// inline check of a flag read when the Medidor was made.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "nivora_compositor/view/node.hpp"
#include "nivora_ui/eventloop/perf.hpp"

namespace nivora_ui::eventloop::perf {

class Medidor {
 public:
  // Made just before the frame is acquired: notes the time since the
  // previous presented frame. `n`: the report interval, absent when
  // statistics are off.
  explicit Medidor(std::optional<std::size_t> n = interval()) {
    if (n) empezar(*n);
  }
  // The frame was acquired: the acquisition time, the view record's size
  // and the start of the view phase.
  void adquirido() {
    if (datos_) marcar(Fase::Adquirido);
  }
  // The views are built (the main tree, before mounting); the view census
  // is taken on the first such frame of the process.
  void vistas(const nivora_compositor::view::Node& main) {
    if (datos_) vistas_hechas(main);
  }
  // Mounted; the incremental mount's reuse of layout nodes, and whether a
  // previous tree and previous layout storage were at hand.
  void montado(bool layout_reuso, bool mount_reciclo, bool layout_reciclo) {
    if (!datos_) return;
    datos_->muestra.layout_reuso = layout_reuso;
    datos_->muestra.mount_reciclo = mount_reciclo;
    datos_->muestra.layout_reciclo = layout_reciclo;
    marcar(Fase::Montado);
  }
  void medido() {
    if (datos_) marcar(Fase::Medido);
  }
  void pintado() {
    if (datos_) marcar(Fase::Pintado);
  }
  void rasterizado() {
    if (datos_) marcar(Fase::Rasterizado);
  }
  // The over layers' three times (µs) and whether their content was reused;
  // every composite is recorded.
  void compuesto(double over_paint_us, double over_tex_us, double over_raster_us, bool over_cache_hit) {
    if (!datos_) return;
    datos_->muestra.over_paint_us = over_paint_us;
    datos_->muestra.over_tex_us = over_tex_us;
    datos_->muestra.over_raster_us = over_raster_us;
    datos_->muestra.over_cache_hit = over_cache_hit;
    marcar(Fase::Compuesto);
  }
  void enviado() {
    if (datos_) marcar(Fase::Enviado);
  }
  // After the presentation: closes the sample (mounted main nodes, the
  // repaint cache's cumulative counters), resets OTROS, sets FIN_PREVIO and
  // submits.
  void presentado(std::uint64_t nodes, std::uint64_t boundary_hits, std::uint64_t boundary_misses) {
    if (datos_) cerrar(nodes, boundary_hits, boundary_misses);
  }

 private:
  using Clock = std::chrono::steady_clock;
  enum Fase : std::uint8_t { Antes, Adquirido, Vistas, Montado, Medido, Pintado, Rasterizado, Compuesto, Enviado, Fin,
                             kFases };
  struct Cuenta {
    std::uint64_t asignaciones = 0;
    std::uint64_t bytes = 0;
  };

  void empezar(std::size_t n);
  void marcar(Fase fase);
  void vistas_hechas(const nivora_compositor::view::Node& main);
  void cerrar(std::uint64_t nodes, std::uint64_t boundary_hits, std::uint64_t boundary_misses);
  [[nodiscard]] double us(Fase from, Fase to) const;

  // Present only with statistics on, so that an unmeasured frame does not
  // even clear them.
  struct Datos {
    std::size_t n = 0;
    std::array<Clock::time_point, kFases> instantes{};
    std::array<bool, kFases> marcado{};
    std::array<Cuenta, kFases> cuentas{};
    FrameSample muestra;
  };
  std::optional<Datos> datos_;
};

}  // namespace nivora_ui::eventloop::perf
