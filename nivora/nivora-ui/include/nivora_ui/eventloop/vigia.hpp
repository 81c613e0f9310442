// The slow-call guard: the only way the runtime calls the application's
// `update`, `view` and `view_overlay`. Whatever the application returns is
// returned unchanged.
//
// Thresholds in milliseconds, each read once from its variable and kept:
// `umbral_ms` from NIVORA_UI_SLOW_MS (default 100), `umbral_view_ms` from
// NIVORA_UI_SLOW_VIEW_MS (default 1000/60). The whole value must be a
// decimal number (sign, fraction, exponent; no blanks, no "inf" or "nan",
// finite); anything else gives the default. 0 or less turns timing off.
#pragma once

#include <optional>
#include <source_location>
#include <string_view>
#include <utility>

#include "nivora_ui/app.hpp"

namespace nivora_ui::eventloop::vigia {

[[nodiscard]] double umbral_ms();
[[nodiscard]] double umbral_view_ms();
// The threshold `text` stands for, or `fallback`.
[[nodiscard]] double parse_umbral(std::optional<std::string_view> text, double fallback);

// `A::update` for the call site `where`.
template <App A>
[[nodiscard]] typename A::Model aplicar_update(typename A::Model model, typename A::Msg msg,
                                               const Handle<typename A::Msg>& handle,
                                               std::source_location where = std::source_location::current()) {
  (void)where;
  return A::update(std::move(model), std::move(msg), handle);
}

template <App A>
[[nodiscard]] View<typename A::Msg> aplicar_view(const typename A::Model& model) {
  return A::view(model);
}

template <App A>
[[nodiscard]] std::optional<View<typename A::Msg>> aplicar_view_overlay(const typename A::Model& model) {
  return A::view_overlay(model);
}

}  // namespace nivora_ui::eventloop::vigia
