// The process-wide wheel-direction policy: whether the mouse wheel and the
// touchpad scroll in the natural (reversed) direction. Both start classic.
//
// Two independent one-byte atomics, written by the start-up seeding and by
// the configuration watcher's thread, read by the UI thread at every wheel
// event. No ordering holds between them: a reader may for a moment see a new
// mouse value beside an old touchpad value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace nivora_entrada {

// (mouse natural, touchpad natural).
[[nodiscard]] std::pair<bool, bool> politica_rueda() noexcept;
void fijar_politica_rueda(bool raton_natural, bool touchpad_natural) noexcept;

// A direction word of the settings.
enum class SentidoRueda : std::uint8_t { Clasico = 0, Natural = 1 };

// The direction a word names, exact and case-sensitive, without trimming:
// "natural", "reverso", "invertido", "invertida" are natural; "clasico",
// "clásico", "directo", "no-reverso", "no_reverso" classic; others none.
[[nodiscard]] std::optional<SentidoRueda> sentido_desde_id(std::string_view word) noexcept;

}  // namespace nivora_entrada
