// Pieces of a richer text input that animates its caret: the caret style
// with blinking and smooth movement, the blink test, the smoothing step that
// moves the shown caret toward its true position frame by frame, and a
// diagnostic that logs unstable measured widths.
//
// Times are in ms; positions and distances in logical px. The blink test
// reads the time of the last activity from the input state's activity cell.
// The functions are pure except the width log, which is safe to call from
// any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace nivora_widget_text_input::rico {

struct CaretEstilo {
  std::uint64_t delay_ms = 0;   // visible this long after the last activity, then blinking
  std::uint64_t period_ms = 0;  // one blink phase, visible or hidden; 0 counts as 1
  float tau_far = 0.0F;         // smoothing time constant for moves of `far_distance` or more
  float far_distance = 0.0F;    // px at which `tau_far` applies fully (at least 1 is used)
  float tau_near = 0.0F;        // smoothing time constant for a move of length 0
  bool blink = false;
  bool smooth = false;

  // Whether the caret is drawn at `now_ms` when the last activity was at
  // `actividad_ms`: always without `blink`; otherwise for `delay_ms` after the
  // activity, then hidden and shown in phases of `period_ms`, hidden first. A
  // `now_ms` before the activity counts as the activity's own instant.
  [[nodiscard]] bool visible_en(std::uint64_t now_ms, std::uint64_t actividad_ms) const noexcept;
};

struct Persecucion {
  double x = 0;
  double y = 0;
  bool animando = false;  // another step is needed
};

// One smoothing step of the shown caret (shown_x, shown_y) toward its true
// position (target_x, target_y) after `dt` (in the unit of the time
// constants). The caret snaps to the target unless smoothing is on, the move
// is not a `jump`, it stays on its line (a vertical difference of at most half
// a pixel) and it is at least half a pixel long or `force` is set. Otherwise
// the shown position covers 1 - e^(-dt / tau) of the way, at most half of it,
// with tau from `tau_near` for short moves to `tau_far` for far ones; a
// position within half a pixel of the target lands on it. A dt of 0 (or a
// negative one) does not move the caret.
[[nodiscard]] Persecucion perseguir(double target_x, double target_y, double shown_x, double shown_y, bool force,
                                    float dt, const CaretEstilo& estilo, bool jump) noexcept;

// The width jitter log: one line per noticeable change of a measured width,
// "#<n> ancho <previous> -> <new>\n" with one decimal, for the first 200
// changes of the log's life.
//
// The file is opened for each line with O_NOFOLLOW (a symlink at the path is
// never followed), without blocking, created 0600 when missing, and written
// only when it is a regular file owned by this process's user with one link;
// anything else, and every error, is skipped silently: the log is a
// diagnostic and never disturbs the input.
class RegistroAnchos {
 public:
  static constexpr std::uint64_t kMaxLineas = 200;

  explicit RegistroAnchos(std::filesystem::path ruta) : ruta_(std::move(ruta)) {}
  RegistroAnchos(const RegistroAnchos&) = delete;
  RegistroAnchos& operator=(const RegistroAnchos&) = delete;

  // Logs the change from `previo` to `nuevo` unless there was no earlier
  // width (`previo` not above 1) or the change is below 1 px. Every logged
  // change takes the next number, so concurrent callers get distinct ones.
  void avisar(float previo, float nuevo);
  // Changes counted so far (written or past the cap).
  [[nodiscard]] std::uint64_t veces() const noexcept { return veces_.load(std::memory_order_relaxed); }
  [[nodiscard]] const std::filesystem::path& ruta() const noexcept { return ruta_; }

 private:
  std::filesystem::path ruta_;
  std::atomic<std::uint64_t> veces_{0};
};

// Where the process's width log goes.
inline constexpr std::string_view kRutaRegistroAnchos = "/tmp/nivora-input-jitter.log";

// The process's width log at `kRutaRegistroAnchos`; its `veces` is the
// process-wide count of logged changes.
[[nodiscard]] RegistroAnchos& registro_anchos();

// `registro_anchos().avisar(previo, nuevo)`.
void avisar_ancho_inestable(float previo, float nuevo);

}  // namespace nivora_widget_text_input::rico
