// Start-up milestones and the event loop's plain error notice.
//
// `timing_hito` writes "[nivora-timing] <label> epoch_ms=<n>" when
// NIVORA_TIMING is set (to anything, the empty string included); the
// variable is read at every call. n is the wall-clock time since the Unix
// epoch in whole milliseconds, 0 for a clock before the epoch. Labels at
// start-up, in order: "run:entrada", "resumed:entrada",
// "resumed:antes-de-Hal", "resumed:Hal-listo", "resumed:renderer-listo",
// "primer-present" (once per process).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace nivora_ui::eventloop {

void timing_hito(std::string_view label);
// The milestone "primer-present", the first time only; the redraw calls it
// after each presented frame of the primary window.
void timing_primer_present();
// Writes `text` unchanged as one notice line.
void aviso_error(std::string_view text);

// Whole milliseconds from the epoch to `t` in decimal ("0" before the epoch).
[[nodiscard]] std::string epoch_ms(std::chrono::system_clock::time_point t);

}  // namespace nivora_ui::eventloop
