// The about-to-wait callback: the runtime's timers (synthetic key repeat,
// long press, delayed click) and how long the loop may sleep.
//
// The runtime never wakes on a period of its own: it sleeps until the
// earliest pending deadline, or until the next event when there is none. A
// held key's repeat is armed by one pass, which polls, and sent by the next,
// so that events already queued (the key's release) come first.
#pragma once

#include <chrono>

namespace nivora_ui::eventloop {
// Between two synthetic repeats of a held key.
inline constexpr std::chrono::milliseconds kIntervaloRepeticion{40};
// From a press to its first synthetic repeat (armed by the key handling).
inline constexpr std::chrono::milliseconds kRetardoRepeticion{600};
}  // namespace nivora_ui::eventloop
