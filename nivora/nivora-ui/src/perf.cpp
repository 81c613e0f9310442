/*
 * Collects per-frame samples and writes one summary line per full window, and separately lists
 * subtrees that could be cached, once every so many calls. A sample goes into a buffer of its
 * thread; the one that fills the window triggers the report, which adds process-wide figures to
 * the samples, formats the line and empties the buffer. The counters of held and occluded frames
 * are shared by all threads, so a report takes the growth since the last report made on any of
 * them. Both intervals come from environment variables that are read once.
 */
#include "nivora_ui/eventloop/perf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "nivora_hal/aviso.hpp"
#include "nivora_ui/alloc.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_ui::eventloop::perf {

std::size_t TAM_VIEW = 0;
Censo CENSO;
std::atomic<bool> CENSO_HECHO{false};
std::atomic<std::uint64_t> RETENIDOS{0};
std::atomic<std::uint64_t> OCLUIDOS{0};
// Microseconds added up by CronometroOtros on this thread.
thread_local double OTROS = 0;
thread_local std::optional<std::chrono::steady_clock::time_point> FIN_PREVIO;

namespace {

// The values of RETENIDOS and OCLUIDOS seen by the previous report.
std::atomic<std::uint64_t> PREVIO_RETENIDOS{0};
std::atomic<std::uint64_t> PREVIO_OCLUIDOS{0};

// One buffer per thread, so a window never mixes frames of two threads and needs no lock.
thread_local std::vector<FrameSample> BUF;
thread_local std::size_t CUADROS_HINT = 0;

// The view points into the environment's own storage, so it has to be parsed at once and not kept.
std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// The growth of `counter` since the previous report, which is moved on.
std::uint64_t desde_el_previo(const std::atomic<std::uint64_t>& counter, std::atomic<std::uint64_t>& previo) {
  const std::uint64_t now = counter.load(std::memory_order_relaxed);
  // Reading and replacing in one step keeps two simultaneous reports from both claiming the same
  // growth.
  const std::uint64_t before = previo.exchange(now, std::memory_order_relaxed);
  // Another thread may have stored a newer value between the load and the exchange; the growth is
  // then 0 instead of a wrapped-around huge number.
  return now > before ? now - before : 0;
}

struct Resumen {
  double media = 0;
  double p95 = 0;
};

// Needs at least one sample: the mean divides by the count and the percentile indexes the sorted
// values. `report` keeps this by returning early on an empty window.
template <class Field>
Resumen resumir(std::span<const FrameSample> samples, Field field) {
  std::vector<double> values;
  values.reserve(samples.size());
  double sum = 0;
  for (const FrameSample& s : samples) {
    const double v = static_cast<double>(field(s));
    values.push_back(v);
    sum += v;
  }
  std::sort(values.begin(), values.end());
  return {sum / static_cast<double>(samples.size()), values[indice_p95(values.size())]};
}

// The mean alone, without the copy and sort that the percentile needs; it too requires a non-empty
// window.
template <class Field>
double media(std::span<const FrameSample> samples, Field field) {
  double sum = 0;
  for (const FrameSample& s : samples) sum += static_cast<double>(field(s));
  return sum / static_cast<double>(samples.size());
}

template <class Flag>
std::size_t contar(std::span<const FrameSample> samples, Flag flag) {
  return static_cast<std::size_t>(std::count_if(samples.begin(), samples.end(), flag));
}

// Times, sizes and allocation figures: no decimals, ties to even.
std::string entero(double value) { return fmt::format("{:.0f}", value); }

// Mean and 95th percentile as one pair: 812.4 and 1300.6 give "812/1301".
std::string par(const Resumen& r) { return entero(r.media) + "/" + entero(r.p95); }

// The phases are window means, and "resto" is what the total has beyond them. With a mean total of
// 100 and phases of 40, 20, 10 and 25, it is 5.
std::string segmento_alloc(std::span<const FrameSample> samples) {
  const Resumen total = resumir(samples, [](const FrameSample& s) { return s.allocs_total; });
  const double kb_total = media(samples, [](const FrameSample& s) { return s.bytes_total; }) / 1024;
  const double fases[4] = {media(samples, [](const FrameSample& s) { return s.allocs_view; }),
                           media(samples, [](const FrameSample& s) { return s.allocs_mount; }),
                           media(samples, [](const FrameSample& s) { return s.allocs_layout; }),
                           media(samples, [](const FrameSample& s) { return s.allocs_paint; })};
  const double kb[4] = {media(samples, [](const FrameSample& s) { return s.bytes_view; }) / 1024,
                        media(samples, [](const FrameSample& s) { return s.bytes_mount; }) / 1024,
                        media(samples, [](const FrameSample& s) { return s.bytes_layout; }) / 1024,
                        media(samples, [](const FrameSample& s) { return s.bytes_paint; }) / 1024};
  // The clamp keeps the rest from showing as negative when the phases add up to more than the
  // total, be it only by rounding.
  const double resto = std::max(0.0, total.media - fases[0] - fases[1] - fases[2] - fases[3]);
  const double resto_kb = std::max(0.0, kb_total - kb[0] - kb[1] - kb[2] - kb[3]);
  return fmt::format(" | alloc {} ({} KB) [view {}·{}K mount {}·{}K layout {}·{}K paint {}·{}K resto {}·{}K]",
                     par(total), entero(kb_total), entero(fases[0]), entero(kb[0]), entero(fases[1]), entero(kb[1]),
                     entero(fases[2]), entero(kb[2]), entero(fases[3]), entero(kb[3]), entero(resto),
                     entero(resto_kb));
}

}  // namespace

// None means switched off: unset, invalid UTF-8, empty or exactly "0". Text that is present but
// unusable means on with the fallback, so "abc", "-3", "1" and "00" all give the fallback, while
// "+5" gives 5.
std::optional<std::size_t> leer_intervalo(std::optional<std::string_view> text, std::size_t fallback) {
  if (!text || !plat::base::is_valid_utf8(*text) || text->empty() || *text == "0") return std::nullopt;
  std::string_view digits = *text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // from_chars alone would take a minus sign; only digits may remain.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return fallback;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too large for size_t sets the error and so falls back. The lower limit of 2 also
  // catches zeros written with several digits.
  if (error != std::errc() || end != digits.data() + digits.size() || value < 2) return fallback;
  return value;
}

// A value such as "on" reports every 60 frames. The setting is fixed at the first call.
std::optional<std::size_t> interval() {
  static const std::optional<std::size_t> cell = leer_intervalo(variable("NIVORA_PERF"), 60);
  return cell;
}

std::optional<std::size_t> boundary_hint() {
  static const std::optional<std::size_t> cell = leer_intervalo(variable("NIVORA_BOUNDARY_HINT"), 120);
  return cell;
}

void set_tam_view(std::size_t bytes) { TAM_VIEW = bytes; }

void set_censo(std::size_t views, std::size_t rare) { CENSO = Censo{views, rare}; }

// Position of the 95th percentile in a sorted list: 50 values give 47.5, cut to 47, and 10 values
// give 9, the last one. `n` must be at least 1, since an empty list has no valid position.
std::size_t indice_p95(std::size_t n) {
  const auto index = static_cast<std::size_t>(static_cast<double>(n) * 0.95);
  return std::min(n - 1, index);
}

// With reporting off the sample is dropped here and the buffer stays empty.
void submit(const FrameSample& sample) {
  if (const std::optional<std::size_t> n = interval()) submit(sample, *n);
}

// The sample that completes the window is part of the report. Clearing must come after it, because
// the report reads the buffer in place.
void submit(const FrameSample& sample, std::size_t n) {
  BUF.push_back(sample);
  if (BUF.size() < n) return;
  report(BUF);
  BUF.clear();
}

void report(std::span<const FrameSample> samples) {
  // Leaving here also keeps the counters' growth for the next report, as it would be used up
  // below.
  if (samples.empty()) return;
  // Building the context moves the previous counter values on, so the growth shown in one line
  // does not appear in the next.
  const Contexto contexto{
      .tam_view = TAM_VIEW,
      .censo = CENSO,
      .retenidos = desde_el_previo(RETENIDOS, PREVIO_RETENIDOS),
      .ocluidos = desde_el_previo(OCLUIDOS, PREVIO_OCLUIDOS),
      .asignaciones = alloc::ASIGNACIONES.load(std::memory_order_relaxed),
  };
  nivora_hal::aviso::escribir("{}", linea(samples, contexto));
}

// Builds the line from its arguments alone and changes no shared state. `samples` must not be
// empty. Optional segments are left out when their figures are zero.
std::string linea(std::span<const FrameSample> samples, const Contexto& contexto) {
  const std::size_t n = samples.size();
  const Resumen total = resumir(samples, [](const FrameSample& s) { return s.total_us; });
  const Resumen view = resumir(samples, [](const FrameSample& s) { return s.view_us; });
  const Resumen mount = resumir(samples, [](const FrameSample& s) { return s.mount_us; });
  const Resumen layout = resumir(samples, [](const FrameSample& s) { return s.layout_us; });
  const Resumen paint = resumir(samples, [](const FrameSample& s) { return s.paint_us; });
  const Resumen raster = resumir(samples, [](const FrameSample& s) { return s.raster_us; });
  const Resumen gpu = resumir(samples, [](const FrameSample& s) { return s.gpu_us; });
  const Resumen present = resumir(samples, [](const FrameSample& s) { return s.present_us; });
  const Resumen acquire = resumir(samples, [](const FrameSample& s) { return s.acquire_us; });
  const Resumen entre = resumir(samples, [](const FrameSample& s) { return s.entre_us; });
  const double eventos = media(samples, [](const FrameSample& s) { return s.eventos_us; });
  const double over_paint = media(samples, [](const FrameSample& s) { return s.over_paint_us; });
  const double over_tex = media(samples, [](const FrameSample& s) { return s.over_tex_us; });
  const double over_raster = media(samples, [](const FrameSample& s) { return s.over_raster_us; });
  const double submit_medio = media(samples, [](const FrameSample& s) { return s.submit_us; });
  std::uint64_t nodes = 0;
  // The node count shown is the largest of the window, not a mean.
  for (const FrameSample& s : samples) nodes = std::max(nodes, s.nodes);

  // A frame's wall time is the gap before it plus the acquire plus the frame's own work. Means of
  // 10000, 667 and 6000 µs give 16667 µs, shown as 60.0 fps; if events took 1000 µs of the gap,
  // the idle part is 9000.
  const double pared = entre.media + acquire.media + total.media;
  const double ocio = std::max(0.0, entre.media - eventos);
  const double fps = pared > 0 ? 1'000'000.0 / pared : 0.0;

  const std::size_t reuso = contar(samples, [](const FrameSample& s) { return s.layout_reuso; });
  const std::size_t mount_reciclo = contar(samples, [](const FrameSample& s) { return s.mount_reciclo; });
  const std::size_t layout_reciclo = contar(samples, [](const FrameSample& s) { return s.layout_reciclo; });
  const std::size_t salteados = contar(samples, [](const FrameSample& s) { return s.salteado; });
  const std::size_t over_cache = contar(samples, [](const FrameSample& s) { return s.over_cache_hit; });

  std::string out = fmt::format("[nivora-perf] n={} nodes={} View={}B", n, nodes, contexto.tam_view);
  // Without a census the share is left out, which also avoids dividing by zero.
  if (contexto.censo.views != 0)
    out += fmt::format(" rare={}/{}({}%)", contexto.censo.rare, contexto.censo.views,
                       entero(static_cast<double>(contexto.censo.rare) * 100 /
                              static_cast<double>(contexto.censo.views)));
  out += fmt::format(" | total {} | view {} mount {} layout {} paint {} raster {} gpu {} present {}", par(total),
                     par(view), par(mount), par(layout), par(paint), par(raster), par(gpu), par(present));
  out += fmt::format(" µs (media/p95) | pared {} = entre {} (eventos {} + ocio {}) + acquire {} + total {} ⇒ {:.1f}",
                     entero(pared), par(entre), entero(eventos), entero(ocio), par(acquire), entero(total.media), fps);
  out += fmt::format(" fps | layout-reuso {}/{} mount-reciclo {}/{} layout-reciclo {}/{}", reuso, n, mount_reciclo, n,
                     layout_reciclo, n);

  if (salteados > 0 || contexto.retenidos > 0 || contexto.ocluidos > 0)
    out += fmt::format(" | salteados {}/{} retenidos {} tapados {}", salteados, n, contexto.retenidos,
                       contexto.ocluidos);
  // A repaint cache made anew within the window (a GPU stack rebuild)
  // restarts its counters: the traffic then counts from that restart.
  const auto crecimiento = [](std::uint64_t first, std::uint64_t last) { return last >= first ? last - first : last; };
  // The samples carry running totals, so the window's traffic is last minus first: 900 then 1000
  // gives 100. After a restart, 900 then 40 gives 40. A window of one sample gives 0.
  const std::uint64_t hits = crecimiento(samples.front().boundary_hits, samples.back().boundary_hits);
  const std::uint64_t misses = crecimiento(samples.front().boundary_misses, samples.back().boundary_misses);
  if (hits + misses != 0) out += fmt::format(" | boundary {} hits / {} miss", hits, misses);
  if (over_paint + over_tex + over_raster + submit_medio > 0)
    out += fmt::format(" | over-paint {} over-tex {} over-raster {} over-cache {}/{} submit {}", entero(over_paint),
                       entero(over_tex), entero(over_raster), over_cache, n, entero(submit_medio));
  // A process-wide allocation count of zero is taken to mean that allocations are not being
  // counted, so no figures are shown.
  if (contexto.asignaciones == 0) out += " | alloc n/a (--features nivora-ui/perf-alloc)";
  else out += segmento_alloc(samples);
  return out;
}

void reportar_boundaries(std::span<const nivora_compositor::sugerencia::SugerenciaBoundary> sugerencias) {
  reportar_boundaries(sugerencias, boundary_hint(), stdout);
}

// Only every h-th call on a thread may write. With h at 120, calls 1 to 119 just advance the
// counter and call 120 resets it and prints.
void reportar_boundaries(std::span<const nivora_compositor::sugerencia::SugerenciaBoundary> sugerencias,
                         std::optional<std::size_t> h, std::FILE* out) {
  if (!h) return;
  const std::size_t c = CUADROS_HINT;
  if (c + 1 < *h) {
    CUADROS_HINT = c + 1;
    return;
  }
  // Reset before the empty check, so a turn with nothing to suggest also waits a whole interval
  // before the next.
  CUADROS_HINT = 0;
  if (sugerencias.empty()) return;
  std::size_t nodos = 0;
  for (const auto& s : sugerencias) nodos += s.nodos;
  std::string text = fmt::format(
      "[nivora] {} subárbol(es) quieto(s), {} nodos que se repintan de gusto — poneles .repaint_boundary(clave):\n",
      sugerencias.size(), nodos);
  for (const auto& s : sugerencias) text += nivora_compositor::sugerencia::describir(s) + "\n";
  // The text goes out in one write and is flushed at once, so it shows up promptly even when the
  // output is a buffered pipe.
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

CronometroOtros::CronometroOtros() {
  // The clock is read only while reporting is on; an empty start time tells the destructor to do
  // nothing.
  if (interval()) inicio_ = std::chrono::steady_clock::now();
}

CronometroOtros::~CronometroOtros() {
  if (!inicio_) return;
  const auto elapsed = std::chrono::steady_clock::now() - *inicio_;
  // Added, not assigned, so several timed scopes on one thread sum up. Nested scopes would count
  // the shared time twice.
  OTROS += std::chrono::duration<double, std::micro>(elapsed).count();
}

}  // namespace nivora_ui::eventloop::perf
