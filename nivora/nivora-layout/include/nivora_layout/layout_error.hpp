// The layout tree's one error: a failure reported by the layout engine.
#pragma once

#include <ostream>
#include <string>

#include "plat/flexgrid/tree.hpp"

namespace nivora_layout {

struct LayoutError {
  enum class Kind : std::uint8_t { Engine = 0 };
  Kind kind = Kind::Engine;
  std::string message;  // the engine's own message

  [[nodiscard]] static LayoutError engine(const plat::flexgrid::Error& e) { return {Kind::Engine, e.message()}; }
  // "flexgrid: <message>"
  [[nodiscard]] std::string to_string() const { return "flexgrid: " + message; }
  // "Engine(\"<message>\")"
  [[nodiscard]] std::string debug() const { return "Engine(\"" + message + "\")"; }
  friend bool operator==(const LayoutError&, const LayoutError&) = default;
};

[[nodiscard]] inline std::string to_string(const LayoutError& error) { return error.to_string(); }
inline std::ostream& operator<<(std::ostream& os, const LayoutError& e) { return os << e.to_string(); }

}  // namespace nivora_layout
