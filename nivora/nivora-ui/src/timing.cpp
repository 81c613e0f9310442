/*
 * Writes start-up milestones with wall-clock times when NIVORA_TIMING is set, and passes plain
 * error texts on to the notice writer.
 */
#include "nivora_ui/eventloop/timing.hpp"

#include <atomic>
#include <cstdlib>

#include "nivora_hal/aviso.hpp"

namespace nivora_ui::eventloop {

std::string epoch_ms(std::chrono::system_clock::time_point t) {
  const auto since = t.time_since_epoch();
  // A clock set before 1970 gives "0", since the cast to unsigned would turn a negative count into
  // a huge one.
  if (since.count() < 0) return "0";
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return std::to_string(static_cast<unsigned long long>(ms));
}

void timing_hito(std::string_view label) {
  if (std::getenv("NIVORA_TIMING") == nullptr) return;
  nivora_hal::aviso::escribir("[nivora-timing] {} epoch_ms={}", label, epoch_ms(std::chrono::system_clock::now()));
}

void timing_primer_present() {
  static std::atomic<bool> written{false};
  // The exchange lets just one caller through, even when several threads present at once.
  if (written.exchange(true)) return;
  timing_hito("primer-present");
}

void aviso_error(std::string_view text) { nivora_hal::aviso::escribir("{}", text); }

}  // namespace nivora_ui::eventloop
