/*
 * Holds two process-wide flags for wheel direction, one for the mouse and one for the touchpad,
 * which one function stores and another reads back as a pair. Both read false until the first
 * store. A separate lookup turns a word into a direction and touches neither flag.
 */
#include "nivora_entrada/rueda.hpp"

#include <array>
#include <atomic>

namespace nivora_entrada {
namespace {

std::atomic<std::uint8_t> RUEDA_RATON{0};
std::atomic<std::uint8_t> RUEDA_TOUCHPAD{0};

}  // namespace

std::pair<bool, bool> politica_rueda() noexcept {
  return {RUEDA_RATON.load(std::memory_order_relaxed) == 1, RUEDA_TOUCHPAD.load(std::memory_order_relaxed) == 1};
}

void fijar_politica_rueda(bool raton_natural, bool touchpad_natural) noexcept {
  RUEDA_RATON.store(raton_natural ? 1 : 0, std::memory_order_relaxed);
  RUEDA_TOUCHPAD.store(touchpad_natural ? 1 : 0, std::memory_order_relaxed);
}

// Compares the whole word byte for byte, so "Natural" or " natural" gives nullopt.
std::optional<SentidoRueda> sentido_desde_id(std::string_view word) noexcept {
  static constexpr std::array<std::string_view, 4> kNatural{"natural", "reverso", "invertido", "invertida"};
  static constexpr std::array<std::string_view, 5> kClasico{"clasico", "clásico", "directo", "no-reverso",
                                                            "no_reverso"};
  for (const auto w : kNatural)
    if (word == w) return SentidoRueda::Natural;
  for (const auto w : kClasico)
    if (word == w) return SentidoRueda::Clasico;
  return std::nullopt;
}

}  // namespace nivora_entrada
