/*
 * Measures one frame by phase, in time and in allocations. `empezar` opens a fresh record,
 * `marcar` stamps a phase with the clock and the running allocation totals, and `cerrar` turns
 * differences between stamps into a sample and submits it. `empezar` must come first, since every
 * mark writes into the record it creates. `FIN_PREVIO` carries the end of one frame into the next.
 */
#include "nivora_ui/eventloop/medidor.hpp"

#include "nivora_compositor/view/census.hpp"
#include "nivora_ui/alloc.hpp"

namespace nivora_ui::eventloop::perf {

namespace {

// Stops at zero instead of wrapping: `menos(5, 8)` is 0, not a huge unsigned count.
std::uint64_t menos(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

void Medidor::empezar(std::size_t n) {
  datos_.emplace().n = n;
  marcar(Antes);
  datos_->muestra.entre_us =
      FIN_PREVIO ? std::chrono::duration<double, std::micro>(datos_->instantes[Antes] - *FIN_PREVIO).count() : 0.0;
}

void Medidor::marcar(Fase fase) {
  datos_->instantes[fase] = Clock::now();
  datos_->marcado[fase] = true;
  datos_->cuentas[fase] = {alloc::ASIGNACIONES.load(std::memory_order_relaxed), alloc::BYTES.load(std::memory_order_relaxed)};
  if (fase == Adquirido) set_tam_view(sizeof(nivora_compositor::view::Node));
}

void Medidor::vistas_hechas(const nivora_compositor::view::Node& main) {
  // The exchange lets only the first caller walk the tree; that walk precedes the mark, so its
  // cost counts towards that frame's `view_us`.
  if (!CENSO_HECHO.exchange(true, std::memory_order_relaxed)) {
    nivora_compositor::Census census;
    nivora_compositor::censo_rec(main, census);
    set_censo(static_cast<std::size_t>(census.nodes), static_cast<std::size_t>(census.rare));
  }
  marcar(Vistas);
}

double Medidor::us(Fase from, Fase to) const {
  // A phase never marked zeroes both spans touching it: without `Montado`, `mount_us` and
  // `layout_us` are 0, while `total_us` still includes that time.
  if (!datos_->marcado[from] || !datos_->marcado[to]) return 0;
  return std::chrono::duration<double, std::micro>(datos_->instantes[to] - datos_->instantes[from]).count();
}

void Medidor::cerrar(std::uint64_t nodes, std::uint64_t boundary_hits, std::uint64_t boundary_misses) {
  marcar(Fin);
  FrameSample s = datos_->muestra;
  s.view_us = us(Adquirido, Vistas);
  s.mount_us = us(Vistas, Montado);
  s.layout_us = us(Montado, Medido);
  s.paint_us = us(Medido, Pintado);
  s.raster_us = us(Pintado, Rasterizado);
  // Contains `submit_us` whenever `Compuesto` falls between these two marks, so adding both would
  // count that stretch twice.
  s.gpu_us = us(Rasterizado, Enviado);
  s.submit_us = us(Compuesto, Enviado);
  s.present_us = us(Enviado, Fin);
  s.acquire_us = us(Antes, Adquirido);
  s.total_us = us(Adquirido, Fin);
  s.eventos_us = OTROS;
  // Zeroed once read, so the next frame doesn't report the same time again.
  OTROS = 0;
  FIN_PREVIO = datos_->instantes[Fin];
  s.nodes = nodes;
  s.boundary_hits = boundary_hits;
  s.boundary_misses = boundary_misses;
  const auto& cuentas = datos_->cuentas;
  const auto allocs = [&](Fase from, Fase to) { return menos(cuentas[to].asignaciones, cuentas[from].asignaciones); };
  const auto bytes = [&](Fase from, Fase to) { return menos(cuentas[to].bytes, cuentas[from].bytes); };
  s.allocs_total = allocs(Adquirido, Fin);
  s.allocs_view = allocs(Adquirido, Vistas);
  s.allocs_mount = allocs(Vistas, Montado);
  s.allocs_layout = allocs(Montado, Medido);
  s.allocs_paint = allocs(Medido, Pintado);
  s.bytes_total = bytes(Adquirido, Fin);
  s.bytes_view = bytes(Adquirido, Vistas);
  s.bytes_mount = bytes(Vistas, Montado);
  s.bytes_layout = bytes(Montado, Medido);
  s.bytes_paint = bytes(Medido, Pintado);
  submit(s, datos_->n);
}

}  // namespace nivora_ui::eventloop::perf
