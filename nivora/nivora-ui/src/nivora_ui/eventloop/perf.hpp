// Frame statistics, off unless asked for.
//
// NIVORA_PERF=N: the redraw hands one FrameSample per full frame to
// `submit`; every N samples one "[nivora-perf] " line (means and 95th
// percentiles of the phases, the frame cycle split into idle, event and frame
// time, the frame rate, reuse counts and optional segments) goes through the
// notice writer. NIVORA_BOUNDARY_HINT=H: the repaint-boundary suggestions of
// every H-th observed frame are printed on standard output.
//
// Both switches are read once. Unset, empty, exactly "0" or not UTF-8: off.
// Otherwise the whole value must be an unsigned decimal integer (one leading
// "+" allowed) of at least 2; anything else (1, 00, -5, blanks, too large)
// gives the default, 60 and 120.
//
// With both off, a frame and an event callback cost one check each.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nivora_compositor/sugerencia.hpp"

namespace nivora_ui::eventloop::perf {

// One full frame's measurements; durations in microseconds, 0 when one of
// the span's instants is missing.
struct FrameSample {
  double view_us = 0;
  double mount_us = 0;
  double layout_us = 0;
  double paint_us = 0;
  double raster_us = 0;
  double gpu_us = 0;
  double over_paint_us = 0;
  double over_tex_us = 0;
  double over_raster_us = 0;
  double submit_us = 0;
  double present_us = 0;
  double acquire_us = 0;
  double entre_us = 0;
  double eventos_us = 0;
  double total_us = 0;
  std::uint64_t nodes = 0;
  std::uint64_t boundary_hits = 0;
  std::uint64_t boundary_misses = 0;
  std::uint64_t allocs_total = 0;
  std::uint64_t allocs_view = 0;
  std::uint64_t allocs_mount = 0;
  std::uint64_t allocs_layout = 0;
  std::uint64_t allocs_paint = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t bytes_view = 0;
  std::uint64_t bytes_mount = 0;
  std::uint64_t bytes_layout = 0;
  std::uint64_t bytes_paint = 0;
  bool over_cache_hit = false;
  bool salteado = false;
  bool layout_reuso = false;
  bool mount_reciclo = false;
  bool layout_reciclo = false;
};

// N: one statistics report every N frames; absent: statistics off.
[[nodiscard]] std::optional<std::size_t> interval();
// H: boundary hints at most every H full frames; absent: hints off.
[[nodiscard]] std::optional<std::size_t> boundary_hint();
// What a switch whose value is `text` answers (nullopt: unset or not UTF-8).
[[nodiscard]] std::optional<std::size_t> leer_intervalo(std::optional<std::string_view> text, std::size_t fallback);

// View census: views and views with a rare box.
struct Censo {
  std::size_t views = 0;
  std::size_t rare = 0;
};

extern std::size_t TAM_VIEW;
extern Censo CENSO;
extern std::atomic<bool> CENSO_HECHO;
// Frames presented by the redraw's retained path; acquisitions answered with
// an occluded window.
extern std::atomic<std::uint64_t> RETENIDOS;
extern std::atomic<std::uint64_t> OCLUIDOS;

// Time spent in event callbacks since the last full frame (µs).
extern thread_local double OTROS;
// End of the previous presented frame (set by the redraw with statistics on).
extern thread_local std::optional<std::chrono::steady_clock::time_point> FIN_PREVIO;

void set_tam_view(std::size_t bytes);
void set_censo(std::size_t views, std::size_t rare);

// Keeps the sample and reports when N have gathered (statistics on only).
void submit(const FrameSample& sample);
// The same with the interval given.
void submit(const FrameSample& sample, std::size_t n);
// Writes one statistics line over `samples` (nothing for none).
void report(std::span<const FrameSample> samples);

// Index of the 95th percentile among n sorted values: min(n − 1, ⌊0.95 n⌋).
[[nodiscard]] std::size_t indice_p95(std::size_t n);

// What a report reads besides its samples.
struct Contexto {
  std::size_t tam_view = 0;
  Censo censo;
  std::uint64_t retenidos = 0;  // since the previous report
  std::uint64_t ocluidos = 0;
  std::uint64_t asignaciones = 0;  // the process-wide allocation count now
};
// The statistics line (without line feed); `samples` must not be empty.
[[nodiscard]] std::string linea(std::span<const FrameSample> samples, const Contexto& contexto);

// The suggestions of the frame that completes a count of H calls go to
// standard output (none: nothing printed, the count restarts).
void reportar_boundaries(std::span<const nivora_compositor::sugerencia::SugerenciaBoundary> sugerencias);
// The same with the hint interval and the stream given.
void reportar_boundaries(std::span<const nivora_compositor::sugerencia::SugerenciaBoundary> sugerencias,
                         std::optional<std::size_t> h, std::FILE* out);

// Created at the start of an event callback; at its end adds the elapsed
// time to OTROS when statistics are on. Without statistics it holds nothing
// and costs one check.
class CronometroOtros {
 public:
  CronometroOtros();
  ~CronometroOtros();
  CronometroOtros(const CronometroOtros&) = delete;
  CronometroOtros& operator=(const CronometroOtros&) = delete;

 private:
  std::optional<std::chrono::steady_clock::time_point> inicio_;
};

}  // namespace nivora_ui::eventloop::perf
