// Key presses for the editor's tests, written as in the scripts: a named key
// ("End", "ArrowRight", "Backspace"), or a character that is typed, each
// after any of the modifiers "shift+", "ctrl+", "alt+" and "meta+".
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "nivora_entrada/key_event.hpp"

namespace text_editor_test {

inline nivora_entrada::KeyEvent press(std::string_view spec) {
  using nivora_entrada::TeclaNombrada;
  nivora_entrada::KeyEvent event;
  for (;;) {
    const std::size_t plus = spec.find('+');
    if (plus == std::string_view::npos || plus + 1 == spec.size()) break;
    const std::string_view mod = spec.substr(0, plus);
    if (mod == "shift")
      event.modifiers.shift = true;
    else if (mod == "ctrl")
      event.modifiers.ctrl = true;
    else if (mod == "alt")
      event.modifiers.alt = true;
    else if (mod == "meta")
      event.modifiers.meta = true;
    else
      break;
    spec.remove_prefix(plus + 1);
  }
  static constexpr std::pair<std::string_view, TeclaNombrada> kNamed[] = {
      {"Enter", TeclaNombrada::Enter},
      {"Escape", TeclaNombrada::Escape},
      {"Backspace", TeclaNombrada::Backspace},
      {"Tab", TeclaNombrada::Tab},
      {"Delete", TeclaNombrada::Delete},
      {"Home", TeclaNombrada::Home},
      {"End", TeclaNombrada::End},
      {"PageUp", TeclaNombrada::PageUp},
      {"PageDown", TeclaNombrada::PageDown},
      {"ArrowUp", TeclaNombrada::ArrowUp},
      {"ArrowDown", TeclaNombrada::ArrowDown},
      {"ArrowLeft", TeclaNombrada::ArrowLeft},
      {"ArrowRight", TeclaNombrada::ArrowRight},
  };
  for (const auto& [name, key] : kNamed) {
    if (spec == name) {
      event.key = key;
      return event;
    }
  }
  event.key = nivora_entrada::Tecla::caracter_de(std::string(spec));
  event.text = std::string(spec);
  return event;
}

}  // namespace text_editor_test
